// Process-wide named counters. A counter starts at 0 when its name is first
// asked for and lives until process exit; the returned reference stays valid
// that long. Counters are atomic, so users may advance them from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <QByteArray>

class Global_UID_Generator {
public:
    using UID = std::atomic<uint64_t>;

    // The counter of that name, created at 0 when new.
    static UID& instance(const QByteArray& name);

private:
    Global_UID_Generator() = default;

    std::mutex m_mutex;
    std::map<QByteArray, std::unique_ptr<UID>> m_counters;
};
