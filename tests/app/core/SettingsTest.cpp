// The program's secret settings and the string wipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/app_settings.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "testsupport/Files.h"
#include "apptestsupport/TestSettings.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::clearSettings(); }
    void TearDown() override { apptest::clearSettings(); }
    static std::string text(const SecureBuffer& b) { return std::string(b.begin(), b.end()); }
};

TEST_F(SettingsTest, DefaultsAreTheDrivesFactoryValues)
{
    EXPECT_EQ(text(AppSettings::seedAuthenticationKey()), "Stolvex seed authentication key!");
    EXPECT_EQ(text(AppSettings::defaultAdminPassword()), std::string("1234567890\0", 11));
}

TEST_F(SettingsTest, SettingsReplaceTheDefaults)
{
    apptest::setSetting(AppSettings::kSeedAuthenticationKey, QString(64, QLatin1Char('a')));
    apptest::setSetting(AppSettings::kDefaultAdminPassword, QString::fromUtf8("пароль"));
    EXPECT_EQ(AppSettings::seedAuthenticationKey(), SecureBuffer(32, 0xAA));
    EXPECT_EQ(text(AppSettings::defaultAdminPassword()), std::string("пароль") + '\0');
}

TEST_F(SettingsTest, MalformedSeedKeyIsRefusedWithoutShowingIt)
{
    for (const QString& bad : {QString(63, QLatin1Char('0')), QString(65, QLatin1Char('0')),
                               QString(62, QLatin1Char('0')) + QStringLiteral("0G"), QString()}) {
        apptest::setSetting(AppSettings::kSeedAuthenticationKey, bad);
        try {
            AppSettings::seedAuthenticationKey();
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).find("000"), std::string::npos);
        }
    }
}

// Values as QSettings writes them (escapes, quotes, surrogate pairs) read
// back as they were set.
TEST_F(SettingsTest, WhatQSettingsWritesReadsBack)
{
    const char* const values[] = {
        "пароль",
        "  leading and trailing blanks  ",
        "semicolon; comma, equals= and \"quotes\"",
        "back\\slash, tab\tand\nnew line",
        "@at the start",
        "日本語 and 😀",
        "0x41\x7f\x1f digits after an escape 0123",
        "%percent and [brackets]",
    };
    for (const char* value : values) {
        apptest::setSetting(AppSettings::kDefaultAdminPassword, QString::fromUtf8(value));
        EXPECT_EQ(text(AppSettings::defaultAdminPassword()), std::string(value) + '\0') << value;
    }
}

class SettingsFileTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        const QString name = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stolvex"),
                                       QStringLiteral("stolvex"))
                                 .fileName();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath()));
        file = name.toStdString();
        folder = QFileInfo(name).absolutePath().toStdString();
    }
    void TearDown() override
    {
        ::rmdir(file.c_str());
        ::unlink(file.c_str());
        SettingsTest::TearDown();
    }
    bool write(const std::string& bytes) const
    {
        ::unlink(file.c_str());
        std::ofstream(file, std::ios::binary) << bytes;
        return true;
    }
    static std::string password(const std::string& value)
    {
        return "[security]\ndefault_admin_password=" + value + "\n";
    }
    std::string file;
    std::string folder;
    const std::string factory{"1234567890\0", 11};
};

// Files written by hand, in UTF-8 as an editor saves them, in the INI form.
TEST_F(SettingsFileTest, HandWrittenFilesReadAsUtf8)
{
    std::string cyrillic240;
    for (int i = 0; i < 120; ++i)
        cyrillic240 += "д";
    const struct {
        const char* what;
        std::string bytes;
        std::string expected; // the text, without its zero byte
    } cases[] = {
        {"raw UTF-8", password("пароль"), "пароль"},
        {"241 bytes of UTF-8", password(cyrillic240 + "p"), cyrillic240 + "p"},
        {"242 bytes of UTF-8", password(cyrillic240 + "д"), "1234567890"},
        {"escaped UTF-16", password("\\x43f\\x430\\x440\\x43e\\x43b\\x44c"), "пароль"},
        {"an octal escape", password("a\\101b"), "aAb"},
        {"quoted blanks and a comment",
         "; mine\n[security]\n; the drive's\ndefault_admin_password=\" two words \" ; not this\n", " two words "},
        {"blanks around the key and value", "[ security ]\n  default_admin_password  =  spaced  \n", "spaced"},
        {"Windows line ends and a byte order mark",
         "\xEF\xBB\xBF[General]\r\nx=1\r\n[security]\r\ndefault_admin_password=crlf\r\n", "crlf"},
        {"a value over two lines", password("first\\\nsecond"), "firstsecond"},
        {"the last of two", password("old") + "default_admin_password=new\n", "new"},
        {"another section's key", "[other]\ndefault_admin_password=not this\n", "1234567890"},
        {"a doubled @", password("@@at"), "@at"},
        {"a raw zero byte", password(std::string("abc\0def", 7)), "1234567890"},
        {"an escaped zero", password("abc\\0def"), "1234567890"},
        {"QSettings' zero", password("@String(abc\\0)"), "1234567890"},
        {"bytes that are no UTF-8", password("caf\xE9"), "1234567890"},
        {"a cut UTF-8 sequence", password("\xD0"), "1234567890"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write(c.bytes));
        EXPECT_EQ(text(AppSettings::defaultAdminPassword()), c.expected + '\0') << c.what;
    }
}

