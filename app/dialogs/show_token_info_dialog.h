#pragma once
// What the system knows about the primary device and its user account, in a
// two-column read-only table, gathered once when the dialog is built: the
// device commands run off the GUI thread while the dialog is busy, and the
// table is filled when they have answered.

#include <optional>
#include <string>

#include <QString>

#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/DeviceInformation.h"
#include "ui/framework/BaseDialog.h"

class BasicDelegate;
class QShortcut;
class QStandardItemModel;
class Ui_ShowTokenInfoDialog;

// The texts of the seventeen rows, in row order.
struct TokenItem {
    static constexpr int kRows = 17;

    QString serialNumber = QStringLiteral("\u2013");
    QString initialized = QStringLiteral("\u2013");
    QString partitionLockState = QStringLiteral("\u2013");
    QString partitionConnection = QStringLiteral("\u2013");
    QString partitionSize = QStringLiteral("\u2013");
    QString softwareVersion = QStringLiteral("1.0.0.30");
    QString fullName = QStringLiteral("\u2013");
    QString accountNumberSkzi = QStringLiteral("\u2013");
    QString initializationDate = QStringLiteral("\u2013");
    QString daysTillReinitialization = QStringLiteral("\u2013");
    QString accessControl;
    QString inactivity = QStringLiteral("\u2013");
    QString passwordComplexity;
    QString attemptsInSession = QStringLiteral("\u2013");
    QString passwordExpiration = QStringLiteral("\u2013");
    QString attempts = QStringLiteral("-");
    QString previousPasswords = QStringLiteral("-");

    void add(const DeviceInformation& info);
    void add(const AccountParameters& account);
    // now: the current Unix time (UTC seconds).
    void add(const AdditionalInitInformation& info, int64_t now);

    // Row texts and their untranslated labels, in table order.
    QString text(int row) const;
    static const char* label(int row);
};

class ShowTokenInfoDialog : public BaseDialog {
    Q_OBJECT
public:
    enum Mode : int { PrimaryDevice = 0 };

    ShowTokenInfoDialog(QWidget* parent = nullptr, Mode mode = PrimaryDevice);
    ~ShowTokenInfoDialog() override;

    void append(const TokenItem& item);
    void resetTable();

    // What the device answered while the dialog was built.
    struct DeviceAnswers {
        std::string serialNumber;
        std::optional<AccountParameters> user;
        AdditionalInitInformation additional;
    };

private Q_SLOTS:
    void checkScrollBarVisible();
    void on_OK_btn_clicked();
    void onProcessingError(const QString& errorMessage);

private:
    void fill(const DeviceAnswers& answers, const std::optional<DeviceInformation>& info);

    Ui_ShowTokenInfoDialog* ui;
    Mode m_mode;
    BasicDelegate* m_delegate;
    QStandardItemModel* m_model = nullptr;
    QShortcut* m_returnShortcut;
    QShortcut* m_enterShortcut;
    TokenItem m_item;
};
