/*
 * Turns an initialization record into one CSV line and the path of the file meant for it. Each
 * field is escaped on its own before the commas and the closing line feed are added, so a
 * separator inside a text cannot split the record.
 */
#include "init/slave_init_record.h"

#include "core/device_time.h"

namespace SlaveInitRecord {

std::string csvField(const std::string& field)
{
    std::string out;
    out.reserve(field.size() + 2);
    bool quote = false;
    for (char c : field) {
        if (c == '"') {
            // Both quotes are written here, so the plain append below is skipped: a"b ends up as
            // "a""b".
            out += "\"\"";
            quote = true;
            continue;
        }
        // A lone CR would end the line for many readers as well.
        if (c == ',' || c == '\n' || c == '\r')
            quote = true;
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string line(const AdditionalInitInformation& info)
{
    using Info = AdditionalInitInformation;
    const std::string fields[] = {
        Info::text(info._department),
        Info::text(info._position),
        Info::text(info._full_name),
        Info::text(info._additional_info),
        Info::text(info._account_number_skzi),
        utcTimeText(info._unix_time_of_device_initialized, '-', ' ', ':').toStdString(),
        info._allow_change_user_pwd_by_admin ? "Yes" : "No",
    };
    std::string out;
    // The bound repeats the length of fields, so adding or removing a field means changing both.
    for (std::size_t i = 0; i < 7; ++i) {
        if (i)
            out += ',';
        out += csvField(fields[i]);
    }
    out += '\n';
    return out;
}

DeviceFile::FilePath path(const std::string& serial, const AdditionalInitInformation& info)
{
    DeviceFile::FilePath p;
    p.directory = serial + "_init";
    p.fileName =
        serial + "_" + utcTimeText(info._unix_time_of_device_initialized, '-', ' ', '-').toStdString() + ".csv";
    return p;
}

} // namespace SlaveInitRecord
