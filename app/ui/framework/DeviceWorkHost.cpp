#include "ui/framework/DeviceWorkHost.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "stolvex/ProcessQuit.h"
#include "ui/framework/thread_check.h"

namespace {
// The hosts with work running; GUI thread only. Never destroyed: a window
// may go after the statics at the process's end.
std::vector<DeviceWorkHost*>& busyHosts()
{
    static auto* hosts = new std::vector<DeviceWorkHost*>;
    return *hosts;
}

void forgetBusy(DeviceWorkHost* host)
{
    std::vector<DeviceWorkHost*>& hosts = busyHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), host), hosts.end());
}
} // namespace

DeviceWorkHost::DeviceWorkHost(QWidget* window, Input input, std::function<void()> tellBusy,
                               std::function<void()> rejectNow)
    : QObject(window), m_window(window), m_input(input), m_tellBusy(std::move(tellBusy)),
      m_rejectNow(std::move(rejectNow)), m_waitTimer(new QTimer(this))
{
    m_waitTimer->setSingleShot(true);
    m_waitTimer->setTimerType(Qt::PreciseTimer);
    m_waitTimer->setInterval(kWaitShownAfterMs);
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        if (isBusy() && m_showWait)
            m_showWait(waitText(m_wait));
    });
}

QString DeviceWorkHost::waitText(const Wait& wait)
{
    if (wait.serial.isEmpty() && wait.step.isEmpty())
        return tr("Waiting for the drive to answer.");
    if (wait.step.isEmpty())
        return tr("Waiting for the drive %1 to answer.").arg(wait.serial);
    if (wait.serial.isEmpty())
        return tr("Waiting for the drive to answer: %1.").arg(wait.step);
    return tr("Waiting for the drive %1 to answer: %2.").arg(wait.serial, wait.step);
}

DeviceWorkHost::~DeviceWorkHost()
{
    forgetBusy(this);
    // A window that goes while its work runs drops the callbacks; the outer
    // window is not left waiting for them.
    if (m_toldOuter)
        m_toldOuter->addRunning(-1);
}

bool DeviceWorkHost::refuseClose()
{
    if (!isBusy())
        return false;
    m_rejectPending = m_closeAfterWork;
    if (m_tellBusy)
        m_tellBusy();
    return true;
}

void DeviceWorkHost::exempt(QWidget* child)
{
    if (!child)
        return;
    if (std::find(m_exempt.begin(), m_exempt.end(), child) == m_exempt.end())
        m_exempt.emplace_back(child);
    child->setEnabled(true);
}

QString DeviceWorkHost::drive() const
{
    if (!m_drive.isEmpty())
        return m_drive;
    const DeviceWorkHost* outer = outerHost();
    return outer ? outer->drive() : QString();
}

void DeviceWorkHost::begin(const Wait& wait)
{
    // Every start of device work on a window is checked here, whichever
    // helper or dialog starts it.
    if (!REQUIRE_GUI_THREAD())
        return;
    // Whoever pauses for device work has paused before the window shows busy.
    addRunning(1);
    m_wait = wait;
    if (m_wait.serial.isEmpty())
        m_wait.serial = drive();
    if (m_works++ == 0) {
        busyHosts().push_back(this);
        setBusy(true);
        m_waitTimer->start();
    } else if (!m_waitTimer->isActive() && m_showWait) {
        // Already told: the note follows to the work begun now.
        m_showWait(waitText(m_wait));
    }
}

bool DeviceWorkHost::end()
{
    if (m_works == 0)
        return true;
    if (--m_works == 0) {
        forgetBusy(this);
        m_waitTimer->stop();
        setBusy(false);
    }
    addRunning(-1);
    if (!m_rejectPending)
        return true;
    // Asked to close meanwhile: the answers are not wanted.
    if (m_works == 0) {
        m_rejectPending = false;
        if (m_rejectNow)
            m_rejectNow();
    }
    return false;
}

std::vector<DeviceWorkHost::Wait> DeviceWorkHost::waitsUnderWay()
{
    std::vector<Wait> waits;
    for (const DeviceWorkHost* host : busyHosts())
        waits.push_back(host->m_wait);
    return waits;
}

void DeviceWorkHost::setBusy(bool busy)
{
    if (busy) {
        m_hadOwnCursor = m_window->testAttribute(Qt::WA_SetCursor);
        if (!m_hadOwnCursor)
            m_window->setCursor(Qt::WaitCursor);
        if (m_input == Input::WindowOff) {
            // The window keeps painting; it takes no input until the drive answered.
            m_wasEnabled = m_window->isEnabled();
            m_window->setEnabled(false);
            Q_EMIT busyChanged(true);
            return;
        }
        // The direct children hold every control.
        const auto children = m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            const bool exempt = std::find(m_exempt.begin(), m_exempt.end(), child) != m_exempt.end();
            if (child->isWindow() || exempt || !child->isEnabled())
                continue;
            child->setEnabled(false);
            m_disabled.emplace_back(child);
        }
        Q_EMIT busyChanged(true);
        return;
    }
    if (m_input == Input::WindowOff) {
        m_window->setEnabled(m_wasEnabled);
    } else {
        for (const QPointer<QWidget>& child : m_disabled)
            if (child)
                child->setEnabled(true);
        m_disabled.clear();
    }
    if (!m_hadOwnCursor)
        m_window->unsetCursor();
    Q_EMIT busyChanged(false);
}

DeviceWorkHost* DeviceWorkHost::outerHost() const
{
    if (m_outer)
        return m_outer;
    QWidget* parent = m_window->parentWidget();
    if (!parent)
        return nullptr;
    return parent->window()->findChild<DeviceWorkHost*>(QString(), Qt::FindDirectChildrenOnly);
}

void DeviceWorkHost::addRunning(int delta)
{
    const bool was = m_running > 0;
    m_running = std::max(0, m_running + delta);
    const bool is = m_running > 0;
    if (was == is)
        return;
    if (is) {
        m_toldOuter = outerHost();
        if (m_toldOuter)
            m_toldOuter->addRunning(1);
    }
    Q_EMIT deviceWorkRunning(is);
    if (!is && m_toldOuter) {
        DeviceWorkHost* outer = m_toldOuter;
        m_toldOuter = nullptr;
        outer->addRunning(-1);
    }
}

namespace {
DeviceWorkHost::StartFilter g_startFilter = nullptr;
} // namespace

void DeviceWorkHost::tellBusy()
{
    if (m_tellBusy)
        m_tellBusy();
}

void DeviceWorkHost::setStartFilter(StartFilter filter)
{
    g_startFilter = filter;
}

bool DeviceWorkHost::startRefused() const
{
    // After the quit began no new work starts: its commands would only be
    // refused, and its failure shown to a user who is leaving.
    if (stolvex::processQuitting())
        return true;
    return g_startFilter && g_startFilter(this);
}