// Settings files someone else may have put in place: never a wait, never a
// password the device could not take; the factory values stand in.
TEST_F(SettingsFileTest, HostileSettingsFilesGiveTheDefaults)
{
    // The longest password whose factory form fits a protected CHECK PASSWORD.
    const std::string longest(241, 'p');
    const std::string target = file + ".target";
    const std::string fifo = file + ".fifo";
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string expected; // the factory form handed out
    } cases[] = {
        {"a FIFO",
         [&] {
             ::unlink(file.c_str());
             return ::mkfifo(file.c_str(), 0600) == 0;
         },
         factory},
        {"a folder",
         [&] {
             ::unlink(file.c_str());
             return ::mkdir(file.c_str(), 0700) == 0;
         },
         factory},
        {"a file over 1 MiB", [&] { return write(password("abc") + ";" + std::string(1 << 20, 'x') + "\n"); }, factory},
        {"a sparse file of 512 MiB",
         [&] {
             write(password("abc"));
             return ::truncate(file.c_str(), off_t(512) << 20) == 0;
         },
         factory},
        {"a 1 MiB value", [&] { return write(password(std::string(1 << 20, 'a'))); }, factory},
        {"a value longer than the device takes", [&] { return write(password(longest + "p")); }, factory},
        {"the longest value the device takes", [&] { return write(password(longest)); }, longest + '\0'},
        {"a list", [&] { return write(password("abc, def")); }, factory},
        {"a byte array", [&] { return write(password("@ByteArray(abcdefg)")); }, factory},
        {"a point", [&] { return write(password("@Point(1 2)")); }, factory},
        {"an empty text", [&] { return write(password("")); }, factory},
        {"a link to a good file",
         [&] {
             ::unlink(file.c_str());
             std::ofstream(target, std::ios::binary) << password("linked");
             return ::symlink(target.c_str(), file.c_str()) == 0;
         },
         factory},
        {"a link to a FIFO",
         [&] {
             ::unlink(file.c_str());
             return ::mkfifo(fifo.c_str(), 0600) == 0 && ::symlink(fifo.c_str(), file.c_str()) == 0;
         },
         factory},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.make()) << c.what;
        auto read = std::async(std::launch::async, [] { return text(AppSettings::defaultAdminPassword()); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the read waits";
            // Let the blocked open go on: a writer comes, then leaves.
            for (const std::string& path : {file, fifo}) {
                const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (w >= 0)
                    ::close(w);
            }
        }
        EXPECT_EQ(read.get(), c.expected) << c.what;
        ::rmdir(file.c_str());
        ::unlink(file.c_str());
        ::unlink(target.c_str());
        ::unlink(fifo.c_str());
    }

    // The seed key falls back the same way: a list is no plain text.
    write("[security]\nseed_authentication_key=" + std::string(64, 'a') + ", b\n");
    EXPECT_EQ(text(AppSettings::seedAuthenticationKey()), "Stolvex seed authentication key!");
}

// A settings file of another user, however good, is not the user's own:
// the factory values stand in.
TEST_F(SettingsFileTest, AFileOfAnotherUserGivesTheDefaults)
{
    ASSERT_TRUE(write(password("mine")));
    ASSERT_EQ(text(AppSettings::defaultAdminPassword()), std::string("mine") + '\0');
    const testsupport::AnotherUsersFile theirs(file, password("theirs"));
    ASSERT_EQ(theirs.error(), "");
    EXPECT_EQ(text(AppSettings::defaultAdminPassword()), factory);
}

