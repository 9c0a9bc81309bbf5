// The single commands and reads of device_operations.h: each is one call to
// the device, kept here so that windows never hold the Device facade.
#include "core/device_operations.h"

#include <QCoreApplication>

#include <exception>

#include "core/device_operations_steps.h"
#include "stolvex/Device.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/Wipe.h"

namespace DeviceOperations {

QString tr(const char* text)
{
    return QCoreApplication::translate("DeviceOperations", text);
}

bool isAppletRefusal(const std::exception& e)
{
    return dynamic_cast<const StolvexAppletException*>(&e) != nullptr;
}

void clearMemoryCard(const std::shared_ptr<Device>& device, uint8_t lun, bool newKey)
{
    device->clearMemoryCard(lun, newKey);
}

uint32_t lunSectorCount(const std::shared_ptr<Device>& device, uint8_t lun)
{
    return device->getDiskSectorCount(lun);
}

std::string serialNumber(const std::shared_ptr<Device>& device)
{
    return device->getSerialNumber();
}

void requireAttached(const std::shared_ptr<Device>& device)
{
    device->requireAttached();
}

bool driveLeft(const std::shared_ptr<Device>& device)
{
    // The door's own question, so that the answer is the door's.
    try {
        device->requireAttached();
    } catch (const DeviceRetired&) {
        return true;
    }
    return false;
}

bool driveLeft(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DeviceRetired&) {
        return true;
    } catch (...) {
        return false;
    }
}

AccountParameters accountParameters(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    return device->getAccountInfoById(accountId);
}

AdminTemplate adminTemplate(const std::shared_ptr<Device>& device)
{
    return device->getAdminTemplate();
}

AdditionalInitInformation additionalInitInformation(const std::shared_ptr<Device>& device)
{
    return device->getAdditionalInitInformation();
}

JournalParameters journalParameters(const std::shared_ptr<Device>& device)
{
    return device->getJournalParameters();
}

bool runGeneratorSelfTest(const std::shared_ptr<Device>& device)
{
    return device->runRegularPDSChControlTest();
}

void resetToFactorySettings(const std::shared_ptr<Device>& device, std::vector<uint8_t>& password)
{
    stolvex::WipeGuard wipePassword(password);
    device->resetToFactorySettings(password);
}

void changeFactoryResetPassword(const std::shared_ptr<Device>& device, std::vector<uint8_t>& currentPassword,
                                std::vector<uint8_t>& newPassword)
{
    stolvex::WipeGuard wipeCurrent(currentPassword);
    stolvex::WipeGuard wipeNew(newPassword);
    device->changeFactoryResetPassword(currentPassword, newPassword);
}

std::vector<uint8_t> readEventLog(const std::shared_ptr<Device>& device)
{
    return device->readEventLog();
}

void clearEventLog(const std::shared_ptr<Device>& device)
{
    device->clearEventLog();
}

void writeAdminTemplate(const std::shared_ptr<Device>& device, AdminTemplate& tmpl)
{
    device->writeAdminTemplate(tmpl);
}

} // namespace DeviceOperations
