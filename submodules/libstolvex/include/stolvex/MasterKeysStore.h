#pragma once
// Up to five master keys kept on the administrator's own device (184 bytes at
// offset 621 of the device information storage).

#include <cstdint>
#include <vector>

#include "stolvex/IStorable.h"
#include "stolvex/MasterKey.h"

#pragma pack(push, 1)
struct MasterKeysStoreData {
    uint8_t dataExist;
    uint8_t padding[3];
    MasterKey keys[5]; // not "slots": that word is a Qt macro
};
#pragma pack(pop)
static_assert(sizeof(MasterKeysStoreData) == 184, "master key store image is 184 bytes");

class MasterKeysStore : public IStorable {
public:
    static constexpr std::size_t kSize = sizeof(MasterKeysStoreData);
    static constexpr std::size_t kSlots = 5;

    MasterKeysStore();
    ~MasterKeysStore() override;
    MasterKeysStore(const MasterKeysStore&) = default;
    MasterKeysStore& operator=(const MasterKeysStore&) = default;

    std::vector<uint8_t> serialize() const override;
    void deserialize(const std::vector<uint8_t>& image) override;

    // Stores the key in the first free slot; a full store drops its oldest
    // key. A key already held (in any slot) is not stored twice.
    void addKey(const MasterKey& key);
    // The used slots in order, oldest first.
    std::vector<MasterKey> getKeys() const;

    const MasterKeysStoreData& image() const { return m_data; }

private:
    MasterKeysStoreData m_data;
};
