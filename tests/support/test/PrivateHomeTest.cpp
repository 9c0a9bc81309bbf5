// The private home every test program gets (src/PrivateHome.cpp).
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QStandardPaths>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The first line a shell command prints.
std::string firstLine(const std::string& command)
{
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        if (std::fgets(buffer, sizeof buffer, out))
            line = buffer;
        pclose(out);
    }
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

TEST(PrivateHome, IsANewWritableFolderOfItsOwn)
{
    const std::string home = env("HOME");
    const std::string parent = STOLVEX_TEST_HOMES_DIR "/";
    ASSERT_EQ(home.compare(0, parent.size(), parent), 0) << home;
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_NE(home, user->pw_dir);
    // Where the program puts its event logs and settings follows it.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(), home + "/Documents");
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(), home + "/.config");
    std::ofstream(home + "/written") << "x";
    EXPECT_TRUE(exists(home + "/written"));
    std::remove((home + "/written").c_str());
}

// A program it starts shares it; a forked child (a death test) leaves it in
// place; a test program started afresh gets one of its own and takes it away
// when it ends.
TEST(PrivateHome, ChildrenShareItAndItGoesWithItsProgram)
{
    if (!env("PRIVATE_HOME_TELL").empty()) {
        std::printf("home=%s\n", env("HOME").c_str());
        return;
    }
    const std::string home = env("HOME");
    EXPECT_EQ(firstLine("printf '%s\\n' \"$HOME\""), home);
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(exists(home));

    const std::string self = firstLine("readlink /proc/" + std::to_string(getpid()) + "/exe");
    const std::string told =
        firstLine("env -u STOLVEX_TEST_HOME PRIVATE_HOME_TELL=1 '" + self +
                  "' --gtest_filter=PrivateHome.ChildrenShareItAndItGoesWithItsProgram | grep '^home='");
    ASSERT_EQ(told.compare(0, 5, "home="), 0) << told;
    const std::string other = told.substr(5);
    EXPECT_NE(other, home);
    EXPECT_FALSE(other.empty());
    EXPECT_FALSE(exists(other)) << "left behind: " << other;
}

} // namespace
