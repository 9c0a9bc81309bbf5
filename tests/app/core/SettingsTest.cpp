// The program's secret settings and the string wipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include "core/app_settings.h"
#include "core/zkr_rng_clear_wrapper.h"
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

// Settings files someone else may have put in place: never a wait, never a
// password the device could not take; the factory values stand in.
TEST_F(SettingsTest, HostileSettingsFilesGiveTheDefaults)
{
    const QString fileName =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stolvex"), QStringLiteral("stolvex"))
            .fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).absolutePath()));
    const std::string file = fileName.toStdString();
    const std::string factory("1234567890\0", 11);
    const auto write = [&](const std::string& text) {
        ::unlink(file.c_str());
        std::ofstream(file, std::ios::binary) << text;
        return true;
    };
    const auto password = [](const std::string& value) { return "[security]\ndefault_admin_password=" + value + "\n"; };
    const std::string longest(AppSettings::kMaxAdminPasswordBytes, 'p');
    const std::string target = file + ".target";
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
         std::string("linked") + '\0'},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.make()) << c.what;
        auto read = std::async(std::launch::async, [] { return text(AppSettings::defaultAdminPassword()); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the read waits";
            // Let the blocked open go on: a writer comes, then leaves.
            const int w = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        EXPECT_EQ(read.get(), c.expected) << c.what;
        ::rmdir(file.c_str());
        ::unlink(file.c_str());
        ::unlink(target.c_str());
    }

    // The seed key falls back the same way: a list is no plain text.
    write("[security]\nseed_authentication_key=" + std::string(64, 'a') + ", b\n");
    EXPECT_EQ(text(AppSettings::seedAuthenticationKey()), "Stolvex seed authentication key!");
    ::unlink(file.c_str());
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
