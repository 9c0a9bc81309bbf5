#include "apptestsupport/EmulatedDrive.h"

#include <ctime>
#include <stdexcept>

#include "apptestsupport/SampleSettings.h"
#include "core/app_settings.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/MasterKeysStore.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace apptest {

const Bytes EmulatedDrive::kUserPassword = {'U', 's', 'e', 'r', 'P', 'a', 's', 's', '2', '0', '2', '4'};

EmulatedDrive::EmulatedDrive(const std::string& serial, const std::string& name, chipemu::ChipConfig config)
    : m_chip(std::make_shared<chipemu::Chip>(withSerial(std::move(config), serial))), m_state(std::make_shared<State>())
{
    device = makeDevice(name);
}

std::shared_ptr<Device> EmulatedDrive::makeDevice(const std::string& name) const
{
    // The transport holds the chip and the state, not the drive, so that a
    // worker still holding the device never reaches a destroyed drive.
    auto chip = m_chip;
    auto state = m_state;
    return std::make_shared<Device>(BaseApplet::CCID, name, m_chip->config().serial,
                                    CallbackTransport::factory([chip, state](const Bytes& command) -> Bytes {
                                        Script script;
                                        {
                                            std::lock_guard<std::mutex> lock(state->mutex);
                                            if (state->gone)
                                                return {};
                                            script = state->script;
                                            if (mainCode(command) >= 0) {
                                                state->codes.push_back(mainCode(command));
                                                state->commands.push_back(command);
                                            }
                                        }
                                        if (script)
                                            if (auto answer = script(command))
                                                return *answer;
                                        return chip->transmit(command);
                                    }));
}

EmulatedDrive::~EmulatedDrive()
{
    if (m_inserted)
        remove();
}

void EmulatedDrive::insert()
{
    // A drive that comes back is a new Device, as the monitor's arrival
    // makes it; the one that left stays retired.
    if (m_wasInserted)
        device = makeDevice(device->name);
    DeviceControllerNoDubles::instance()->attachDevice(device, m_chip->config().serial);
    m_wasInserted = true;
    m_inserted = true;
}

void EmulatedDrive::remove()
{
    auto* controller = DeviceControllerNoDubles::instance();
    // The serial the chip was made with: asking the device would wait for
    // an operation still running on it.
    if (controller->getDeviceBySerialNumber(m_chip->config().serial) == device)
        controller->detachDevice(device->name);
    m_inserted = false;
}

bool EmulatedDrive::signInAdmin()
{
    Bytes password = AppSettings::defaultAdminPassword().toVector();
    return device->signIn(0, password);
}

void EmulatedDrive::initializeWithUser()
{
    if (!signInAdmin())
        throw std::runtime_error("administrator sign-in refused");
    // Stamped as the program's builder stamps it: a record without its time
    // is one an initialization did not finish.
    AdditionalInitInformation info = sampleInitInformation();
    info._number_of_user = 1;
    info._unix_time_of_device_initialized = static_cast<uint32_t>(std::time(nullptr));
    if (!device->initDevice(sampleTemplate(), info, kUserPassword))
        throw std::runtime_error("initialization failed");
    device->signOut();
}

void EmulatedDrive::storeMasterKeys(const std::vector<std::pair<Bytes, uint32_t>>& keys)
{
    MasterKeysStoreData image{};
    image.dataExist = 1;
    for (std::size_t i = 0; i < keys.size() && i < MasterKeysStore::kSlots; ++i) {
        std::copy(keys[i].first.begin(), keys[i].first.end(), image.keys[i].key);
        image.keys[i].creationTime = keys[i].second;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(&image);
    // Straight to the chip, without the library's stamping of new keys.
    constexpr uint16_t kMasterKeysOffset = 621;
    writeChipStorage(*m_chip, kMasterKeysOffset, Bytes(p, p + sizeof(image)));
}

void writeChipStorage(chipemu::Chip& chip, uint16_t offset, const Bytes& bytes)
{
    SecureChannel channel;
    StolvexApplet applet(std::make_unique<CallbackTransport>([&chip](const Bytes& c) { return chip.transmit(c); }),
                         channel);
    chip.setPermissive(true);
    applet.select();
    // In pieces that fit one command.
    for (std::size_t done = 0; done < bytes.size(); done += 120) {
        const std::size_t n = std::min<std::size_t>(120, bytes.size() - done);
        applet.writeInternalDevice(
            static_cast<uint16_t>(offset + done),
            Bytes(bytes.begin() + static_cast<long>(done), bytes.begin() + static_cast<long>(done + n)));
    }
    chip.setPermissive(false);
}

EmulatedDrive::Script failNth(int op, uint16_t sw, int n)
{
    auto seen = std::make_shared<int>(0);
    return [op, sw, n, seen](const Bytes& command) -> std::optional<Bytes> {
        if (mainCode(command) != op)
            return std::nullopt;
        if ((*seen)++ != n)
            return std::nullopt;
        return statusWord(sw);
    };
}

} // namespace apptest
