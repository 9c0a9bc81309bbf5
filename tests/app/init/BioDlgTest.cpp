// The random-number dialog driven by key events, with a clock of our own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimerEvent>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InitTestSupport.h"
#include "core/integrity_control.h"
#include "core/sx_parsers.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/Logger.h"
#include "stolvex/SCSI.h"
#include "ui/framework/app_log.h"

using inittest::child;

namespace {

// Keystroke times one second and a bit apart, so that their low bytes differ.
struct SteppingClock {
    uint64_t now = 1700000000000000ull;
    uint64_t operator()() { return now += 1000003; }
};

QString symbol(BioDlg& d)
{
    return child<QLabel>(&d, "symbol_label")->text();
}

Qt::Key keyOf(QChar c)
{
    return static_cast<Qt::Key>(c.toUpper().unicode());
}

// A symbol that is not the one shown.
Qt::Key wrongKey(BioDlg& d)
{
    return symbol(d) == QLatin1String("A") ? Qt::Key_B : Qt::Key_A;
}

void fire(BioDlg& d, int timerId)
{
    QTimerEvent event(timerId);
    QApplication::sendEvent(&d, &event);
}

} // namespace

TEST(BioDlg, OpensWithABlackSymbolAndEmptyQuality)
{
    BioDlg d;
    d.show();
    EXPECT_EQ(d.objectName(), "BioDlg");
    EXPECT_EQ(d.size(), QSize(383, 246));
    ASSERT_EQ(symbol(d).size(), 1);
    EXPECT_TRUE(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").contains(symbol(d)));
    EXPECT_EQ(child<QLabel>(&d, "symbol_label")->styleSheet(), COLOR_STYLE[BlackColor] + simbolFrameStyle);
    EXPECT_EQ(child<QProgressBar>(&d, "time_bar")->value(), 10);
    EXPECT_TRUE(child<QLabel>(&d, "title_label")->styleSheet().endsWith("color: #ffffff; "));
    EXPECT_EQ(child<QProgressBar>(&d, "quality_bar")->value(), 0);
    EXPECT_EQ(child<QLabel>(&d, "percent_label")->text(), "0%");
    EXPECT_FALSE(child<QPushButton>(&d, "ok_btn")->isEnabled());
    EXPECT_GE(d.symbolTimerId(), 0);
    EXPECT_GE(d.tickTimerId(), 0);
}

TEST(BioDlg, OtherKeysDoNothingWhileCollecting)
{
    BioDlg d;
    d.setClock(SteppingClock());
    d.show();
    const QString shown = symbol(d);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left, Qt::Key_F5, Qt::Key_Space})
        QTest::keyClick(&d, key);
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0416, Qt::NoModifier, QStringLiteral("Ж"));
    QApplication::sendEvent(&d, &cyrillic);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(symbol(d), shown);
    EXPECT_EQ(child<QLabel>(&d, "percent_label")->text(), "0%");
}

TEST(BioDlg, TimeoutsReplaceTheSymbolAndTheLastSecondIsYellow)
{
    BioDlg d;
    d.show();
    auto* time = child<QProgressBar>(&d, "time_bar");
    for (int expected = 9; expected >= 1; --expected) {
        fire(d, d.tickTimerId());
        EXPECT_EQ(time->value(), expected);
    }
    EXPECT_TRUE(child<QLabel>(&d, "symbol_label")->styleSheet().startsWith("QLabel { background-color: yellow;}"));
    fire(d, d.symbolTimerId());
    EXPECT_EQ(time->value(), 10);
    EXPECT_EQ(child<QLabel>(&d, "symbol_label")->styleSheet(), COLOR_STYLE[BlackColor] + simbolFrameStyle);
    EXPECT_EQ(child<QLabel>(&d, "percent_label")->text(), "0%");
}

