// The regulatory control of the drive's generator from the running program:
// the administrator signs in by typing and clicks the control; a generator
// whose output is fixed (the emulator's `random fixed`) gets the warning, a
// random one the success box.
#include <gtest/gtest.h>

#include <memory>

#include "Desk.h"
#include "ProgramFixture.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"

using namespace desk;

namespace {

const QString kGetRandom = QStringLiteral("command GET RANDOM");

// The one-button box of the control's result, as the program builds it.
std::unique_ptr<QWidget> resultBox(const char* title, const char* header, MessageDialog::ICO icon)
{
    return std::make_unique<MessageDialog>(
        QString::fromUtf8(title), QString::fromUtf8(header), QString(), icon,
        std::vector<MessageDialogButton*>{MessageDialogButton::confirming(QString::fromUtf8("\u041E\u041A"))});
}

// The box titled TITLE shows HEADER as the offscreen box draws it; its OK
// is then clicked.
::testing::AssertionResult seeAndAnswer(Program& program, const char* title, const char* header,
                                        MessageDialog::ICO icon, const char* shotName)
{
    const QString name = QStringLiteral("^%1$").arg(QString::fromUtf8(title));
    if (!program.waitForWindow(60000, name))
        return ::testing::AssertionFailure() << "no box titled " << title << "\n" << program.out().toStdString();
    const unsigned long box = program.window(name);
    const FormRects rects(resultBox(title, header, icon), windowSize(box));
    // Mapped before it is drawn: shots are taken until it reads so.
    if (!waitFor(
            [&] {
                return looksLike(screenshot(box, QString::fromLatin1(shotName)), rects.image(), rects["message_label"]);
            },
            5000))
        return ::testing::AssertionFailure() << "the box titled " << title << " does not read \"" << header << "\"";
    clickAt(box, spot(rects["text:\u041E\u041A"], Spot::Centre));
    if (!program.waitForNoWindow(5000, name))
        return ::testing::AssertionFailure() << "the box titled " << title << " stayed";
    return ::testing::AssertionSuccess();
}

class ProgramRandom : public ProgramFixture {};

TEST_F(ProgramRandom, AFixedGeneratorFailsTheRegulatoryControl)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(openAdministrationPage(program));

    ASSERT_TRUE(m_drive->control("random fixed"));
    const int before = program.eventCount(kGetRandom);
    clickWidget(main, kAdminPage, "regulatory_ctrl_of_pdsch");
    // Both samples are taken: nine commands for the small one, 427 for the
    // large one.
    ASSERT_TRUE(program.waitForEvent(kGetRandom, 120000, before + 9 + 427)) << program.eventCount(kGetRandom) - before;
    EXPECT_TRUE(seeAndAnswer(program, "Attention", "The PDSCH's regulatory control\nhas failed!",
                             MessageDialog::Warning, "regulatory-control-failed"));

    // The same drive with its generator random again passes.
    ASSERT_TRUE(m_drive->control("random normal"));
    clickWidget(main, kAdminPage, "regulatory_ctrl_of_pdsch");
    EXPECT_TRUE(seeAndAnswer(program, "Success", "The regular control of the PDSCH\nwas completed successfully",
                             MessageDialog::Success, "regulatory-control-passed"));
    ASSERT_TRUE(program.end());
}

} // namespace
