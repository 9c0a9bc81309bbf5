/*
 * Runs the program as a child process and works it from outside: X tools find its windows, click,
 * type and take pictures, while its output and events are read back from files. Click positions
 * come from FormRects, which lays out the same form offscreen at the real window's size, so a
 * widget's rectangle there is valid in the window. Most waits go through waitFor, which polls and
 * stretches the time limit by kWaitScale. A test sets the environment first, then calls start,
 * waits for a window, and only then clicks.
 */
#include "Desk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <QWidget>

#include <cmath>

#include "ui/messages/MessageFBox.h"

namespace desk {

// A regular expression for xdotool: the caret and the escaped dot demand a name that begins with
// the word, a dot and a blank, so a window named by the bare word does not match.
const QString kMainTitle = QStringLiteral("^Stolvex\\. ");
const QString kSwitched = QStringLiteral("command UPDATE DISK CONNECTION STATE");

namespace {

// Under the sanitizers the program and this process run several times
// slower, the more so beside each other on a loaded machine: what a test
// waits for (never a time it measures) may take that much longer.
constexpr int kWaitScale = STOLVEX_WAIT_SCALE;

} // namespace

// The condition is tested before the clock, so it runs at least once even with a limit of 0, and a
// slow condition can overrun the limit by its own length.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Widened before the multiplication so that a long limit times the scale cannot overflow
        // an int. With a scale of 4, a limit of 5000 ms would become 20000 ms.
        if (timer.elapsed() > static_cast<qint64>(timeoutMs) * kWaitScale)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A tool that cannot start or prints nothing gives an empty string, which the callers read as "no
// such window" or "no such value". Standard error is not returned.
QString run(const QString& program, const QStringList& args, int* exitCode, const QString& display)
{
    QProcess p;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Only prepares the process; setEnv and startAfter can still change it until start.
Program::Program()
{
    m_process.setProgram(QStringLiteral(STOLVEX_PROGRAM));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // This process lays its widgets out offscreen; the program draws on the
    // display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A state change off the GUI thread ends the program, so the test fails.
    env.insert(QStringLiteral("STOLVEX_THREAD_CHECK"), QStringLiteral("abort"));
    // The program appends its events to a file that exists.
    m_eventFile.setFileName(m_outputDir.filePath(QStringLiteral("events")));
    // Opened just to create it. It must be closed again, since start takes an open file as ready
    // for reading and would leave this one write-only.
    if (m_eventFile.open(QIODevice::WriteOnly))
        m_eventFile.close();
    env.insert(QStringLiteral("STOLVEX_TEST_EVENTS"), m_eventFile.fileName());
    m_process.setProcessEnvironment(env);
    m_outFile.setFileName(m_outputDir.filePath(QStringLiteral("stdout")));
    m_errFile.setFileName(m_outputDir.filePath(QStringLiteral("stderr")));
    // Appended to, so a second start adds to what the first wrote.
    m_process.setStandardOutputFile(m_outFile.fileName(), QIODevice::Append);
    m_process.setStandardErrorFile(m_errFile.fileName(), QIODevice::Append);
}

Program::~Program()
{
    // Killed before the members go, so that the program is not still writing when its output
    // folder is removed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void Program::setEnv(const QString& name, const QString& value)
{
    // Adds to the environment the constructor prepared, and so counts only for a start that
    // follows.
    QProcessEnvironment env = m_process.processEnvironment();
    env.insert(name, value);
    m_process.setProcessEnvironment(env);
}

void Program::startAfter(const QString& redirections)
{
    // The shell gets the program's path as $0, quoted, so blanks in it do no harm. With "0<&-
    // 1>&-" it runs: exec 0<&- 1>&- "$0". Because of exec the process id stays the same, and pid()
    // and the window searches by it still hold.
    m_process.setProgram(QStringLiteral("/bin/sh"));
    m_process.setArguments(
        {QStringLiteral("-c"), QStringLiteral("exec %1 \"$0\"").arg(redirections), QStringLiteral(STOLVEX_PROGRAM)});
}

bool Program::start()
{
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    // QProcess made both files when it started the program.
    const auto open = [](QFile& file) {
        // A file left open by an earlier start keeps its read position, so lines already collected
        // are not read twice.
        return file.isOpen() || file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    };
    return open(m_outFile) && open(m_errFile) && open(m_eventFile);
}

void Program::readLines(QFile& file, QByteArray& partial, QString& text, bool ended)
{
    if (!file.isOpen())
        return;
    // Bytes "ab\ncd" give end = 3: "ab\n" moves to the text and "cd" waits for the next call.
    // Without a newline lastIndexOf gives -1, end is 0 and nothing moves.
    partial += file.readAll();
    // A line still being written may end inside a character.
    const int end = ended ? partial.size() : partial.lastIndexOf('\n') + 1;
    if (end == 0)
        return;
    text += QString::fromUtf8(partial.left(end));
    partial.remove(0, end);
}

QString Program::out()
{
    // The state is taken before the file is read: if the program has ended by then, its last line
    // is complete even without a newline.
    readLines(m_outFile, m_outPartial, m_out, m_process.state() == QProcess::NotRunning);
    return m_out;
}

QString Program::err()
{
    readLines(m_errFile, m_errPartial, m_err, m_process.state() == QProcess::NotRunning);
    return m_err;
}

bool Program::waitForOutput(const QString& text, int timeoutMs, int times)
{
    // Counts over everything collected since the first start, so text that appeared before this
    // call counts as well; to wait for a second occurrence, pass 2.
    return waitFor([&] { return out().count(text) >= times; }, timeoutMs);
}

QStringList Program::events()
{
    // Passes false even after the exit: an event counts only once its newline is written.
    readLines(m_eventFile, m_eventPartial, m_events, false);
    return m_events.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int Program::eventCount(const QString& event)
{
    // The added blank keeps "command" from matching a longer word that merely begins with it.
    const QString withDetail = event + QLatin1Char(' ');
    int count = 0;
    for (const QString& line : events())
        count += line == event || line.startsWith(withDetail);
    return count;
}

bool Program::waitForEvent(const QString& event, int timeoutMs, int times)
{
    return waitFor([&] { return eventCount(event) >= times; }, timeoutMs);
}

bool Program::waitForExit(int timeoutMs)
{
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs * kWaitScale);
}

int Program::exitCode() const
{
    return m_process.exitCode();
}

QProcess::ExitStatus Program::exitStatus() const
{
    return m_process.exitStatus();
}

qint64 Program::pid() const
{
    return m_process.processId();
}

void Program::terminate()
{
    m_process.terminate();
}

bool Program::end(int timeoutMs)
{
    terminate();
    return waitForExit(timeoutMs);
}

unsigned long Program::window(const QString& name) const
{
    // With --all a window must match both the process id and the name; xdotool would otherwise
    // accept either. If several match, the last one listed is taken.
    const QString ids = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"), QString::number(pid()), QStringLiteral("--name"), name});
    return ids.isEmpty() ? 0 : ids.split(QLatin1Char('\n')).last().toULong();
}

bool Program::waitForWindow(int timeoutMs, const QString& name)
{
    return waitFor([&] { return window(name) != 0; }, timeoutMs);
}

bool Program::waitForNoWindow(int timeoutMs, const QString& name)
{
    // True at once when the window has not appeared yet, so wait for it to appear before waiting
    // for it to go.
    return waitFor([&] { return window(name) == 0; }, timeoutMs);
}

unsigned long Program::popupMenu() const
{
    return windowOfType(QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
}

unsigned long Program::comboList() const
{
    return windowOfType(QStringLiteral("_NET_WM_WINDOW_TYPE_COMBO"));
}

unsigned long Program::tooltip() const
{
    return windowOfType(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"));
}

// xdotool cannot search by window type, so this lists the process's visible windows under any name
// and asks xprop about them one by one. The first match wins.
unsigned long Program::windowOfType(const QString& windowType) const
{
    const QString ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid()), QStringLiteral("--name"), QStringLiteral(".*")});
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString type =
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
        // The property can list several types, hence a search within the line and not a
        // comparison.
        if (type.contains(windowType))
            return id.toULong();
    }
    return 0;
}

// QRect's right and bottom are the last pixels inside. For a rectangle at 0,0 of 100 by 20, bottom
// is 19, so NearBottom gives y = 17 and NearTop y = 2.
QPoint spot(const QRect& r, Spot where)
{
    const QPoint c = r.center();
    switch (where) {
    case Spot::Centre:
        return c;
    case Spot::NearTop:
        return {c.x(), r.top() + 2};
    case Spot::NearBottom:
        return {c.x(), r.bottom() - 2};
    case Spot::NearLeft:
        return {r.left() + 2, c.y()};
    case Spot::NearRight:
        return {r.right() - 2, c.y()};
    }
    return c;
}

// Parses lines such as "WIDTH=800". A window that cannot be read gives 0 by 0, which FormRects
// takes as "keep the form's own size".
QSize windowSize(unsigned long window)
{
    const QString shell = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)});
    int w = 0, h = 0;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            w = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            h = line.mid(7).toInt();
    }
    return {w, h};
}