TEST(BioDlg, CollectsUntil259BitsThenGivesFreshBytes)
{
    BioDlg d;
    d.setClock(SteppingClock());
    d.show();
    std::vector<uint8_t> early(36, 0xAA);
    EXPECT_FALSE(d.genRandom(early.data(), early.size()));
    EXPECT_EQ(early, std::vector<uint8_t>(36, 0)); // nothing usable before completion

    auto* ok = child<QPushButton>(&d, "ok_btn");
    auto* percent = child<QLabel>(&d, "percent_label");
    // A wrong symbol after some right ones lowers the quality shown.
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(&d, keyOf(symbol(d)[0]));
    const QString before = percent->text();
    EXPECT_NE(before, "0%");
    QTest::keyClick(&d, wrongKey(d));
    EXPECT_LT(percent->text().chopped(1).toInt(), before.chopped(1).toInt());

    int keys = 0;
    while (!ok->isEnabled() && keys < 200) {
        // Lower-case letters count as their capitals.
        const QChar c = symbol(d)[0];
        QTest::keyClick(&d, keyOf(c), Qt::NoModifier);
        ++keys;
    }
    ASSERT_TRUE(ok->isEnabled()) << keys;
    EXPECT_EQ(child<QLabel>(&d, "title_label")->text(), "Already");
    EXPECT_TRUE(symbol(d).isEmpty());
    EXPECT_EQ(percent->text(), "100%");
    EXPECT_EQ(child<QProgressBar>(&d, "quality_bar")->value(), 259);
    EXPECT_EQ(child<QProgressBar>(&d, "time_bar")->value(), 10);
    EXPECT_EQ(d.symbolTimerId(), -1);
    QTest::keyClick(&d, Qt::Key_A);
    EXPECT_EQ(percent->text(), "100%");

    QTest::mousePress(ok, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    std::vector<uint8_t> a(36, 0), b(36, 0);
    ASSERT_TRUE(d.genRandom(a.data(), a.size()));
    ASSERT_TRUE(d.genRandom(b.data(), b.size()));
    EXPECT_NE(a, std::vector<uint8_t>(36, 0));
    EXPECT_NE(a, b);
}

TEST(BioDlg, LowerCaseKeysCountAsCapitals)
{
    BioDlg d;
    d.setClock(SteppingClock());
    d.show();
    for (int i = 0; i < 16; ++i) {
        const QChar c = symbol(d)[0];
        QTest::keyClick(&d, c.isLetter() ? c.toLower().toLatin1() : c.toLatin1());
    }
    // Wrong symbols would have left nothing collected.
    EXPECT_NE(child<QLabel>(&d, "percent_label")->text(), "0%");
}

TEST(BioDlg, CancelRejectsAtAnyPoint)
{
    BioDlg d;
    d.setClock(SteppingClock());
    d.show();
    QTest::keyClick(&d, keyOf(symbol(d)[0]));
    QTest::mousePress(child<QPushButton>(&d, "cancel_btn"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
}

TEST(BioDlg, TextColourFollowsTheGradient)
{
    QLinearGradient g;
    g.setColorAt(0.0, QColor(0x27, 0xAE, 0x60, 1));
    g.setColorAt(1.0, QColor(0xFF, 0xFF, 0xFF, 1));
    const struct {
        double at;
        const char* name;
    } cases[] = {{0.0, "#27ae60"}, {0.5, "#93d6af"}, {0.9, "#e9f6ef"}, {1.0, "#ffffff"}, {-1.0, "#27ae60"}};
    for (const auto& c : cases)
        EXPECT_EQ(getColorAt(g, c.at).name(), c.name) << c.at;
}

namespace {

// Standard output and standard error as pipes nobody reads, filled to the
// brim and blocking, as a stopped reader leaves them.
class FullOutputs {
public:
    FullOutputs()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0)
                return;
            (void)fcntl(fds[1], F_SETPIPE_SZ, 4096);
            (void)fcntl(fds[1], F_SETFL, O_NONBLOCK);
            const char zero = 0;
            while (write(fds[1], &zero, 1) == 1) {
            }
            (void)fcntl(fds[1], F_SETFL, 0);
            (void)fcntl(fds[0], F_SETFL, O_NONBLOCK);
            m_read[i] = fds[0];
            m_saved[i] = dup(i + 1);
            dup2(fds[1], i + 1);
            close(fds[1]);
        }
    }
    ~FullOutputs() { restore(); }
    bool ready() const { return m_read[0] >= 0 && m_read[1] >= 0; }

    // Empties both pipes; what they held beside the filling goes to the texts.
    void drain()
    {
        for (int i = 0; i < 2; ++i) {
            char buf[4096];
            ssize_t n;
            while ((n = read(m_read[i], buf, sizeof buf)) > 0)
                for (ssize_t k = 0; k < n; ++k)
                    if (buf[k] != 0)
                        m_text[i] += buf[k];
        }
    }
    const std::string& out() const { return m_text[0]; }
    const std::string& err() const { return m_text[1]; }

    void restore()
    {
        for (int i = 0; i < 2; ++i) {
            if (m_saved[i] >= 0) {
                dup2(m_saved[i], i + 1);
                close(m_saved[i]);
                m_saved[i] = -1;
            }
            if (m_read[i] >= 0) {
                close(m_read[i]);
                m_read[i] = -1;
            }
        }
    }

private:
    int m_read[2] = {-1, -1};
    int m_saved[2] = {-1, -1};
    std::string m_text[2];
};

} // namespace