// Reads in a row of values of one size, each in a copy that may get the
// same path and time as the one before: each reads as written, so no parse
// of an earlier read is handed back.
TEST_F(SettingsFileTest, EachReadParsesItsOwnBytes)
{
    for (int i = 0; i < 200; ++i) {
        const std::string value = "pass" + std::to_string(1000 + i);
        ASSERT_TRUE(write(password(value)));
        ASSERT_EQ(text(AppSettings::defaultAdminPassword()), value + '\0') << "read " << i;
    }
}

// One read of a setting opens the file once: nothing that takes the file's
// place after that open is ever looked at.
TEST_F(SettingsFileTest, AReadOpensTheFileOnce)
{
    ASSERT_TRUE(write(password("once")));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Each open followed by its close: two opens in a row would be told as one.
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_CLOSE), 0);
    EXPECT_EQ(text(AppSettings::defaultAdminPassword()), std::string("once") + '\0');
    int opens = 0;
    alignas(struct inotify_event) char events[4096];
    ssize_t n;
    while ((n = ::read(watch, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            if ((event->mask & IN_OPEN) && event->len &&
                QFileInfo(QString::fromStdString(file)).fileName() == QString::fromUtf8(event->name))
                ++opens;
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
}

// The settings file swapped, as fast as it goes, between a good file, a
// FIFO, a link to the FIFO and a sparse 512 MiB file while the password is
// read again and again: every read ends, with the good file's value or the
// factory one.
TEST_F(SettingsFileTest, ASwappedFileNeverBlocksAReadNorIsReadWhole)
{
    const std::string good = file + ".good";
    const std::string fifo = file + ".fifo";
    const std::string sparse = file + ".sparse";
    const std::string next = file + ".next";
    std::ofstream(good, std::ios::binary) << password("good");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(sparse, std::ios::binary) << password("sparse");
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(512) << 20), 0);
    ASSERT_EQ(::link(good.c_str(), file.c_str()), 0);

    // Each swap puts a new name for one of them in place at once.
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        for (unsigned round = 0; swapping; ++round) {
            ::unlink(next.c_str());
            const bool made = round % 4 == 2 ? ::symlink(fifo.c_str(), next.c_str()) == 0
                                             : ::link((round % 4 == 0   ? good
                                                       : round % 4 == 1 ? fifo
                                                                        : sparse)
                                                          .c_str(),
                                                      next.c_str()) == 0;
            if (made)
                ::rename(next.c_str(), file.c_str());
        }
    });
    constexpr int kReads = 1500;
    std::atomic<int> done{0};
    std::vector<std::string> values(kReads);
    auto reads = std::async(std::launch::async, [&] {
        for (int i = 0; i < kReads; ++i) {
            values[i] = text(AppSettings::defaultAdminPassword());
            ++done;
        }
    });
    // A blocked read never ends by itself; a slow machine still moves on.
    int last = -1;
    auto moved = std::chrono::steady_clock::now();
    bool blocked = false;
    while (reads.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (done != last) {
            last = done;
            moved = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - moved > std::chrono::seconds(10)) {
            blocked = true;
            // Free the read: the good file back in place, a writer at the FIFO.
            swapping = false;
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
    }
    swapping = false;
    swapper.join();
    reads.get();
    EXPECT_FALSE(blocked) << "a read waited on the FIFO after " << last << " reads";
    int goodReads = 0;
    for (const std::string& value : values) {
        EXPECT_TRUE(value == std::string("good") + '\0' || value == factory) << value.size() << " bytes";
        goodReads += value == std::string("good") + '\0';
    }
    std::cout << goodReads << " of " << kReads << " reads saw the good file\n";
    for (const std::string& path : {good, fifo, sparse, next})
        ::unlink(path.c_str());
}

TEST(WipeStringTest, OverwritesOnlyTheWipedCopy)
{
    const QString original = QStringLiteral("Secret password 12345");
    QString shared = original; // shares the buffer
    zkr_rng_clear_wrapper(shared);
    EXPECT_EQ(original, QStringLiteral("Secret password 12345"));
    EXPECT_EQ(shared.size(), original.size());
    EXPECT_NE(shared, original);

    QByteArray bytes("0123456789abcdef0123456789abcdef");
    const QByteArray before = bytes;
    bytes.detach();
    zkr_rng_clear_wrapper(bytes);
    EXPECT_NE(bytes, before);
    EXPECT_EQ(bytes.size(), before.size());

    QString empty;
    zkr_rng_clear_wrapper(empty);
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