FormRects::FormRects(std::unique_ptr<QWidget> form, QSize size, const std::function<void(QWidget&)>& prepare)
    : m_form(std::move(form))
{
    // The form has to be shown for its layouts to run; this attribute lets that happen without a
    // window on any screen.
    m_form->setAttribute(Qt::WA_DontShowOnScreen);
    if (prepare)
        prepare(*m_form);
    m_form->show();
    if (size.isValid() && !size.isEmpty() && size != m_form->size()) {
        // A form with a fixed or limited size would refuse the resize, so its limits are lifted
        // first.
        m_form->setMinimumSize(0, 0);
        m_form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_form->resize(size);
    }
    // Delivers pending layout and resize events; rectangles read before this could be those of the
    // old size.
    QApplication::processEvents();
    for (QWidget* w : m_form->findChildren<QWidget*>()) {
        // Widgets on hidden pages are left out, so looking one up gives a null rectangle and not a
        // place where something else is drawn. Of several widgets with one name, the last found is
        // kept.
        if (!w->isVisibleTo(m_form.get()))
            continue;
        const QRect r(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
        if (!w->objectName().isEmpty())
            m_rects[w->objectName().toStdString()] = r;
        // Buttons made in code often have no name: by their caption too.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            m_rects["text:" + button->text().toStdString()] = r;
    }
    m_image = m_form->grab().toImage();
}

FormRects::~FormRects() = default;

QRect FormRects::operator[](const char* name) const
{
    // An unknown name gives a null rectangle; callers test isEmpty before they click.
    const auto it = m_rects.find(name);
    return it == m_rects.end() ? QRect() : it->second;
}

// Looks through the window tree of each window named exactly "panel" for a line that begins with
// an id and mentions the program. The id is the text up to the first blank, in hexadecimal.
unsigned long trayIconWindow()
{
    const QString panels = run(QStringLiteral("xdotool"), {"search", "--name", "^panel$"});
    for (const QString& panel : panels.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString tree = run(QStringLiteral("xwininfo"), {"-id", panel, "-tree"});
        for (const QString& line : tree.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1String("0x")) && t.contains(QLatin1String("stolvex"), Qt::CaseInsensitive))
                return t.section(QLatin1Char(' '), 0, 0).toULong(nullptr, 16);
        }
    }
    return 0;
}

