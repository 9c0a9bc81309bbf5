#include "ui/framework/BaseDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

#include "ui/messages/device_error_text.h"
#include "stolvex/CardException.h"
#include "stolvex/Logger.h"
#include "ui/framework/ErrorHandlerUtils.h"

BaseDialog::BaseDialog(QWidget* parent) : QDialog(parent) {}

BaseDialog::~BaseDialog() = default;

QString BaseDialog::busyText()
{
    return tr("The operation is still running. Please wait until it ends.");
}

QString BaseDialog::closesAfterWorkText()
{
    return tr("The window will close when the operation ends.");
}

void BaseDialog::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_hadOwnCursor = testAttribute(Qt::WA_SetCursor);
        if (!m_hadOwnCursor)
            setCursor(Qt::WaitCursor);
        // The direct children hold every control; the dialog itself stays
        // enabled so that it still receives Escape and close requests.
        const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->isWindow() || child == m_busyNote || !child->isEnabled())
                continue;
            child->setEnabled(false);
            m_disabled.emplace_back(child);
        }
        return;
    }
    for (const QPointer<QWidget>& child : m_disabled)
        if (child)
            child->setEnabled(true);
    m_disabled.clear();
    if (!m_hadOwnCursor)
        unsetCursor();
    if (m_busyNote)
        m_busyNote->hide();
}

void BaseDialog::tellBusy()
{
    if (!m_busyNote) {
        m_busyNote = new QLabel(this);
        m_busyNote->setObjectName(QStringLiteral("busy_note_lbl"));
        m_busyNote->setWordWrap(true);
        m_busyNote->setAlignment(Qt::AlignCenter);
        m_busyNote->setStyleSheet(QStringLiteral("background: #232323; color: #FFFFFF; border-radius: 5px; "
                                                 "padding: 8px; font-size: 13px;"));
        m_busyNoteTimer = new QTimer(this);
        m_busyNoteTimer->setSingleShot(true);
        m_busyNoteTimer->setInterval(4000);
        connect(m_busyNoteTimer, &QTimer::timeout, m_busyNote, &QWidget::hide);
    }
    m_busyNote->setText(m_busyClose == BusyClose::AfterWork ? closesAfterWorkText() : busyText());
    const int margin = 12;
    const int width = std::max(1, this->width() - 2 * margin);
    // Measured with its style sheet applied: the padding and the font size
    // decide how tall the note's lines are.
    m_busyNote->ensurePolished();
    const int height =
        std::min(this->height(), std::max(m_busyNote->heightForWidth(width), m_busyNote->minimumSizeHint().height()));
    m_busyNote->setGeometry(margin, std::max(0, this->height() - height - margin), width, height);
    m_busyNote->raise();
    m_busyNote->show();
    m_busyNoteTimer->start();
}

void BaseDialog::reject()
{
    if (m_busy) {
        m_rejectPending = m_busyClose == BusyClose::AfterWork;
        tellBusy();
        return;
    }
    QDialog::reject();
}

void BaseDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        m_rejectPending = m_busyClose == BusyClose::AfterWork;
        tellBusy();
        return;
    }
    QDialog::closeEvent(event);
}

QString BaseDialog::userText(const std::exception& e)
{
    return DeviceErrors::userText(e);
}

bool BaseDialog::handleLocalException(const std::exception& e)
{
    if (ErrorHandlerUtils::handleAppletException(e, this))
        return true;
    if (dynamic_cast<const CardException*>(&e))
        SX_LOG(SX_LOG_ERROR, "BaseWindow handled CardException: %s", e.what());
    else
        SX_LOG(SX_LOG_ERROR, "BaseWindow handled std::exception: %s", e.what());
    ErrorHandlerUtils::showErrorBox(userText(e), this);
    return true;
}

void BaseDialog::handleChildError()
{
    ErrorHandlerUtils::implementHandleChildError(this);
}

void BaseDialog::beginDeviceWork()
{
    ++m_works;
    setBusy(true);
}

bool BaseDialog::finishDeviceWork()
{
    if (--m_works == 0)
        setBusy(false);
    if (!m_rejectPending)
        return true;
    // Asked to close meanwhile: the answers are not wanted.
    if (m_works == 0) {
        m_rejectPending = false;
        QDialog::reject();
    }
    return false;
}
