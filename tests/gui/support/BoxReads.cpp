/*
 * Finds a program's message box by its exact title, optionally checks the text it shows, and
 * closes it with OK. A box of the same type is built in the test to supply the expected title,
 * picture and button position. Both public entry points share one routine, which waits for the
 * window, compares, clicks and waits for it to go.
 */
#include "BoxReads.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace desk {

unsigned long windowTitled(const Program& program, const QString& title)
{
    // The pattern "." matches any non-empty name; the title is compared literally below, so its
    // punctuation is never read as a regular expression.
    const QStringList ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(program.pid()), QStringLiteral("--name"), QStringLiteral(".")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searched from the end: of several windows with the same title, the last one listed wins.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id)
        if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), *id}) == title)
            return id->toULong();
    return 0;
}

bool waitForWindowTitled(const Program& program, const QString& title, int timeoutMs)
{
    return waitFor([&] { return windowTitled(program, title) != 0; }, timeoutMs);
}

bool waitForNoWindowTitled(const Program& program, const QString& title, int timeoutMs)
{
    return waitFor([&] { return windowTitled(program, title) == 0; }, timeoutMs);
}

namespace {

// The box of TYPE answered; with TEXT, first seen to read it.
::testing::AssertionResult answered(Program& program, const std::optional<QString>& text, MessageFBox::Type type,
                                    const QString& shotName, int timeoutMs)
{
    // The title must be taken before this box is moved into the FormRects below.
    auto expected = std::make_unique<MessageFBox>(text.value_or(QString()), nullptr, type);
    const QString title = expected->windowTitle();
    if (!waitForWindowTitled(program, title, timeoutMs))
        return ::testing::AssertionFailure() << "no box titled \"" << title.toStdString() << "\"\n"
                                             << program.out().right(3000).toStdString();
    const unsigned long box = windowTitled(program, title);
    const FormRects rects(std::move(expected), windowSize(box));
    // Without a text this is true at once and no screenshot is taken.
    const bool reads =
        !text || waitFor([&] { return readsLike(screenshot(box, shotName), rects.image(), rects["labelText"]); }, 5000);
    // OK is clicked even after a misread, so the box does not stay open; the misread is reported
    // afterwards.
    clickAt(box, spot(rects["pbOk"], Spot::Centre));
    if (!waitForNoWindowTitled(program, title, 5000))
        return ::testing::AssertionFailure() << "the box stayed";
    if (!reads)
        return ::testing::AssertionFailure() << "the box does not read \"" << text->toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult messageBoxReads(Program& program, const QString& text, MessageFBox::Type type,
                                           const QString& shotName, int timeoutMs)
{
    return answered(program, text, type, shotName, timeoutMs);
}

::testing::AssertionResult answerBox(Program& program, MessageFBox::Type type, int timeoutMs)
{
    return answered(program, std::nullopt, type, QString(), timeoutMs);
}

} // namespace desk