// Each key press logs the quality, and the units under the dialogs log as
// they go (the journal parser, the checksum file's search, the device
// library, the toolkit's own messages, on any thread). None of them may wait
// for a reader: the one sink drops what the output cannot take and counts it.
TEST(BioDlg, NoLineWaitsForAFullStandardOutput)
{
    BioDlg d;
    d.setClock(SteppingClock());
    d.show();
    const QtMessageHandler previous = appLogToolkitMessages();
    const int keys = 20;

    FullOutputs outputs;
    ASSERT_TRUE(outputs.ready());
    // Should a write wait, the pipes are read after a while, so that the
    // test ends and reports it instead of hanging.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> held{false};
    std::thread reader([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            return;
        held = true;
        while (!done) {
            lock.unlock();
            outputs.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.lock();
        }
    });

    for (int i = 0; i < keys; ++i)
        QTest::keyClick(&d, keyOf(symbol(d)[0]));
    (void)Parsers::EventItemParser::parseFromBytes(std::vector<uint8_t>(8));
    (void)Parsers::EventItemParser::parseFromBytes(std::vector<uint8_t>(48));
    (void)CSFilePath::locate("/nonexistent-folder/stolvex");
    (void)AccountParameters().data();
    (void)SCSI("/nonexistent-mount", SCSI::PATH2DEV, {"/proc/self/mounts"}).devicePath();
    qDebug("toolkit debug on the GUI thread");
    std::thread worker([] {
        qWarning("toolkit warning on another thread");
        SX_LOG(SX_LOG_ERROR, "library error on another thread");
    });
    worker.join();

    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    reader.join();
    // Read now (and roomy: a pipe of one page counts as full after any
    // line), the sink's next line says how many it dropped.
    outputs.drain();
    (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 65536);
    SX_LOG(SX_LOG_INFO, "standard output is read again");
    outputs.drain();
    outputs.restore();
    qInstallMessageHandler(previous);

    EXPECT_FALSE(held) << "a line waited for the full output";
    EXPECT_EQ(outputs.err(), "") << "written beside the log";
    const std::string& out = outputs.out();
    const std::size_t note = out.find(" log lines dropped: standard output was not read]");
    ASSERT_NE(note, std::string::npos) << out;
    const std::size_t open = out.rfind('[', note);
    ASSERT_NE(open, std::string::npos) << out;
    EXPECT_GE(std::stoul(out.substr(open + 1, note - open - 1)), static_cast<unsigned long>(keys) + 7) << out;
    EXPECT_NE(out.find("standard output is read again"), std::string::npos) << out;
}
