/*
 * Helpers that let a test drive dialogs the way a user does: they look up widgets by object name,
 * send key and mouse events, wait for a dialog to close or go idle, and prepare an emulated drive
 * whose passwords can be typed. The lookup functions return null on a miss, while typeInto and
 * clickOn throw, so a wrong name stops the test at that step. Log capture keeps its lines in
 * file-scope state under one mutex, because the hooks it installs are plain functions with no
 * object to carry them.
 */
#include "apptestsupport/DialogTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMutex>
#include <QTest>

#include <stdexcept>

#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

namespace dlgtest {

const QString PrimaryDrive::kAdminPassword = QStringLiteral("Admin2024");
const QString PrimaryDrive::kUserPassword = QStringLiteral("UserPass2024");
const QString PrimaryDrive::kFactoryResetPassword = QStringLiteral("FactoryReset");

QString appletText(uint16_t sw)
{
    return AppletExceptionToUser::errorsInstance[static_cast<StolvexAppletError>(sw)];
}

QLineEdit* field(QWidget* window, const char* name)
{
    return window->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

QWidget* child(QWidget* window, const char* name)
{
    return window->findChild<QWidget*>(QString::fromLatin1(name));
}

QString labelText(QWidget* window, const char* name)
{
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    // The placeholder lets a failed comparison tell an absent label from an empty one.
    return label ? label->text() : QStringLiteral("<no label>");
}

bool waitFinished(QDialog& dialog, int ms)
{
    // A dialog that is not on screen counts as finished. Its signal may already have gone out, and
    // a spy made now would wait the full time for it.
    if (!dialog.isVisible())
        return true;
    QSignalSpy finished(&dialog, &QDialog::finished);
    return finished.wait(ms);
}

bool waitIdle(const BaseDialog& dialog, int ms)
{
    return QTest::qWaitFor([&dialog] { return !dialog.isBusy(); }, ms);
}

// The answerer is made only when the callback runs, so the holder's inner pointer is null until
// then. Callback and caller share the holder, and the answerer lives as long as one of them keeps
// it.
LateAnswerer answerBoxesWhenShown(QList<apptest::ModalAnswer> answers)
{
    auto holder = std::make_shared<std::unique_ptr<apptest::ModalAnswerer>>();
    whenModal<MessageFBox>([holder, answers](MessageFBox*) {
        // A new answerer first looks for boxes from the event loop, not in its constructor, so
        // setBoxesOnly is in force before that first look.
        holder->reset(new apptest::ModalAnswerer(answers));
        (*holder)->setBoxesOnly(true);
    });
    return holder;
}

void typeInto(QWidget* window, const char* objectName, const QString& value)
{
    auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(objectName));
    if (!field)
        throw std::runtime_error(std::string("no line edit ") + objectName);
    field->setFocus();
    // Key events carrying the text, so that non-Latin characters reach the
    // field (and its input filter) as typed ones do.
    for (const QChar ch : value) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QApplication::sendEvent(field, &release);
    }
}

void submitPasswordChange(QWidget* window, const QString& current, const QString& fresh, const QString& confirmation)
{
    typeInto(window, "current_pwd_le", current);
    typeInto(window, "new_pwd_le", fresh);
    typeInto(window, "approve_new_pwd_le", confirmation);
    clickOn(window, "change_btn");
}

void clickOn(QWidget* window, const char* objectName)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    if (!button)
        throw std::runtime_error(std::string("no button ") + objectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString text(const Bytes& bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

Bytes bytesOf(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return Bytes(utf8.begin(), utf8.end());
}

PrimaryDrive::PrimaryDrive(Setup setup)
{
    // An untouched drive goes in as made, without the sign-in and password change below.
    if (setup == Setup::Untouched) {
        m_drive.insert();
        return;
    }
    if (setup == Setup::WithUser)
        m_drive.initializeWithUser();
    // The factory administrator password carries a zero byte no one types;
    // give the administrator one that can be typed.
    if (!m_drive.signInAdmin())
        throw std::runtime_error("administrator sign-in refused");
    Bytes admin = bytesOf(kAdminPassword);
    if (!m_drive.device->changePassword(0, admin))
        throw std::runtime_error("administrator password change refused");
    // Signed out before it is inserted, so the controller receives a drive with no session left
    // over from this setup. As this is the first insertion, it attaches the same Device that was
    // just prepared.
    m_drive.device->signOut();
    m_drive.insert();
}

PrimaryDrive::~PrimaryDrive() = default;

void PrimaryDrive::remove()
{
    m_drive.pullOut();
    m_drive.remove();
}

namespace {

// Guards the lines and the capturing flag, since messages can come from several threads. There is
// one set of these globals, so only one LogCapture may exist at a time: a second would clear the
// lines of the first.
QMutex g_logMutex;
QStringList g_lines;
bool g_capturing = false;
QtMessageHandler g_previousHandler = nullptr;
sxlog::SyslogSink g_previousSink = nullptr;
int g_previousLevel = 6;

void captureSyslog(int, const char* message)
{
    QMutexLocker lock(&g_logMutex);
    if (g_capturing)
        g_lines << QString::fromUtf8(message);
}

void captureQt(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The inner scope frees the mutex before the message is passed on. The mutex is not
        // recursive, so a previous handler that reached one of these hooks again would deadlock if
        // it were still held.
        QMutexLocker lock(&g_logMutex);
        if (g_capturing)
            g_lines << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // Held until both hooks are installed, so a Qt message from another thread waits in captureQt
    // until g_previousHandler has been stored.
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
    g_capturing = true;
    g_previousLevel = current_log_level;
    current_log_level = SX_LOG_DEBUG;
    g_previousSink = sxlog::setSyslogSink(captureSyslog);
    g_previousHandler = qInstallMessageHandler(captureQt);
}

LogCapture::~LogCapture()
{
    // The hooks come off first, then capturing stops. The lines themselves stay until the next
    // LogCapture clears them.
    qInstallMessageHandler(g_previousHandler);
    sxlog::setSyslogSink(g_previousSink);
    QMutexLocker lock(&g_logMutex);
    current_log_level = g_previousLevel;
    g_capturing = false;
}

bool LogCapture::contains(const QString& needle) const
{
    QMutexLocker lock(&g_logMutex);
    for (const QString& line : g_lines)
        if (line.contains(needle))
            return true;
    return false;
}

// Looks for the typed text as it stands and as the hex dump of its UTF-8 bytes. For "Ab1" that
// means "Ab1", "41 62 31" and "416231"; letter case matters for the plain text but not for the
// hex.
bool LogCapture::containsSecret(const QString& typed) const
{
    const QByteArray bytes = typed.toUtf8();
    const QString spaced = QString::fromLatin1(bytes.toHex(' '));
    const QString packed = QString::fromLatin1(bytes.toHex());
    QMutexLocker lock(&g_logMutex);
    for (const QString& line : g_lines)
        if (line.contains(typed) || line.contains(spaced, Qt::CaseInsensitive) ||
            line.contains(packed, Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_lines;
}

} // namespace dlgtest
