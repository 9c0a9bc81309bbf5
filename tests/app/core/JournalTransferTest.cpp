// Export, then clear, on the in-process chip: what the device is sent, in
// which order and on which thread, for every way the sequence can end.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "apptestsupport/EmulatedDrive.h"
#include "core/journal_transfer.h"
#include "stolvex/Device.h"
#include "ui/messages/device_error_text.h"

using apptest::Bytes;
using apptest::EmulatedDrive;
using JournalTransfer::Result;

namespace {

using namespace apptest::opcodes;

// Looks into the emulated chip's state instead of reading the journal through the device under
// test.
std::size_t journalRecords(EmulatedDrive& drive)
{
    return drive.chip().state().journal.size();
}

int count(const std::vector<int>& codes, int code)
{
    int n = 0;
    for (int c : codes)
        n += c == code;
    return n;
}

// Records the thread its holder is released on.
struct Releases {
    // Points at a local variable of the test, which therefore has to outlive the last owner of the
    // session.
    QThread** thread;
    ~Releases() { *thread = QThread::currentThread(); }
};

// The runner a window gives: the work on the pool, then on this thread.
struct Runner {
    // Borrowed, not owned: the test keeps this object alive until the result has arrived.
    QObject* context;
    template <class Work, class Then> void operator()(Work work, Then then) const
    {
        AsyncTask::runThenCallback(context, std::move(work), std::move(then));
    }
};

} // namespace

