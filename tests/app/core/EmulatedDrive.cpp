/*
 * Brings an emulated drive to a known state for tests. Setup goes through the Device:
 * administrator sign-in, initialization with one user account, then sign-out, with a refusal
 * thrown as std::runtime_error. The master-key image takes another path and is written straight to
 * the chip.
 */
#include "EmulatedDrive.h"

#include <stdexcept>

#include "core/app_settings.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/MasterKeysStore.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"

namespace apptest {

const Bytes EmulatedDrive::kUserPassword = {'U', 's', 'e', 'r', 'P', 'a', 's', 's', '2', '0', '2', '4'};

bool EmulatedDrive::signInAdmin()
{
    Bytes password = AppSettings::defaultAdminPassword().toVector();
    return device->signIn(0, password);
}

void EmulatedDrive::initializeWithUser()
{
    if (!signInAdmin())
        throw std::runtime_error("administrator sign-in refused");
    AdminTemplate t;
    t.digits = 1;
    t.min_pwd_len = 6;
    t.number_of_uspwd_attempts_in_one_session = 5;
    t.number_of_uspwd_attempts = 10;
    t.mscd_radio_btn = 1;
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Ivan Ivanov");
    if (!device->initDevice(t, info, kUserPassword))
        throw std::runtime_error("initialization failed");
    // Ends the administrator's session, so a test signs in as whom it needs.
    device->signOut();
}

void EmulatedDrive::storeMasterKeys(const std::vector<std::pair<Bytes, uint32_t>>& keys)
{
    MasterKeysStoreData image{};
    image.dataExist = 1;
    // Keys beyond kSlots are dropped without an error.
    for (std::size_t i = 0; i < keys.size() && i < MasterKeysStore::kSlots; ++i) {
        std::copy(keys[i].first.begin(), keys[i].first.end(), image.keys[i].key);
        image.keys[i].creationTime = keys[i].second;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(&image);
    const Bytes bytes(p, p + sizeof(image));
    // Straight to the chip, without the library's stamping of new keys.
    auto chip = m_chip;
    SecureChannel channel;
    // This transport calls the chip itself, so these commands meet no script or pulled-out state
    // and are not added to codes().
    StolvexApplet applet(std::make_unique<CallbackTransport>([chip](const Bytes& c) { return chip->transmit(c); }),
                         channel);
    chip->setPermissive(true);
    applet.select();
    constexpr uint16_t kMasterKeysOffset = 621;
    // Pieces of at most 120 bytes: an image of 300 would go as 120, 120 and 60, at offsets 621,
    // 741 and 861.
    for (std::size_t done = 0; done < bytes.size(); done += 120) {
        const std::size_t n = std::min<std::size_t>(120, bytes.size() - done);
        applet.writeInternalDevice(static_cast<uint16_t>(kMasterKeysOffset + done),
                                   Bytes(bytes.begin() + done, bytes.begin() + done + n));
    }
    chip->setPermissive(false);
}

} // namespace apptest
