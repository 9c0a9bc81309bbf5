// The program's secret settings and the string wipe.
#include <gtest/gtest.h>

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
