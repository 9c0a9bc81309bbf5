/*
 * Walks the running wizard with real clicks and typing, aimed by offscreen copies of its pages.
 * `wizardPage` lays out one page at the window's size, `walkWizardToPasswordPage` goes from page 0
 * to page 6 with it, and `openWizardToPasswords` adds the opening before and the password after.
 * `initializeThroughTheWizard` runs the whole path and presses the last button. A null result at
 * one step ends the steps that build on it.
 */
#include "WizardWalk.h"

#include <gtest/gtest.h>

#include <QStackedWidget>

#include "init/init_stick_dialog.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"

using namespace desk;

const QString kWizardTitle = QStringLiteral("^Device Initialization$");
const QString kNewUserPassword = QStringLiteral("NewUser#2026");

std::unique_ptr<FormRects> wizardPage(QSize size, int index)
{
    // The copy is the program's own dialog class at the real window's size, so rectangles found in
    // it can be used as click positions in the window.
    return std::make_unique<FormRects>(std::make_unique<InitStickDialog>(), size, [index](QWidget& w) {
        w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(index);
    });
}

std::unique_ptr<FormRects> walkWizardToPasswordPage(unsigned long wizard, const QString& fullName,
                                                    const QString& account, const QString& shotPrefix)
{
    const QSize size = windowSize(wizard);
    {
        const auto general = wizardPage(size, 0);
        clickAt(wizard, spot((*general)["full_name_lE"], Spot::Centre));
        type(fullName);
        clickAt(wizard, spot((*general)["account_number_of_skzi_lE"], Spot::Centre));
        type(account);
        clickAt(wizard, spot((*general)["next_btn"], Spot::Centre));
    }
    // Entry `index - 1` is the forward button of page `index`: page 1 has next_btn_2, page 5 has
    // next_btn_6. Page 0's next_btn has been clicked by then.
    const char* const nextButtons[] = {"next_btn_2", "next_btn_3", "next_btn_4", "next_btn_5", "next_btn_6"};
    for (int index = 1; index <= 5; ++index) {
        const auto rects = wizardPage(size, index);
        // The settings pages' forward buttons sit at one place and read
        // alike: the page is told from the one before it by the whole page.
        // Each look is a screenshot, which on a loaded machine takes seconds,
        // as waitForPage's are.
        const auto before = wizardPage(size, index - 1);
        const char* next = nextButtons[index - 1];
        if (!waitFor(
                [&] {
                    const QImage shot = screenshot(wizard, shotPrefix + QString::number(index));
                    // Both tests are needed: the first tells page 3, say, from page 2, and the
                    // second waits until the button about to be clicked is drawn.
                    return showsRather(shot, rects->image(), before->image(), (*rects)["stackedWidget"]) &&
                           looksLike(shot, rects->image(), (*rects)[next]);
                },
                15000)) {
            ADD_FAILURE() << "wizard page " << index << " did not show";
            return nullptr;
        }
        // Near the top edge on every other page: the whole button takes the click.
        clickAt(wizard, spot((*rects)[next], index % 2 ? Spot::Centre : Spot::NearTop));
    }
    return wizardPage(size, 6);
}

std::unique_ptr<FormRects> openWizardToPasswords(Program& program, unsigned long& wizard, const QString& account,
                                                 const QString& shotPrefix)
{
    clickWidget(program.window(), kAdminPage, "init_dev_btn");
    if (!program.waitForWindow(5000, kWizardTitle))
        return nullptr;
    // Set only once the window has come; when it doesn't open, the caller's value stays as it was.
    wizard = program.window(kWizardTitle);
    auto password = walkWizardToPasswordPage(wizard, QStringLiteral("Demo User"), account, shotPrefix);
    if (!password)
        return nullptr;
    clickAt(wizard, spot((*password)["password_lE"], Spot::Centre));
    type(kNewUserPassword);
    clickAt(wizard, spot((*password)["approve_password_lE"], Spot::Centre));
    type(kNewUserPassword);
    return password;
}

std::unique_ptr<QWidget> templateOffer()
{
    // The texts, line breaks and buttons shape the layout, so they have to match the box the
    // program shows, or the button positions found in this copy would be off.
    return std::make_unique<MessageDialog>(
        QStringLiteral("Confirmation"), QStringLiteral("Save the selected policies\n to a template?"),
        QStringLiteral("The current settings — access control,\npassword policy, and logging — will be\nsaved to the "
                       "template and used during\nbulk initialization.\nThis template can be edited in the\nmedia "
                       "management window."),
        MessageDialog::Question,
        std::vector<MessageDialogButton*>{MessageDialogButton::confirming(QStringLiteral("OK")),
                                          MessageDialogButton::cancelling(QStringLiteral("Cancel"))});
}

bool initializeThroughTheWizard(Program& program, const std::function<void()>& beforeTheButton)
{
    unsigned long wizard = 0;
    const auto password =
        openWizardToPasswords(program, wizard, QStringLiteral("SKZI-0001"), QStringLiteral("quit-wizard-page-"));
    if (!password)
        return false;
    // Runs with both passwords already typed, so what it changes, such as a drive's answering
    // delay, affects the initialization and not the walk. It must hold a callable, since an empty
    // std::function throws when called.
    beforeTheButton();
    clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
    // True means that the button was clicked; the initialization's outcome is for the caller to
    // wait for.
    return true;
}