void clickAt(unsigned long window, QPoint point, int button)
{
    // With --window the point counts from the window's own corner, which is how FormRects gives
    // it. The pointer has arrived before the second call clicks.
    run(QStringLiteral("xdotool"),
        {"mousemove", "--window", QString::number(window), QString::number(point.x()), QString::number(point.y())});
    run(QStringLiteral("xdotool"), {"click", QString::number(button)});
}

bool openTrayMenu(const Program& program, unsigned long icon, int timeoutMs)
{
    // The tray host embeds the icon, then maps and places it; a click before
    // that goes nowhere. As a person would, click again when no menu came.
    const QString id = QString::number(icon);
    QElapsedTimer since;
    since.start();
    // One round waits for the icon to be viewable, clicks once and gives the menu 2 s, scaled. A
    // round begun just before the limit still runs to its end, so the call can take longer than
    // timeoutMs.
    while (since.elapsed() < timeoutMs) {
        if (!waitFor(
                [&] {
                    return run(QStringLiteral("xwininfo"), {"-id", id}).contains(QLatin1String("IsViewable"));
                },
                timeoutMs))
            return false;
        clickAt(icon, QPoint(5, 5), 3);
        if (waitFor([&] { return program.popupMenu() != 0; }, 2000))
            return true;
    }
    return false;
}

