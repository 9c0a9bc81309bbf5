// The record of unfinished initializations changed by several processes of
// one user at once: no process writes back a record without another's entry.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

#include "core/pending_inits.h"

namespace {

TEST(PendingInitsProcesses, NoEntryIsLostBetweenCopiesOfTheProgram)
{
    // Six copies of ten each: 60 entries at most at once, within the record's 64.
    constexpr int kCopies = 6;
    constexpr int kEach = 10;
    static_assert(kCopies * kEach <= static_cast<int>(PendingInits::kMaxEntries), "no entry gives way");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(QString::fromStdString(PendingInits::filePath()));
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int c = 0; c < kCopies; ++c) {
            copies.push_back(std::make_unique<QProcess>());
            copies.back()->start(QStringLiteral(PENDING_INITS_HELPER_PATH),
                                 {QStringLiteral("C%1").arg(c), QString::number(kEach)});
        }
        for (const auto& copy : copies) {
            QByteArray out;
            while (!out.contains("ready\n") && copy->waitForReadyRead(20000))
                out += copy->readAllStandardOutput();
            ASSERT_TRUE(out.contains("ready\n"));
        }
        // Each line written at once, so that every copy starts together.
        for (const auto& copy : copies) {
            copy->write("go\n");
            ASSERT_TRUE(copy->waitForBytesWritten(5000));
        }
        for (const auto& copy : copies) {
            ASSERT_TRUE(copy->waitForFinished(60000));
            EXPECT_EQ(copy->exitCode(), 0)
                << copy->readAllStandardOutput().toStdString() << copy->readAllStandardError().toStdString();
        }
        int kept = 0;
        for (int c = 0; c < kCopies; ++c)
            for (int i = 0; i < kEach; ++i) {
                const std::string serial = "C" + std::to_string(c) + "-" + std::to_string(i);
                const bool recorded = PendingInits::unfinished(serial, static_cast<uint32_t>(1000 + i), 0);
                EXPECT_EQ(recorded, i % 2 == 1) << serial;
                kept += recorded ? 1 : 0;
            }
        EXPECT_EQ(kept, kCopies * kEach / 2);
    }
}

} // namespace
