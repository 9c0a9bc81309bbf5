/*
 * Takes passwords out of fields, hands out the drive and fits the size for the device dialogs.
 * Password text leaves a field as UTF-8 bytes or a SecureBuffer, and the working copies are
 * overwritten on the way. A DialogDrive fixes one device at the opening; bind() gives the dialog
 * its shared loss flag, and orCloseIfNone() or atTheDoor() hands the device out before a command.
 * startWorker() routes a drive's departure back to the dialog that started the work.
 */
#include "dialogs/dialog_helpers.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

#include "ui/framework/app_log.h"
#include "ui/messages/device_error_text.h"
#include "core/device_operations.h"
#include "core/device_worker.h"
#include "core/text_fields_validator.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "core/global_state.h"
#include "ui/messages/MessageFBox.h"
#include "ui/widgets/InputHelpers.h"
#include "ui/messages/TextTables.h"

namespace dialogs {

std::vector<uint8_t> passwordBytes(const QLineEdit* field)
{
    QString text = field->text();
    QByteArray utf8 = text.toUtf8();
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    zkr_rng_clear_wrapper(utf8);
    zkr_rng_clear_wrapper(text);
    return bytes;
}

SecureBuffer passwordSecret(const QLineEdit* field)
{
    std::vector<uint8_t> bytes = passwordBytes(field);
    SecureBuffer secret(bytes);
    stolvex::secureWipe(bytes);
    return secret;
}

void setUpPasswordField(QToolButton* eye, QLineEdit* field)
{
    eye->setCheckable(true);
    QObject::connect(eye, &QToolButton::toggled, field, [field](bool hide) { togglePasswordVisibility(field, hide); });
    attachCP1251Filter(field);
}

void clearField(QLineEdit* field)
{
    // QString shares its buffer, so the text is taken before the field is emptied; taken
    // afterwards it would be the empty text and nothing would be overwritten.
    QString held = field->text();
    field->clear();
    wipe(held);
}

void wipe(QString& text)
{
    zkr_rng_clear_wrapper(text);
    text.clear();
}

void wipe(std::vector<uint8_t>& bytes)
{
    // An empty vector may have a null data pointer, so it is not handed on. The overwrite comes
    // before clear(), which sets the size to 0 and would leave no range to overwrite.
    if (!bytes.empty())
        zkr_rng_clear(bytes.data(), bytes.size());
    bytes.clear();
}

TypedPasswords::TypedPasswords(const QLineEdit* currentField, const QLineEdit* freshField,
                               const QLineEdit* confirmationField)
    : current(currentField->text()), fresh(freshField->text()), confirmation(confirmationField->text())
{
}

TypedPasswords::~TypedPasswords()
{
    wipe(current);
    wipe(fresh);
    wipe(confirmation);
}

std::shared_ptr<Device> primaryDevice()
{
    return app_global_state::instance()->primaryDevice();
}

void showNoDevice(QWidget* parent)
{
    MessageFBox::tell(QCoreApplication::translate("dialogs", "The device is not connected"), parent,
                      MessageFBox::Error);
}

std::shared_ptr<Device> primaryDeviceOrTell(QWidget* parent)
{
    std::shared_ptr<Device> device = primaryDevice();
    if (!device)
        showNoDevice(parent);
    return device;
}

DialogDrive::DialogDrive(Advice advice) : DialogDrive(primaryDevice(), advice) {}

DialogDrive::DialogDrive(std::shared_ptr<Device> device, Advice advice)
    : m_device(std::move(device)), m_advice(advice), m_told(std::make_shared<bool>(false))
{
}

void DialogDrive::bind(BaseDialog* dialog) const
{
    dialog->shareDriveLoss(m_told, m_advice);
    // A dialog opened without a window under it still names its drive when
    // it waits for it.
    if (m_device)
        dialog->deviceWork().setDrive(QString::fromStdString(DeviceOperations::serialNumber(m_device)));
}

std::shared_ptr<Device> DialogDrive::orCloseIfNone(BaseDialog* dialog) const
{
    // The empty device is still returned after the dialog was closed, so the caller has to test
    // the result and stop.
    if (!m_device) {
        showNoDevice(dialog);
        dialog->done(QDialog::Rejected);
    }
    return m_device;
}

std::shared_ptr<Device> DialogDrive::atTheDoor(BaseDialog* dialog) const
{
    std::shared_ptr<Device> device = orCloseIfNone(dialog);
    if (device)
        DeviceOperations::requireAttached(device);
    return device;
}

void startWorker(DeviceWorker* worker, BaseDialog* dialog, std::function<void()> settle)
{
    worker->reportDriveLoss();
    // Connected before the start, so that a loss at the first command is not missed. SETTLE is
    // called untested: an empty std::function would throw std::bad_function_call.
    QObject::connect(worker, &DeviceWorker::driveLeft, dialog,
                     [dialog, settle = std::move(settle)](const QString& serial) {
                         settle();
                         dialog->driveGone(serial);
                     });
    worker->start(QThread::InheritPriority);
}

QString errorText(const std::exception& e)
{
    return DeviceErrors::userText(e);
}

bool checkNewPassword(const QString& password, const TextFieldsValidator& validator,
                      SXPasswordPolicies::SXPasswordPolicies4UI& policyText)
{
    const bool lengthOk = validator.minLenIsOk(password);
    std::vector<SXPasswordPolicies::policy> missing;
    for (const auto& count : validator.checkPolicies(password))
        if (count.second == 0)
            missing.push_back(count.first);
    // A password judged too short against a minimum of 8 passes 8 here, a long enough one passes
    // 0. Both setters run on every check, so the result of the previous check is replaced.
    policyText.setPwdLen(lengthOk ? 0 : validator.minLength());
    policyText.set(missing);
    return lengthOk && missing.empty();
}

void showPolicyViolation(QWidget* parent)
{
    MessageFBox::tell(AppletExceptionToUser::errorsInstance[PASSWORD_POLICY_VIOLATION], parent, MessageFBox::Warning);
}

void fixSizeToFit(QWidget* dialog, const QSize& designSize)
{
    // The style sheets' fonts are known only once the widgets are polished.
    dialog->ensurePolished();
    QLayout* layout = dialog->layout();
    auto squeezed = [dialog]() {
        const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
        for (const QWidget* w : widgets) {
            // findChildren() also returns widgets in windows of their own; those and the hidden
            // ones do not count. isVisibleTo() answers as if the dialog were shown, so the test
            // works before it is.
            if (w->window() != dialog || !w->isVisibleTo(dialog))
                continue;
            // A least height the form sets wins over the style's hint.
            int height = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
            if (w->hasHeightForWidth())
                height = qMax(height, w->heightForWidth(w->width()));
            // A maximum below the wanted height is accepted: with 30 wanted, a maximum of 20 and a
            // height of 20 the widget is not squeezed, since a taller dialog could not help it.
            if (w->height() < qMin(height, w->maximumHeight()))
                return true;
        }
        return false;
    };
    // The design's height where everything fits there, else the least
    // height at which nothing is squeezed.
    QSize size = designSize;
    // A wrapped text takes its lines' height only when the layout is held to
    // it; otherwise a spacer takes the growth and the text stays cut.
    if (layout) {
        // Widths are settled first, since the height of a wrapped text follows from its width.
        dialog->setFixedSize(designSize);
        layout->invalidate();
        layout->activate();
        const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            if (w->window() != dialog || !w->isVisibleTo(dialog) || !w->hasHeightForWidth())
                continue;
            const int lines = w->heightForWidth(w->width());
            if (lines > w->minimumHeight() && lines <= w->maximumHeight())
                w->setMinimumHeight(lines);
        }
    }
    // Never below what the layout's rows need together.
    const int least = layout ? std::max(designSize.height(), layout->totalMinimumSize().height()) : designSize.height();
    // With a design height of 300 and rows that need 320, the heights tried are 320, 322 and so on
    // up to 720. Without a layout the first one, the design height, stands.
    for (int grown = 0; grown <= 400; grown += 2) {
        size.setHeight(least + grown);
        dialog->setFixedSize(size);
        if (!layout)
            return;
        // A hidden dialog gets no resize event: lay it out at the new size.
        layout->invalidate();
        layout->activate();
        if (!squeezed())
            return;
    }
    // Even 400 extra pixels left a widget squeezed, so the growth is given up.
    dialog->setFixedSize(designSize);
}

bool showsAttemptsBeforeBlock(int attemptsBeforeBlock)
{
    // With 9 attempts left the number is shown, with 10 it is not.
    return attemptsBeforeBlock <= 9;
}

} // namespace dialogs
