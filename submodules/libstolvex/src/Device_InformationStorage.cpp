// Device information storage: admin template, additional initialization
// information and master keys, each at a fixed place of the chip's storage.

#include <algorithm>
#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "stolvex/Device.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/Logger.h"

namespace {

constexpr uint16_t kAdminTemplateOffset = 33;
constexpr uint16_t kAdditionalInfoOffset = 53;
constexpr uint16_t kMasterKeysOffset = 621;
constexpr std::size_t kStoragePiece = 240;
constexpr unsigned kStorageUnavailable = 0x6581;

static_assert(kAdminTemplateOffset + AdminTemplate::kSize == kAdditionalInfoOffset, "areas lie back to back");
static_assert(kAdditionalInfoOffset + AdditionalInitInformation::kSize == kMasterKeysOffset, "areas lie back to back");

} // namespace

Device::Bytes Device::readStorage(uint16_t offset, std::size_t length)
{
    // The image may hold the master keys: it never grows past its
    // reservation (an over-long answer is refused) and is wiped on failure.
    Bytes image;
    image.reserve(length);
    try {
        std::size_t done = 0;
        while (done < length) {
            const std::size_t piece = std::min(kStoragePiece, length - done);
            Bytes answer = applet->getInternalDevice(static_cast<uint16_t>(offset + done), static_cast<uint8_t>(piece));
            stolvex::WipeGuard wipe(answer);
            if (answer.size() > piece)
                throw std::runtime_error("Device information storage: the answer is longer than asked");
            image.insert(image.end(), answer.begin(), answer.end());
            done += piece;
        }
    } catch (...) {
        stolvex::secureWipe(image);
        throw;
    }
    return image;
}

void Device::writeStorage(uint16_t offset, std::size_t areaLength, const Bytes& image)
{
    if (image.size() > areaLength)
        throw std::runtime_error("Serialized data size exceeds allocated sector size!");
    std::size_t done = 0;
    while (done < image.size()) {
        const std::size_t piece = std::min(kStoragePiece, image.size() - done);
        Bytes chunk(image.begin() + done, image.begin() + done + piece);
        stolvex::WipeGuard wipe(chunk);
        applet->writeInternalDevice(static_cast<uint16_t>(offset + done), chunk);
        done += piece;
    }
}

AdminTemplate Device::a_getAdminTemplate()
{
    AdminTemplate tmpl;
    try {
        tmpl.deserialize(readStorage(kAdminTemplateOffset, AdminTemplate::kSize));
    } catch (const StolvexAppletException& e) {
        if (e.code != kStorageUnavailable)
            throw;
        SX_LOG(SX_LOG_WARNING, "Error processed successfully");
        return AdminTemplate();
    } catch (const std::exception&) {
        SX_LOG(SX_LOG_ERROR, "Failed to get Admin template obj");
        throw;
    }
    return tmpl;
}

void Device::a_writeAdminTemplate(AdminTemplate& tmpl)
{
    tmpl._DataExist = 1;
    writeStorage(kAdminTemplateOffset, AdminTemplate::kSize, tmpl.serialize());
}

void Device::a_clearAdminTemplate()
{
    writeStorage(kAdminTemplateOffset, AdminTemplate::kSize, Bytes(AdminTemplate::kSize, 0));
}

AdditionalInitInformation Device::a_getAdditionalInitInformation()
{
    AdditionalInitInformation info;
    try {
        info.deserialize(readStorage(kAdditionalInfoOffset, AdditionalInitInformation::kSize));
    } catch (const StolvexAppletException& e) {
        if (e.code != kStorageUnavailable)
            throw;
        SX_LOG(SX_LOG_WARNING, "Error processed successfully");
        return AdditionalInitInformation();
    } catch (const std::exception&) {
        SX_LOG(SX_LOG_ERROR, "Failed to get Additional init information obj");
        throw;
    }
    return info;
}

void Device::a_writeAdditionalInitInformation(AdditionalInitInformation& info)
{
    info._DataExist = 1;
    writeStorage(kAdditionalInfoOffset, AdditionalInitInformation::kSize, info.serialize());
}

void Device::a_clearAdditionalInitInformation()
{
    writeStorage(kAdditionalInfoOffset, AdditionalInitInformation::kSize, Bytes(AdditionalInitInformation::kSize, 0));
}

MasterKeysStore Device::a_getMasterKeyStore(bool unavailableIsEmpty)
{
    MasterKeysStore store;
    try {
        Bytes image = readStorage(kMasterKeysOffset, MasterKeysStore::kSize);
        stolvex::WipeGuard wipe(image);
        store.deserialize(image);
    } catch (const StolvexAppletException& e) {
        if (e.code != kStorageUnavailable || !unavailableIsEmpty)
            throw;
        SX_LOG(SX_LOG_WARNING, "Error processed successfully");
        return MasterKeysStore();
    } catch (const std::exception&) {
        SX_LOG(SX_LOG_ERROR, "Failed to get MasterKeysStore information obj");
        throw;
    }
    return store;
}

void Device::a_writeMasterKeyStore(const MasterKeysStore& store)
{
    Bytes image = store.serialize();
    stolvex::WipeGuard wipe(image);
    writeStorage(kMasterKeysOffset, MasterKeysStore::kSize, image);
}

AdminTemplate Device::getAdminTemplate()
{
    OperationScope scope(*this);
    return a_getAdminTemplate();
}

void Device::writeAdminTemplate(AdminTemplate& tmpl)
{
    OperationScope scope(*this);
    a_writeAdminTemplate(tmpl);
    const AdminTemplate stored = a_getAdminTemplate();
    if (compareAdminTemplateData(tmpl.image(), stored.image())) {
        SX_LOG(SX_LOG_INFO, "All test passed!");
        return;
    }
    SX_LOG(SX_LOG_ERROR, "Tests isn't passed!");
    SX_LOG(SX_LOG_ERROR, "Starting revert save template operation!");
    SX_LOG(SX_LOG_ERROR, "Clear admin template section!");
    a_clearAdminTemplate();
    SX_LOG(SX_LOG_ERROR, "Revert of save template operation is executed successfull!");
    // The caller must not take a cleared template for a saved one.
    throw std::runtime_error("The template read back from the device differs from the one written; it was not saved");
}

AdditionalInitInformation Device::getAdditionalInitInformation()
{
    OperationScope scope(*this);
    return a_getAdditionalInitInformation();
}

std::vector<MasterKey> Device::getMasterKeys()
{
    OperationScope scope(*this);
    return a_getMasterKeyStore(true).getKeys();
}

void Device::addMasterKey(const Bytes& key)
{
    OperationScope scope(*this);
    // An unreadable store must not be taken for an empty one: writing it back
    // would overwrite the keys it holds.
    MasterKeysStore store = a_getMasterKeyStore(false);
    MasterKey mk;
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), sizeof(mk.key)), mk.key);
    uint32_t now = 0;
    DeviceUtils::sx_getUnixTimeBytesUTC(now);
    mk.creationTime = now;
    store.addKey(mk);
    a_writeMasterKeyStore(store);
}
