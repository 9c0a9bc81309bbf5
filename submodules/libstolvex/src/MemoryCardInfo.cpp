#include "stolvex/MemoryCardInfo.h"

#include <algorithm>
#include <cstring>

#include "stolvex/ByteOrder.h"

MemoryCardInfo::MemoryCardInfo(const std::vector<uint8_t>& answer)
{
    stolvex::requireImageSize("Memory-card information", kSize, answer.size());
    if (stolvex::isErasedImage(answer.data(), answer.size())) {
        serial.assign(16, '\0');
        return;
    }
    MemoryCardInfoImage img;
    std::memcpy(&img, answer.data(), kSize);
    std::memcpy(changeMarker.data(), img.changeMarker, 4);
    serial.assign(reinterpret_cast<const char*>(img.serial), sizeof(img.serial));
    partitionCount = img.partitionCount;
    std::memcpy(m_rawPartitions.data(), img.partitions, sizeof(img.partitions));
    const std::size_t used = std::min<std::size_t>(partitionCount, kMaxPartitions);
    for (std::size_t i = 0; i < used; ++i)
        partitions.emplace_back(reinterpret_cast<const uint8_t*>(&img.partitions[i]), PartitionConfig::kSize);
    maxAccounts = img.maxAccounts;
    lifecycle = img.lifecycle;
    reserved1 = img.reserved1;
    reserved2 = img.reserved2;
    reserved3 = img.reserved3;
    reserved4 = img.reserved4;
    reserved5.assign(img.reserved5, img.reserved5 + sizeof(img.reserved5));
    checksum = img.checksum;
}

std::vector<uint8_t> MemoryCardInfo::data() const
{
    MemoryCardInfoImage img{};
    std::memcpy(img.changeMarker, changeMarker.data(), 4);
    std::memcpy(img.serial, serial.data(), std::min(serial.size(), sizeof(img.serial)));
    img.partitionCount = partitionCount;
    std::memcpy(img.partitions, m_rawPartitions.data(), sizeof(img.partitions));
    for (std::size_t i = 0; i < std::min(partitions.size(), kMaxPartitions); ++i)
        img.partitions[i] = partitions[i].image();
    img.maxAccounts = maxAccounts;
    img.lifecycle = lifecycle;
    img.reserved1 = reserved1;
    img.reserved2 = reserved2;
    img.reserved3 = reserved3;
    img.reserved4 = reserved4;
    std::memcpy(img.reserved5, reserved5.data(), std::min(reserved5.size(), sizeof(img.reserved5)));
    img.checksum = checksum;
    const auto* p = reinterpret_cast<const uint8_t*>(&img);
    return std::vector<uint8_t>(p, p + sizeof(img));
}

bool MemoryCardInfo::changeable() const
{
    return changeMarker[0] == 0x5A && changeMarker[1] == 0x5A && changeMarker[2] == 0x5A && changeMarker[3] == 0x5A;
}

std::string MemoryCardInfo::str() const
{
    std::string s =
        "Доступность изменения параметров карты: " + std::string(changeable() ? "Available" : "Not available") + "\n" +
        "Серийный номер карты: " + serial + "\n" + "Количество разделов карты: " + std::to_string(partitionCount) +
        "\n" + "Настраиваемые параметры разделов: \n";
    for (const auto& p : partitions)
        s += p.str() + "\n";
    s += "Максимальное количество учетных записей: " + std::to_string(maxAccounts) + "\n" +
         "Жизненные циклы апплета: " + std::to_string(lifecycle) + "\n" +
         "Контрольная сумма: " + std::to_string(checksum);
    return s;
}
