#include "stolvex/TunnelFileTransport.h"

#include "stolvex/Logger.h"
#include "stolvex/PcscTransport.h"
#include "stolvex/ProcessQuit.h"
#include "stolvex/SecureBuffer.h"
#include "UnixFIOHelpers.h"
#include "fs_tunel_obj.h"

#include <sys/stat.h>

#include <cstring>

void sx_sleep(long long milliseconds);

const char* const SX_LIB_FILE_NAME1 = "readme.pdf";
const char* const SX_LIB_FILE_NAME2 = "stolvex.exe";
const char* const SX_LIB_FILE_NAME3 = "Windows/stolvex.exe";
const char* const SX_LIB_FILE_NAME4 = "Windows_x64/stolvex.exe";
const char* const SX_LIB_FILE_NAME5 = "Windows_x86/stolvex.exe";

namespace {

// The drive copies the request's CLA INS P1 P2 into its answer frame. A frame
// naming another command answers an earlier request whose answer came late;
// a frame with none (zeros) is from a drive that does not copy them.
bool answersRequest(const fs_tunel_obj& reply, const std::vector<uint8_t>& command)
{
    static const uint8_t none[4] = {0, 0, 0, 0};
    const uint8_t* echoed = reply.header().apduHeader;
    return std::memcmp(echoed, command.data(), 4) == 0 || std::memcmp(echoed, none, 4) == 0;
}

} // namespace

TunnelFileTransport::Settings TunnelFileTransport::probeSettings()
{
    Settings s;
    s.pollIntervalMs = 10;
    s.maxPolls = 100; // about a second
    s.attempts = 1;
    return s;
}

TunnelFileTransport::TunnelFileTransport(const std::string& mountPoint) : TunnelFileTransport(mountPoint, Settings()) {}

TunnelFileTransport::TunnelFileTransport(const std::string& mountPoint, const Settings& settings)
    : m_mountPoint(mountPoint), m_filePath(getAPDUFilePath(mountPoint)), m_settings(settings)
{
    if (m_filePath.empty())
        SX_LOG(SX_LOG_ERROR, "Can't create applet object");
}

std::string TunnelFileTransport::getAPDUFilePath(const std::string& mountPoint)
{
    const char* const names[] = {SX_LIB_FILE_NAME1, SX_LIB_FILE_NAME2, SX_LIB_FILE_NAME3, SX_LIB_FILE_NAME4,
                                 SX_LIB_FILE_NAME5};
    for (const char* name : names) {
        const std::string candidate = mountPoint + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0)
            return candidate;
    }
    return std::string();
}

bool TunnelFileTransport::exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    stolvex::refuseCommandWhenQuitting();
    if (command.size() < 4)
        return false;
    // The path is already UTF-8: open it as it is rather than through a wide
    // round trip that could only give the same bytes back.
    int fd = -1;
    if (m_filePath.empty() || !UnixFIOHelpers::CreateFileHandleInternal(fd, m_filePath))
        return false;
    // A linked folder on the way could lead off the drive's volume.
    if (!UnixFIOHelpers::OnFileSystemOf(fd, m_mountPoint)) {
        UnixFIOHelpers::CloseFileHandler(fd);
        SX_LOG(SX_LOG_ERROR, "The tunnel file %s is not on the drive's volume", m_filePath.c_str());
        return false;
    }

    // The frames hold the command and the answer in the clear: wipe them on every path.
    std::vector<uint8_t> frame = fs_tunel_obj(command, fs_tunel_obj::send).data();
    stolvex::WipeGuard frameWipe(frame);
    if (frame.size() > static_cast<size_t>(kSectorSize)) {
        UnixFIOHelpers::CloseFileHandler(fd);
        SX_LOG(SX_LOG_ERROR, "Command too large for sector");
        return false;
    }
    if (!UnixFIOHelpers::WriteToFile(fd, frame.data(), frame.size(), kSectorOffset, kSectorSize)) {
        UnixFIOHelpers::CloseFileHandler(fd);
        return false;
    }
    sx_sleep(m_settings.pollIntervalMs);

    std::vector<uint8_t> sector;
    stolvex::WipeGuard sectorWipe(sector);
    for (unsigned poll = 0; poll < m_settings.maxPolls; ++poll) {
        // The drive's answer is not waited for once the program quits.
        if (stolvex::commandsRefused()) {
            UnixFIOHelpers::CloseFileHandler(fd);
            throw stolvex::ProcessQuitting();
        }
        if (!UnixFIOHelpers::ReadFromFile(fd, sector, kSectorOffset, kSectorSize)) {
            UnixFIOHelpers::CloseFileHandler(fd);
            SX_LOG(SX_LOG_ERROR, "Error where reading data from file");
            return false;
        }
        if (fs_tunel_obj::isValid(sector)) {
            const fs_tunel_obj reply(sector.data(), sector.size());
            // Our own request read back (or any host-magic frame) is never the
            // answer, nor is a late answer to an earlier request.
            if (reply.frameType() == fs_tunel_obj::recive && !reply.isPending() && answersRequest(reply, command)) {
                answer = reply.payload();
                UnixFIOHelpers::CloseFileHandler(fd);
                return true;
            }
        } else {
            SX_LOG(SX_LOG_ERROR, "Invalid response signature %s", m_filePath.c_str());
        }
        sx_sleep(m_settings.pollIntervalMs);
    }
    UnixFIOHelpers::CloseFileHandler(fd);
    return false;
}

ApduTransportFactory TunnelFileTransport::factory(const Settings& settings)
{
    return [settings](const std::string& name, TransmitBy by) -> std::unique_ptr<ApduTransport> {
        if (by == MSCD2CCID)
            return std::unique_ptr<ApduTransport>(new TunnelFileTransport(name, settings));
        return makeDefaultTransport(name, by);
    };
}

std::unique_ptr<ApduTransport> makeDefaultTransport(const std::string& name, ApduTransport::TransmitBy by)
{
    switch (by) {
    case ApduTransport::CCID:
        return std::unique_ptr<ApduTransport>(new PcscTransport(name));
    case ApduTransport::MSCD2CCID:
        return std::unique_ptr<ApduTransport>(new TunnelFileTransport(name));
    }
    return nullptr;
}