namespace {

// The number after `label` on a line of a tool's output, or -1.
int numberAfter(const QString& output, const QString& label)
{
    // The first line holding the label decides: "  Width: 800" gives 800. Text that is not a whole
    // number gives 0.
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(label);
        if (at >= 0)
            return line.mid(at + label.size()).trimmed().toInt();
    }
    return -1;
}

} // namespace

QRect windowRect(unsigned long window)
{
    const QString info = run(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    const int x = numberAfter(info, QStringLiteral("Absolute upper-left X:"));
    const int y = numberAfter(info, QStringLiteral("Absolute upper-left Y:"));
    const int width = numberAfter(info, QStringLiteral("Width:"));
    const int height = numberAfter(info, QStringLiteral("Height:"));
    // A missing label reads as -1 and ends here. So does a window whose corner lies left of or
    // above the screen.
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return QRect();
    return QRect(x, y, width, height);
}

bool clickCloseButton(unsigned long window)
{
    const QString id = QString::number(window);
    const QRect client = windowRect(window);
    const int x = client.x(), y = client.y(), width = client.width();
    // Left, right, top and bottom of the frame around it.
    const QStringList extents = run(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"})
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','));
    // An unreadable window has width 0. Without the frame property there is no "=" in the output,
    // so the split does not yield four parts.
    if (x < 0 || y < 0 || width <= 0 || extents.size() != 4)
        return false;
    // For a client area at 100,50, 800 wide, under a bar of 24, the click lands at 888,38.
    const int titleBar = extents.at(2).trimmed().toInt();
    if (titleBar <= 0)
        return false;
    // The button's centre: half a bar left of the client's right edge and
    // half a bar above its top.
    run(QStringLiteral("xdotool"),
        {"mousemove", QString::number(x + width - titleBar / 2), QString::number(y - titleBar / 2)});
    run(QStringLiteral("xdotool"), {"click", "1"});
    return true;
}

void key(const QString& keys)
{
    // No window is named, so the keys go to whatever has the focus; bring the right window there
    // first.
    run(QStringLiteral("xdotool"), {"key", keys});
}

void type(const QString& text)
{
    // The text is one argument and passes no shell, so blanks and quotes arrive unchanged. The
    // delay is 15 ms between keystrokes.
    run(QStringLiteral("xdotool"), {"type", "--delay", "15", text});
}

QString screenshotFolder()
{
    // One folder per test process: suites of one program run side by side,
    // take screenshots of the same names, and one must never read the
    // other's. Under ctest the folder is named after the entry (one process
    // each), and emptied as the process starts, so it holds this run's
    // pictures only; run by hand, after the program and its process id.
    static const QString folder = [] {
        const QString entry = qEnvironmentVariable("STOLVEX_TEST_ENTRY");
        const QString name = entry.isEmpty() ? QStringLiteral("%1.%2")
                                                   .arg(QCoreApplication::applicationName())
                                                   .arg(QCoreApplication::applicationPid())
                                             : entry;
        QDir dir(QStringLiteral(STOLVEX_GUI_SCREENSHOT_DIR "/") + name);
        dir.removeRecursively();
        QDir().mkpath(dir.path());
        return dir.path();
    }();
    return folder;
}

QString screenshotPath(const QString& name)
{
    // The first call, even one that only asks for a path, empties the folder.
    return screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
}

