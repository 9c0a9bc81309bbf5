// Device work off the GUI thread: where the work and the callback run, what
// reaches the callback, and what happens when the context goes first.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/async_task.h"
#include "stolvex/StolvexAppletException.h"

namespace {

// The lambdas only record threads and the value, and the checks follow once the callback has run.
// 41 + 1 gives 42, which differs from the starting 0, so a nonzero value shows that the callback
// came.
TEST(AsyncTask, WorkRunsOffTheGuiThreadAndTheValueArrivesOnIt)
{
    QObject context;
    QThread* workThread = nullptr;
    QThread* callbackThread = nullptr;
    auto captured = std::make_unique<int>(41); // move-only capture
    int value = 0;
    AsyncTask::runThenCallback(
        &context,
        [&workThread, captured = std::move(captured)]() {
            workThread = QThread::currentThread();
            return *captured + 1;
        },
        [&](AsyncTask::Outcome<int> outcome) {
            callbackThread = QThread::currentThread();
            EXPECT_FALSE(outcome.failed());
            value = outcome.get();
        });
    // Never delivered inside the call.
    EXPECT_EQ(value, 0);
    // qWaitFor keeps the event loop of this thread turning, which a queued callback needs. A plain
    // blocking wait would hold up the delivery it waits for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value != 0; }, 5000));
    EXPECT_EQ(value, 42);
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(callbackThread, QThread::currentThread());
}

// Covers both kinds of outcome, void with the applet exception and int with a standard one.
// Reading the code 0x6703 back shows that the exception was not reduced to a base class on its way
// between threads.
TEST(AsyncTask, TheWorksExceptionIsRethrownAsItsOwnType)
{
    QObject context;
    bool delivered = false;
    AsyncTask::runThenCallback(
        &context, []() { throw StolvexAppletException(0x6703); },
        [&](AsyncTask::Outcome<void> outcome) {
            delivered = true;
            EXPECT_TRUE(outcome.failed());
            try {
                outcome.get();
                // Without this line a get() that returned normally would pass unnoticed.
                ADD_FAILURE() << "no exception";
            } catch (const StolvexAppletException& e) {
                EXPECT_EQ(e.code, 0x6703);
            }
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 5000));

    bool other = false;
    AsyncTask::runThenCallback(
        &context, []() -> int { throw std::runtime_error("gone"); },
        [&](AsyncTask::Outcome<int> outcome) {
            other = true;
            EXPECT_THROW(outcome.get(), std::runtime_error);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return other; }, 5000));
}

// The context is destroyed while the work runs, and again while its answer
// waits in the event queue: the callback is dropped unrun and released.
TEST(AsyncTask, ACallbackOfADestroyedContextIsDropped)
{
    for (const bool answerQueued : {false, true}) {
        SCOPED_TRACE(answerQueued ? "answer queued" : "work running");
        auto context = std::make_unique<QObject>();
        std::promise<void> gate;
        // The work blocks on its own copy of this future until the gate opens, so the test decides
        // whether the context dies before or after the work ends.
        std::shared_future<void> open = gate.get_future().share();
        std::atomic<bool> workDone{false};
        auto token = std::make_shared<int>(0);
        // The token's only owner is the callback once it has been moved there, so the weak pointer
        // expires exactly when the callback object is destroyed.
        std::weak_ptr<int> watch = token;
        bool called = false;
        AsyncTask::runThenCallback(
            context.get(),
            [open, &workDone]() {
                open.wait();
                workDone = true;
            },
            [&called, token = std::move(token)](AsyncTask::Outcome<void>) { called = true; });
        if (answerQueued) {
            gate.set_value();
            ASSERT_TRUE(QTest::qWaitFor([&] { return workDone.load(); }, 5000));
            // msleep blocks this thread without handling events, so an answer posted meanwhile
            // stays in the queue. qWait here would deliver it while the context still lives.
            QThread::msleep(20); // the answer is posted right after the work
            context.reset();
        } else {
            context.reset();
            gate.set_value();
        }
        // Waiting for workDone as well keeps the flag alive until the work, which holds it by
        // reference, has written it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return workDone && watch.expired(); }, 5000));
        // Gives the event loop one more turn, in which a late call would show.
        QTest::qWait(20);
        EXPECT_FALSE(called);
    }
}

// The first work is held at the gate while the second finishes at once, so the callbacks must come
// as 2, 1. This needs the two works to run side by side: in a single queue the first would block
// the second and the wait would time out.
TEST(AsyncTask, CallbacksArriveInTheOrderTheWorkFinished)
{
    QObject context;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<int> order;
    AsyncTask::runThenCallback(
        &context, [open]() { open.wait(); }, [&](AsyncTask::Outcome<void>) { order.push_back(1); });
    AsyncTask::runThenCallback(
        &context, []() {}, [&](AsyncTask::Outcome<void>) { order.push_back(2); });
    // With the gate still shut, the one entry can only be from the second work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 1; }, 5000));
    gate.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// A result waited for (start-up's checksum hashing): the value, or the
// work's own exception from get(), computed off the calling thread.
TEST(AsyncTask, ComputeGivesTheValueOrTheWorksExceptionThroughItsFuture)
{
    // get() blocks this thread until the value is there, so no event loop is needed, unlike with
    // runThenCallback.
    std::future<std::thread::id> where = AsyncTask::compute([] { return std::this_thread::get_id(); });
    EXPECT_NE(where.get(), std::this_thread::get_id());
    std::future<int> failed = AsyncTask::compute([]() -> int { throw StolvexAppletException(0x6703); });
    try {
        failed.get();
        ADD_FAILURE() << "no exception";
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0x6703);
    }
}

} // namespace
