#pragma once
// Device work of the device controller off the GUI thread: `work` runs on a
// thread of `pool`, and `done` gets its result on `context`'s thread through
// a queued signal. Exceptions of `work` come back as the text in `error`.
//
// The call is a child of `context`: the owner waits for `pool` before it is
// destroyed, so no call outlives it.

#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class BackgroundCall : public QObject, public QRunnable {
    Q_OBJECT
public:
    explicit BackgroundCall(std::function<void()> work) : m_work(std::move(work)) { setAutoDelete(false); }
    void run() override
    {
        m_work();
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    std::function<void()> m_work;
};

template <typename Result> struct BackgroundResult {
    Result value{};
    std::string error; // empty when `work` returned
};

template <typename Result>
void startBackgroundCall(QThreadPool& pool, QObject* context, std::function<Result()> work,
                         std::function<void(BackgroundResult<Result>&)> done)
{
    auto result = std::make_shared<BackgroundResult<Result>>();
    auto* call = new BackgroundCall([work = std::move(work), result] {
        try {
            result->value = work();
        } catch (const std::exception& e) {
            result->error = e.what();
            if (result->error.empty())
                result->error = "unknown error";
        } catch (...) {
            result->error = "unknown error";
        }
    });
    call->setParent(context);
    QObject::connect(
        call, &BackgroundCall::finished, context,
        [call, result, done = std::move(done)] {
            done(*result);
            call->deleteLater();
        },
        Qt::QueuedConnection);
    pool.start(call);
}
