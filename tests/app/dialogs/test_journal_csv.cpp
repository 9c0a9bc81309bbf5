/*
 * Checks how journal records become a CSV file, from the text of one row, through the header and
 * line ends of the document, to the file name and the write on disk. The first tests compare byte
 * arrays in memory; the later ones write into temporary folders and look at what is left there. A
 * write must either give a new, complete file and its path, or report failure and leave no file
 * behind.
 */
#include "dialogs/journal_csv.h"

#include "UnwritableFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <vector>

namespace {

// An aggregate that the tests fill by position, so the order of the members matters. A shorter
// data list leaves the remaining bytes zero.
struct Record {
    QString id;
    QString dateTime;
    QString event;
    QString result;
    bool nsd = false;
    std::array<uint8_t, 10> data{};
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker makes a missing file differ from an empty one, so a comparison fails with a
    // telling value.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

TEST(JournalCsv, RowsAreUnquotedWithLowerCaseHexData)
{
    struct Case {
        Record r;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {{"1", "2026-12-16 00:00:00", "Non", "Non", false, {}},
         "1,2026-12-16 00:00:00,Non,Non,No,00 00 00 00 00 00 00 00 00 00\n"},
        {{"7", "1970-01-01 00:00:00", "Unknown event", "Non", true, {0x0A, 0xFF, 0x10, 0x01, 0, 0, 0, 0, 0, 0xAB}},
         "7,1970-01-01 00:00:00,Unknown event,Non,Yes,0a ff 10 01 00 00 00 00 00 ab\n"},
        // Event names are Russian; written as their UTF-8 bytes.
        {{"65535", "2038-01-19 03:14:07", QString::fromUtf8("Очистка журнала событий"), "Non", false, {}},
         QByteArray("65535,2038-01-19 03:14:07,") + QString::fromUtf8("Очистка журнала событий").toUtf8() +
             ",Non,No,00 00 00 00 00 00 00 00 00 00\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JournalCsv::row(c.r), c.expected);
    // The data column is always 29 characters for 10 bytes.
    const QByteArray line = JournalCsv::row(cases[1].r);
    // Ten bytes give 20 hex digits and 9 spaces between them, 29 in all; the extra 1 is the line
    // feed, which mid() takes along because it runs to the end of the row.
    EXPECT_EQ(line.mid(line.lastIndexOf(',') + 1).size(), 29 + 1);
}

TEST(JournalCsv, DocumentIsHeaderThenRowsWithLfAndNoBom)
{
    EXPECT_EQ(JournalCsv::document(std::vector<Record>{}), QByteArray("ID,Date/Time,Event,Result,NSD,Event data\n"));

    std::vector<Record> two = {{"1", "a", "e1", "Non", false, {}}, {"2", "b", "e2", "Non", true, {}}};
    const QByteArray doc = JournalCsv::document(two);
    EXPECT_TRUE(doc.startsWith("ID,Date/Time,Event,Result,NSD,Event data\n1,a,e1,"));
    EXPECT_FALSE(doc.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(doc.contains('\r'));
    // One line feed for the header and one for each of the two rows.
    EXPECT_EQ(doc.count('\n'), 3);
    EXPECT_TRUE(doc.endsWith("\n"));
}

TEST(JournalCsv, FileNameCarriesTheLocalTime)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(JournalCsv::fileBaseName(when), "stolvex_event_log_2026-03-04_05-06-07");
}

TEST(JournalCsv, WritesANewFileAndNeverTruncatesAnExistingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString first = dir.path() + "/stolvex_event_log_2026-01-02_03-04-05.csv";

    const auto a = JournalCsv::writeNew(dir.path(), when, "first\n");
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    EXPECT_EQ(a.path, first);
    EXPECT_EQ(readAll(first), "first\n");

    // The same second again: a suffixed name, the first file untouched.
    const auto b = JournalCsv::writeNew(dir.path(), when, "second\n");
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.path, dir.path() + "/stolvex_event_log_2026-01-02_03-04-05_1.csv");
    EXPECT_EQ(readAll(first), "first\n");
    EXPECT_EQ(readAll(b.path), "second\n");

    // The plain name and the _1 name are both taken by now, so the search has to go on to _2.
    const auto c = JournalCsv::writeNew(dir.path(), when, "third\n");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.path, dir.path() + "/stolvex_event_log_2026-01-02_03-04-05_2.csv");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(JournalCsv, FailsWithoutAFolderOrWithoutWriteAccess)
{
    const QDateTime when = QDateTime::currentDateTime();
    const auto empty = JournalCsv::writeNew(QString(), when, "x");
    EXPECT_FALSE(empty.ok);
    EXPECT_TRUE(empty.path.isEmpty());

    QTemporaryDir dir;
    const auto missing = JournalCsv::writeNew(dir.path() + "/no/such/folder", when, "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());

    UnwritableFolder locked;
    ASSERT_TRUE(locked.effective());
    const auto refused = JournalCsv::writeNew(locked.path(), when, "x");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(QDir(locked.path()).entryList(QDir::Files).isEmpty());
}

// Files may grow to `bytes` only, for the guard's life: a write past that
// fails with EFBIG (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
        // drops; only then does an oversized write return an error.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit changes. The hard limit stays, which lets the destructor raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the two steps in reverse: the limit goes up before the signal regains its old
    // handler, so no write meets the small limit with the default action in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

// The file was created but the disk took only part of it (here a file-size
// limit, as a full disk would): the export fails and leaves nothing behind.
TEST(JournalCsv, AFailedWriteLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray content(64 * 1024, 'x');
    JournalCsv::WriteResult r;
    // With 0 not one byte fits; with 4096 the first 4096 of the 65536 bytes can land before the
    // write fails, so there is a partial file to remove.
    for (const rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
        {
            // The inner block lifts the limit before the checks, since it applies to the test
            // program's own output files too.
            FileSizeLimit small(limit);
            ASSERT_TRUE(small.set());
            r = JournalCsv::writeNew(dir.path(), QDateTime::currentDateTime(), content);
        }
        EXPECT_FALSE(r.ok) << limit;
        EXPECT_FALSE(r.error.isEmpty()) << limit;
        EXPECT_TRUE(r.path.isEmpty()) << limit;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << limit;
    }
}

} // namespace
