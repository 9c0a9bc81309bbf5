#pragma once
#include <QString>
#include <QThread>

#include <functional>
#include <mutex>

// Runs one device monitor (PC/SC readers or udev volumes) and turns its
// callbacks into queued signals for the device controller.
class TokenMonitorThread : public QThread {
    Q_OBJECT
public:
    // EVENT_SERVICE_ENDED: the reader went with the reader service; the
    // drive is out of reach, not known to be removed.
    enum Event : quint16 { EVENT_CONNECTED = 0, EVENT_REMOVED = 1, EVENT_SERVICE_ENDED = 2 };
    Q_ENUM(Event)
    enum Mod : quint16 { MOD_CCID = 0, MOD_STANDALONE = 1, MOD_FILE_SYSTEM_VOLUME = 2 };
    Q_ENUM(Mod)

    TokenMonitorThread(QObject* parent, Mod mode);
    ~TokenMonitorThread() override;

    // stop(), then wait for the thread to end. Never on the monitor thread.
    void shutdown();
    // The same, waiting at most timeoutMs, the stop asked on a thread of its
    // own (the reader service may not answer it); false when the stop or the
    // thread still runs (a probe waiting for a silent drive, a reader service
    // that is ending). The object must then outlive them.
    bool shutdown(unsigned long timeoutMs);

Q_SIGNALS:
    void sendEvent_sig(TokenMonitorThread::Event event, TokenMonitorThread::Mod mode, QString token,
                       QString serial = QString());
    void send_error_sig(QString err);

protected:
    void run() override;

private Q_SLOTS:
    void stop();

private:
    void runEternalCCIDLoop();
    void runEternalStandaloneLoop();
    void runEternalFileSystemVolumeLoop();
    // Installs the monitor's stop call; false when a stop came first.
    bool installStop(std::function<void()> stopFunction);
    void clearStop();

    Mod m_mode;
    std::function<void()> m_stopFunction;
    bool m_stopRequested = false;
    std::mutex m_lock;
};

Q_DECLARE_METATYPE(TokenMonitorThread::Event)
Q_DECLARE_METATYPE(TokenMonitorThread::Mod)
