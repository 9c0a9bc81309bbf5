#pragma once
// The initialization wizard as an administrator walks it: the general
// information typed, the five settings pages passed with their defaults.

#include <QSize>
#include <QWidget>
#include <QString>

#include <functional>
#include <memory>

#include "Desk.h"
#include "ProgramFixture.h"

// The wizard's title, and the password its walks give the new user.
extern const QString kWizardTitle;
extern const QString kNewUserPassword;

// The wizard laid out offscreen at its window's size, on one page.
std::unique_ptr<desk::FormRects> wizardPage(QSize size, int index);

// From the first page to the user-password page: types the full name and
// the account number, then clicks each settings page's forward button once
// the page shows. The password page's rectangles; null (with a test
// failure) when a page did not show.
std::unique_ptr<desk::FormRects> walkWizardToPasswordPage(unsigned long wizard, const QString& fullName,
                                                          const QString& account, const QString& shotPrefix);

// The wizard opened from the administration page (WIZARD its window) and
// walked to the user-password page, the new user's password typed in both
// fields; the page's rectangles, null when a page did not show.
std::unique_ptr<desk::FormRects> openWizardToPasswords(desk::Program& program, unsigned long& wizard,
                                                       const QString& account, const QString& shotPrefix);

// The wizard walked from the administration page to its initialize button,
// pressed after beforeTheButton ran; false when a page did not show.
bool initializeThroughTheWizard(desk::Program& program, const std::function<void()>& beforeTheButton);

// The offer to save the wizard's settings as the template, made offscreen to
// find its buttons.
std::unique_ptr<QWidget> templateOffer();
