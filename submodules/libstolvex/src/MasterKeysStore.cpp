#include "stolvex/MasterKeysStore.h"

#include <cstring>
#include <stdexcept>

#include "stolvex/ByteOrder.h"

MasterKeysStore::MasterKeysStore()
{
    std::memset(static_cast<void*>(&m_data), 0, sizeof(m_data));
}

MasterKeysStore::~MasterKeysStore()
{
    stolvex::secureWipe(&m_data, sizeof(m_data));
}

std::vector<uint8_t> MasterKeysStore::serialize() const
{
    return stolvex::recordImage(m_data);
}

void MasterKeysStore::deserialize(const std::vector<uint8_t>& img)
{
    stolvex::loadRecordImage(m_data, img, "MasterKeysStore");
}

void MasterKeysStore::addKey(const MasterKey& key)
{
    m_data.dataExist = 1;
    for (const auto& slot : m_data.keys)
        if (stolvex::constantTimeEqual(slot.key, key.key, sizeof(key.key)))
            return;
    for (auto& slot : m_data.keys) {
        if (slot.creationTime == 0) {
            slot = key;
            return;
        }
    }
    for (std::size_t i = 0; i + 1 < kSlots; ++i)
        m_data.keys[i] = m_data.keys[i + 1];
    m_data.keys[kSlots - 1] = key;
}

std::vector<MasterKey> MasterKeysStore::getKeys() const
{
    std::vector<MasterKey> keys;
    for (const auto& slot : m_data.keys)
        if (slot.creationTime != 0)
            keys.push_back(slot);
    return keys;
}
