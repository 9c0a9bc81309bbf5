#pragma once
// The program as a process on the test's X display, and what a user does to
// it: clicks by xdotool at widget rectangles computed from the same forms
// laid out offscreen in this process, typing, modal boxes answered by their
// computed buttons, screenshots under the build tree.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace desk {

bool waitFor(const std::function<bool()>& condition, int timeoutMs);

// Runs a tool and returns its standard output, trimmed. DISPLAY, when given,
// replaces the display the tool talks to.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr,
            const QString& display = QString());

// The main window's title (xdotool matches without regard to case, and the
// tray icon's own window carries the program's name).
extern const QString kMainTitle;

// The test event of the command that connects or disconnects the secured
// partition.
extern const QString kSwitched;

// The program, with its standard output and error collected. Both go to
// files, not pipes: the program drops a log line that its standard output
// cannot take at once, and a test busy elsewhere (a screenshot, a layout)
// would otherwise lose the lines it waits for.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void setEnv(const QString& name, const QString& value);
    // The program is started through the shell with these redirections
    // applied first (e.g. "0<&- 1>&-": without standard input and output);
    // it keeps the shell's process.
    void startAfter(const QString& redirections);
    bool start();
    QString out();
    QString err();
    // Waits until the standard output holds `text` `times` times: for what
    // the log itself must say. A test that waits for something to happen
    // waits for its event instead.
    bool waitForOutput(const QString& text, int timeoutMs, int times = 1);

    // The program's test events so far, one a line: "NAME" or "NAME DETAIL"
    // (stolvex/EventChannel.h names them). The program writes them to a
    // file of this object's, never to its standard output.
    QStringList events();
    // How many events `event` matches: a line that is `event`, or starts
    // with it and a blank ("command" counts every command sent, "command
    // GET RANDOM" that one command).
    int eventCount(const QString& event);
    bool waitForEvent(const QString& event, int timeoutMs, int times = 1);
    bool waitForExit(int timeoutMs);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    qint64 pid() const;
    void terminate();
    // How a test ends the program it is done with: SIGTERM, then its exit
    // awaited; false when it did not end.
    bool end(int timeoutMs = 10000);

    // The program's visible top-level window whose name matches; 0 if none.
    unsigned long window(const QString& name = kMainTitle) const;
    bool waitForWindow(int timeoutMs, const QString& name = kMainTitle);
    bool waitForNoWindow(int timeoutMs, const QString& name);
    // The program's visible popup menu (a context menu); 0 if none.
    unsigned long popupMenu() const;
    // The program's visible open list of a combo box; 0 if none.
    unsigned long comboList() const;
    // The program's visible tooltip or tray message; 0 if none.
    unsigned long tooltip() const;

private:
    // The program's visible window of that _NET_WM_WINDOW_TYPE; 0 if none.
    unsigned long windowOfType(const QString& type) const;
    // The text of the file's complete lines not read yet (every byte once
    // the program ENDED), appended to TEXT.
    static void readLines(QFile& file, QByteArray& partial, QString& text, bool ended);

    QProcess m_process;
    QTemporaryDir m_outputDir;
    QFile m_outFile, m_errFile, m_eventFile;
    QByteArray m_outPartial, m_errPartial, m_eventPartial;
    QString m_out, m_err, m_events;
};

// Where on a widget a click lands: its centre, or 2 px inside one edge,
// centred along it.
enum class Spot { Centre, NearTop, NearBottom, NearLeft, NearRight };
QPoint spot(const QRect& rect, Spot where);

// A window's size on the display: its client area, inside the window
// manager's frame.
QSize windowSize(unsigned long window);

// A window's client area on the screen, wherever the window manager's frame
// put it; null when the window cannot be read.
QRect windowRect(unsigned long window);

// The rectangles of a form's widgets, by object name, in the form's own
// coordinates: the form laid out offscreen at the size its window has on
// the display. `prepare` runs before the layout (e.g. to pick a page).
class FormRects {
public:
    FormRects(std::unique_ptr<QWidget> form, QSize size, const std::function<void(QWidget&)>& prepare = {});
    ~FormRects();
    // By object name, or "text:<caption>" for a button.
    QRect operator[](const char* name) const;
    QRect operator[](const std::string& name) const { return (*this)[name.c_str()]; }
    // The form as drawn offscreen, for comparing regions with a screenshot.
    const QImage& image() const { return m_image; }

private:
    std::unique_ptr<QWidget> m_form;
    std::map<std::string, QRect> m_rects;
    QImage m_image;
};

// The program's tray icon's window (a child of the tray host's panel); 0 if none.
unsigned long trayIconWindow();

void clickAt(unsigned long window, QPoint point, int button = 1);
// Opens the tray icon's context menu by a right click and waits until the
// menu is on the screen, so keys typed next reach it. False when none came.
bool openTrayMenu(const Program& program, unsigned long icon, int timeoutMs = 10000);
// Clicks the close button of the window manager's title bar over the window,
// found from where the frame really is: the title bar's rightmost button,
// square, as tall as the bar. False when the window has no title bar.
bool clickCloseButton(unsigned long window);
void key(const QString& keys);
// Types into whatever has the keyboard focus.
void type(const QString& text);

// This test process's folder of screenshots, under the build tree's
// tests/gui/screenshots: the ctest entry's name (STOLVEX_TEST_ENTRY), else
// "<program>.<pid>". Made empty by the process's first screenshot.
QString screenshotFolder();
// Where the screenshot NAME of this test process goes.
QString screenshotPath(const QString& name);
// The window's picture; a null image when it could not be taken.
QImage screenshot(unsigned long window, const QString& name);

// The mean difference per channel of two pictures at `rect`; -1 when
// either does not cover it.
double meanDifference(const QImage& shot, const QImage& form, const QRect& rect);
// Whether the screenshot shows at `rect` what the offscreen form shows
// there (mean difference per channel below a small tolerance): the same
// page, the same state of a button.
bool looksLike(const QImage& shot, const QImage& form, const QRect& rect);
// Whether the screenshot shows at `rect` what EXPECTED shows rather than
// what ALIKE shows (the page before, the empty table, the disabled button):
// the pixels where the two differ vote, so that a page whose title differs
// in a word, or a serial number in one glyph, is told apart where a small
// tolerance would take either. False, with a test failure, when the two
// forms draw alike there: a wait on that could never tell. A picture not
// taken shows neither.
bool showsRather(const QImage& shot, const QImage& expected, const QImage& alike, const QRect& rect);
// The same, tile by tile: a text that differs in one digit, or one word in
// a box of a few, is told apart.
bool readsLike(const QImage& shot, const QImage& form, const QRect& rect);

// Waits for the program's message box with that title and clicks its OK
// button at the computed spot. False when no such box came.
// Waits for a dialog with that title and clicks the button (by name or
// "text:<caption>") of the same dialog made by `make` and laid out at the
// window's size.
bool answerDialog(Program& program, const QString& title, const std::function<std::unique_ptr<QWidget>()>& make,
                  const char* button, int timeoutMs = 10000);

bool answerMessageBox(Program& program, const QString& title, int timeoutMs = 10000, Spot where = Spot::Centre);

} // namespace desk
