#include "ui/framework/BaseDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QShowEvent>

#include <algorithm>

#include "ui/messages/device_error_text.h"
#include "stolvex/CardException.h"
#include "stolvex/DeviceRetired.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/app_log.h"
#include "ui/framework/ErrorHandlerUtils.h"

BaseDialog::BaseDialog(QWidget* parent)
    : QDialog(parent), m_deviceWork(new DeviceWorkHost(
                           this, DeviceWorkHost::Input::ControlsOff,
                           [this] {
                               tellBusy();
                               m_deviceWork->exempt(m_busyNote.label());
                           },
                           [this] { QDialog::reject(); })),
      m_busyNote(this)
{
    m_deviceWork->setWaitShown([this](const QString& text) {
        m_busyNote.showLasting(text);
        m_deviceWork->exempt(m_busyNote.label());
    });
    connect(m_deviceWork, &DeviceWorkHost::busyChanged, this, [this](bool busy) {
        if (!busy)
            m_busyNote.hide();
    });
}

BaseDialog::~BaseDialog()
{
    // A form's style sheet makes its images anew for each dialog, and the
    // toolkit keeps what it drew of them in its pixmap cache under keys of
    // those images, which no later window asks for: each opening would add
    // its pictures until the cache is full (10 MB). What the other windows
    // had there is drawn again once.
    QPixmapCache::clear();
}

QString BaseDialog::busyText()
{
    return tr("The operation is still running. Please wait until it ends.");
}

QString BaseDialog::closesAfterWorkText()
{
    return tr("The window will close when the operation ends.");
}

void BaseDialog::nameDriveInTitle(const QString& serial)
{
    setWindowTitle(tr("%1 (drive %2)").arg(windowTitle(), serial));
    m_deviceWork->setDrive(serial);
}

int BaseDialog::titleWidth(const QString& title)
{
    // The window manager's title bar (openbox's default: "sans 8 bold", the
    // icon left of the title, three buttons right of it) cuts the title
    // below this width; measured on its title bar.
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    constexpr int kBesideTitle = 124;
    return QFontMetrics(font).horizontalAdvance(title) + kBesideTitle;
}

void BaseDialog::fitButtons()
{
    // A form's least button width is for its own language's text; a longer
    // translation takes its width plus the style's margin, off both edges.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->window() != this || b->text().isEmpty())
            continue;
        b->ensurePolished();
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QSize text =
            b->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic, b->text()).size();
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const int least =
            text.width() + icon + style()->pixelMetric(QStyle::PM_ButtonMargin) + (b->width() - contents.width());
        if (least > b->minimumWidth()) {
            b->setMaximumWidth(std::max(least, b->maximumWidth()));
            b->setMinimumWidth(least);
        }
        // Lines of a taller script take their height.
        const int high = text.height() + (b->height() - contents.height());
        if (high > b->minimumHeight()) {
            b->setMaximumHeight(std::max(high, b->maximumHeight()));
            b->setMinimumHeight(high);
        }
    }
}

void BaseDialog::growToFit()
{
    // The form's own size is its least; a language whose texts or title need
    // more grows it to what its layout and its title bar need.
    if (layout())
        layout()->activate();
    const QSize laidOut = layout() ? layout()->totalMinimumSize() : QSize();
    const QSize needed(std::max({minimumWidth(), laidOut.width(), titleWidth(windowTitle())}),
                       std::max(minimumHeight(), laidOut.height()));
    if (needed.width() > width() || needed.height() > height()) {
        setMaximumSize(maximumSize().expandedTo(needed));
        setMinimumSize(minimumSize().expandedTo(needed));
        resize(size().expandedTo(needed));
    }
}

void BaseDialog::showEvent(QShowEvent* event)
{
    fitButtons();
    growToFit();
    QDialog::showEvent(event);
}

bool BaseDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A row shown later (a note for the command chosen) may need more room
    // than the dialog had when it opened.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        growToFit();
    return handled;
}

void BaseDialog::setBusyClose(BusyClose mode)
{
    m_busyClose = mode;
    m_deviceWork->setCloseAfterWork(mode == BusyClose::AfterWork);
}

void BaseDialog::setBusy(bool busy, const DeviceWorkHost::Wait& wait)
{
    if (busy == m_workerRunning)
        return;
    m_workerRunning = busy;
    if (busy)
        m_deviceWork->begin(wait);
    else
        m_deviceWork->end();
}

void BaseDialog::tellBusy()
{
    m_busyNote.show(m_busyClose == BusyClose::AfterWork ? closesAfterWorkText() : busyText());
}

void BaseDialog::reject()
{
    if (m_deviceWork->refuseClose())
        return;
    QDialog::reject();
}

void BaseDialog::closeEvent(QCloseEvent* event)
{
    if (m_deviceWork->refuseClose()) {
        event->ignore();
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
    if (handledAsDriveLoss(e))
        return true;
    if (ErrorHandlerUtils::handleAppletException(e, this))
        return true;
    if (dynamic_cast<const CardException*>(&e))
        APP_LOG(APP_LOG_ERROR, "BaseWindow handled CardException: %s", e.what());
    else
        APP_LOG(APP_LOG_ERROR, "BaseWindow handled std::exception: %s", e.what());
    ErrorHandlerUtils::showErrorBox(userText(e), this);
    return true;
}

void BaseDialog::handleChildError()
{
    ErrorHandlerUtils::implementHandleChildError(this);
}

void BaseDialog::shareDriveLoss(std::shared_ptr<bool> told, DriveLossAdvice advice)
{
    m_driveLossTold = std::move(told);
    m_driveLossAdvice = advice;
}

QString BaseDialog::otherDriveLossText(const QString& serial)
{
    // True whether or not the drive is back: it comes back as a new device,
    // and the command is run again on that.
    return QCoreApplication::translate("ManageDevicesDialog",
                                       "The device %1 was disconnected: run the command again once it is connected")
        .arg(serial);
}

void BaseDialog::driveGone(const QString& serial)
{
    APP_LOG(APP_LOG_WARNING, "%s: the drive %s has gone; nothing is sent", metaObject()->className(),
            serial.toUtf8().constData());
    if (!m_otherDrive.isEmpty() && serial == m_otherDrive) {
        MessageFBox::tell(otherDriveLossText(serial), this, MessageFBox::Error);
    } else {
        tellDriveLoss();
    }
    done(QDialog::Rejected);
}

void BaseDialog::tellDriveLoss()
{
    if (*m_driveLossTold)
        return;
    *m_driveLossTold = true;
    MessageFBox::tell(DeviceErrors::driveLossText(m_driveLossAdvice), this, MessageFBox::Error);
}

bool BaseDialog::handledAsDriveLoss(const std::exception& e)
{
    const auto* gone = dynamic_cast<const DeviceRetired*>(&e);
    if (!gone)
        return false;
    driveGone(QString::fromStdString(gone->serial()));
    return true;
}

bool BaseDialog::closeIfDriveLossTold()
{
    if (!*m_driveLossTold)
        return false;
    done(QDialog::Rejected);
    return true;
}
