#include "stolvex/PartitionConfig.h"

#include <algorithm>
#include <cstring>

#include "stolvex/ByteOrder.h"

PartitionConfig::PartitionConfig(const uint8_t* p, std::size_t n)
{
    stolvex::requireImageSize("Partition entry", kSize, n);
    PartitionConfigImage img;
    std::memcpy(&img, p, kSize);
    name.assign(reinterpret_cast<const char*>(img.name), sizeof(img.name));
    sectors = img.sectors;
    flags = img.flags;
    deviceType = img.deviceType;
}

PartitionConfigImage PartitionConfig::image() const
{
    PartitionConfigImage img{};
    std::memcpy(img.name, name.data(), std::min(name.size(), sizeof(img.name)));
    img.sectors = sectors;
    img.flags = flags;
    img.deviceType = deviceType;
    return img;
}

std::string PartitionConfig::str() const
{
    return "Наименование раздела: " + name + "\n" + "Количество секторов в разделе: " + std::to_string(sectors) + "\n" +
           "Флаги настроек раздела: \n" + flags.str() + "\n" + "Тип устройства: " + std::to_string(deviceType);
}