QImage screenshot(unsigned long window, const QString& name)
{
    // A screenshot that failed (the window gone) reads as no picture, never
    // as the last one taken under that name.
    const QString file = screenshotPath(name);
    QFile::remove(file);
    run(QStringLiteral("import"), {"-window", QString::number(window), file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage& shot, const QImage& form, const QRect& rect)
{
    // The -1 keeps "cannot compare" apart from 0, which means identical.
    if (rect.isEmpty() || !shot.rect().contains(rect) || !form.rect().contains(rect))
        return -1;
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    const QImage b = form.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Averaged over three channels and all pixels: in a 10 by 10 region, 50 pixels off by 60 in
    // one channel give 3000 / 300 = 10, still under looksLike's limit of 12.
    return sum / (3.0 * rect.width() * rect.height());
}

bool looksLike(const QImage& shot, const QImage& form, const QRect& rect)
{
    const double difference = meanDifference(shot, form, rect);
    return difference >= 0 && difference < 12.0;
}

bool showsRather(const QImage& shot, const QImage& expected, const QImage& alike, const QRect& rect)
{
    // The pixels where the two forms differ vote: two serial numbers differ
    // in one glyph, too little for a comparison of the whole region.
    const QRect r = rect.intersected(shot.rect()).intersected(expected.rect()).intersected(alike.rect());
    int forExpected = 0, forAlike = 0, differing = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int a = qGray(expected.pixel(x, y)), b = qGray(alike.pixel(x, y)), c = qGray(shot.pixel(x, y));
            // Pixels whose two greys lie closer than 60 do not vote, so slight differences in
            // drawing cannot sway the result.
            if (std::abs(a - b) < 60)
                continue;
            // A pixel equally far from both counts for the other form, so doubt works against a
            // match.
            ++differing;
            (std::abs(c - a) < std::abs(c - b) ? forExpected : forAlike)++;
        }
    if (differing < 10 && !shot.isNull())
        ADD_FAILURE() << "the two forms draw alike at " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                      << rect.height() << ": a wait there cannot tell them apart";
    // Needs at least 10 votes and more than three quarters of them: 34 to 6 passes, 30 to 10 does
    // not. With fewer than 10 differing pixels, the failure case above, this is false as well.
    return forExpected > 3 * forAlike && forExpected >= 10;
}

bool readsLike(const QImage& shot, const QImage& form, const QRect& rect)
{
    if (rect.isEmpty())
        return false;
    // Small tiles keep a local change from being averaged away: 40 pixels off by 255 come to about
    // 40 in a full tile of 256 pixels, but to 2.6 over a region of 200 by 20. Tiles at the right
    // and bottom edges are cut to the region.
    constexpr int kTile = 16;
    for (int y = rect.top(); y <= rect.bottom(); y += kTile)
        for (int x = rect.left(); x <= rect.right(); x += kTile)
            if (!looksLike(shot, form, QRect(x, y, kTile, kTile).intersected(rect)))
                return false;
    return true;
}

bool answerDialog(Program& program, const QString& title, const std::function<std::unique_ptr<QWidget>()>& make,
                  const char* button, int timeoutMs)
{
    if (!program.waitForWindow(timeoutMs, title))
        return false;
    const unsigned long dialog = program.window(title);
    // `make` must build the dialog just as the program does, with the same texts and state, or the
    // button's rectangle will not fit the real window.
    const FormRects rects(make(), windowSize(dialog));
    if (rects[button].isEmpty())
        return false;
    clickAt(dialog, spot(rects[button], Spot::Centre));
    // Success means the dialog has gone, so a click that missed is reported as false.
    return program.waitForNoWindow(5000, title);
}

bool answerMessageBox(Program& program, const QString& title, int timeoutMs, Spot where)
{
    if (!program.waitForWindow(timeoutMs, title))
        return false;
    const unsigned long box = program.window(title);
    // Made with no text and as Information whatever the real box is: only the place of pbOk is
    // used, and it must depend on the window's size alone for the click to land.
    const FormRects rects(std::make_unique<MessageFBox>(QString(), nullptr, MessageFBox::Information), windowSize(box));
    clickAt(box, spot(rects["pbOk"], where));
    return program.waitForNoWindow(5000, title);
}

} // namespace desk