TEST(JournalTransfer, ClearsOnlyAfterAGoodWriteAndNeverOnTheGuiThread)
{
    // Kept and ClearRefused both write well and differ only in the device's answer to the clear.
    // Failed and Threw are the two ways a writer can report trouble: by its return value or by an
    // exception.
    enum class Write { Kept, Failed, Threw, ClearRefused };
    const struct {
        const char* name;
        Write write;
        Result::Status status;
    } cases[] = {
        {"written", Write::Kept, Result::Cleared},
        {"write failed", Write::Failed, Result::WriteFailed},
        {"writer threw", Write::Threw, Result::WriteFailed},
        {"clear refused", Write::ClearRefused, Result::ClearFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drive for each case, so that a journal cleared in one case cannot affect the next.
        EmulatedDrive drive;
        drive.initializeWithUser();
        ASSERT_TRUE(drive.signInAdmin());
        const std::size_t before = journalRecords(drive);
        // With an empty journal the later check for fewer records could never pass.
        ASSERT_GT(before, 0u);
        // Only the clear command is scripted to fail, so the read and the write before it still go
        // through.
        if (c.write == Write::ClearRefused)
            drive.script(apptest::failNth(kUpdateJournal, 0x670F));
        // Forgets the commands of the setup and sign-in; the checks below count on seeing the
        // transfer's commands alone.
        drive.clearCodes();

        QThread* released = nullptr;
        std::size_t handed = 0;
        std::vector<int> codesAtWrite;
        QThread* writeThread = nullptr;
        JournalTransfer::Plan plan;
        // The test keeps no copy of this pointer, so the last release happens inside the transfer.
        plan.session = std::make_shared<Releases>(Releases{&released});
        // Captures the test's locals by reference, which holds because the test waits for the
        // result before they go out of scope.
        plan.write = [&](const std::vector<EventItem>& journal) {
            writeThread = QThread::currentThread();
            handed = journal.size();
            // A snapshot of what had been sent when the writer ran. Compared with the full list at
            // the end, it shows that the clear came after the write.
            codesAtWrite = drive.codes();
            // Thrown only after the thread, size and commands are recorded, so the common checks
            // below apply to this case too.
            if (c.write == Write::Threw)
                throw std::runtime_error("disk gone");
            JournalTransfer::Written w;
            w.ok = c.write != Write::Failed;
            w.why = w.ok ? QString() : QStringLiteral("no room");
            return w;
        };
        QObject context;
        std::optional<Result> result;
        JournalTransfer::exportThenClear(Runner{&context}, drive.device, std::move(plan),
                                         [&](Result r) { result = std::move(r); });
        // The wait runs this thread's event loop, without which a callback queued to this thread
        // would not be delivered. After ten seconds the test fails instead of hanging.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() && released; }, 10000));

        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(writeThread, QThread::currentThread());
        EXPECT_NE(released, QThread::currentThread()) << "the session ends in device work";
        // The whole journal, as the device sent it, reached the writer before
        // anything but the read was sent.
        EXPECT_EQ(handed, before);
        // All commands so far are reads, however many the journal took.
        EXPECT_EQ(count(codesAtWrite, kGetJournal), static_cast<int>(codesAtWrite.size()));
        EXPECT_EQ(count(codesAtWrite, kUpdateJournal), 0);
        // A refused clear counts as sent, so ClearRefused expects true here although the journal
        // stays.
        const bool clearSent = count(drive.codes(), kUpdateJournal) > 0;
        EXPECT_EQ(clearSent, c.write == Write::Kept || c.write == Write::ClearRefused);
        if (c.status == Result::Cleared) {
            // Fewer records, not none: the check does not demand an empty journal after a clear.
            EXPECT_LT(journalRecords(drive), before);
            EXPECT_FALSE(result->error);
        } else {
            EXPECT_GE(journalRecords(drive), before);
        }
        // Both failed writes give a reason. A returned one is passed on word for word and has no
        // exception; a thrown one carries its exception in the result.
        if (c.status == Result::WriteFailed) {
            EXPECT_FALSE(result->why.isEmpty());
            if (c.write == Write::Failed) {
                EXPECT_EQ(result->why, QStringLiteral("no room"));
            }
            EXPECT_EQ(result->error != nullptr, c.write == Write::Threw);
        }
        if (c.status == Result::ClearFailed) {
            EXPECT_TRUE(result->error);
        }
    }
}

// A refused read or a refused step before it: nothing reaches the writer and
// nothing is cleared; the session still ends off the GUI thread.
TEST(JournalTransfer, AFailureBeforeTheWriteHandsNothingOver)
{
    for (const bool refuseBefore : {false, true}) {
        SCOPED_TRACE(refuseBefore ? "before refused" : "read refused");
        EmulatedDrive drive;
        drive.initializeWithUser();
        // Without a session the device refuses the read.
        if (refuseBefore) {
            // Signed in, the device would allow the read, so only the throwing step can stop this
            // case.
            ASSERT_TRUE(drive.signInAdmin());
        }
        const std::size_t before = journalRecords(drive);
        drive.clearCodes();

        QThread* released = nullptr;
        bool written = false;
        JournalTransfer::Plan plan;
        plan.session = std::make_shared<Releases>(Releases{&released});
        // In the other case the step stays unset, and the transfer has to manage without it.
        if (refuseBefore)
            plan.before = [] { throw UserFacingError(QStringLiteral("keys differ")); };
        plan.write = [&](const std::vector<EventItem>&) {
            written = true;
            return JournalTransfer::Written{true, {}};
        };
        QObject context;
        std::optional<Result> result;
        JournalTransfer::exportThenClear(Runner{&context}, drive.device, std::move(plan),
                                         [&](Result r) { result = std::move(r); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() && released; }, 10000));
        // Both causes share one status; the stored exception is what tells them apart.
        EXPECT_EQ(result->status, Result::ReadFailed);
        // Must hold before the rethrow below, since rethrowing a null exception pointer is
        // undefined.
        ASSERT_TRUE(result->error);
        EXPECT_FALSE(written);
        EXPECT_NE(released, QThread::currentThread());
        EXPECT_EQ(count(drive.codes(), kUpdateJournal), 0);
        EXPECT_EQ(journalRecords(drive), before);
        if (refuseBefore) {
            // No read was sent, which shows that the extra step runs ahead of the first journal
            // command.
            EXPECT_EQ(count(drive.codes(), kGetJournal), 0);
            // Rethrowing shows that the type and text survive the way back from the transfer. An
            // exception of another type would leave this block and fail the test.
            try {
                std::rethrow_exception(result->error);
            } catch (const UserFacingError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("keys differ"));
            }
        }
    }
}

TEST(JournalTransfer, SystemReasonsAreSentences)
{
    EXPECT_EQ(JournalTransfer::systemReason(ENOSPC), QStringLiteral("The disk is full"));
    // The two permission errors share one sentence, while a read-only file system and a full disk
    // must stay distinguishable.
    EXPECT_EQ(JournalTransfer::systemReason(EACCES), JournalTransfer::systemReason(EPERM));
    EXPECT_NE(JournalTransfer::systemReason(EROFS), JournalTransfer::systemReason(ENOSPC));
    // An errno without a sentence of its own still names the number, never a
    // symbol.
    const QString other = JournalTransfer::systemReason(EXDEV);
    EXPECT_TRUE(other.contains(QString::number(EXDEV))) << other.toStdString();
    EXPECT_FALSE(other.contains(QStringLiteral("EXDEV")));
}
