/*
 * Builds one fixed list of raw command APDUs and plays it through any ChipHost, so that a test can
 * run the list over a front end and over an in-process chip and compare the answers index by
 * index. Each command yields one answer, kept in sending order.
 */
#pragma once

// One table of commands that every front end must answer the same way.
#include "ChipHost.h"

#include <string>
#include <vector>

inline std::vector<chipemu::Bytes> frontEndTable()
{
    using chipemu::Bytes;
    // The fifth byte is the length of the AID appended next, so 14 has to equal the size of
    // kMainAid; likewise 8 for the two below.
    Bytes selectMain{0x00, 0xA4, 0x04, 0x00, 14};
    selectMain.insert(selectMain.end(), chipemu::Chip::kMainAid.begin(), chipemu::Chip::kMainAid.end());
    Bytes selectConfig{0x00, 0xA4, 0x04, 0x00, 8};
    selectConfig.insert(selectConfig.end(), chipemu::Chip::kConfigurationAid.begin(),
                        chipemu::Chip::kConfigurationAid.end());
    Bytes selectChecksum{0x00, 0xA4, 0x04, 0x00, 8};
    selectChecksum.insert(selectChecksum.end(), chipemu::Chip::kChecksumAid.begin(), chipemu::Chip::kChecksumAid.end());
    // Positions matter: the PC/SC test reads the serial from answers[15], the 80 0A command sent
    // after selectConfig.
    return {
        selectMain,
        ChipHost::command(0x00, 0x00, {}),
        ChipHost::command(0x00, 0x01, {}),
        ChipHost::command(0x00, 0x02, {}),
        ChipHost::command(0x00, 0x03, {0, 0, 0, 0}),
        ChipHost::command(0x00, 0x03, {9, 0, 0, 0}),
        ChipHost::command(0x00, 0x06, {}),
        ChipHost::command(0x00, 0x05, {0}),
        ChipHost::command(0x00, 0x0A, {0x21, 0x00, 16}),
        ChipHost::command(0x10, 0x02, {1, 0, 0, 0}),
        ChipHost::command(0x00, 0x04, {}),
        {0x80, 0xA6, 0x00, 0x00, 0x02, 0x01, 0x02},
        {0x90, 0xA6, 0x00, 0x00, 0x04, 1, 2, 3, 4},
        {0x80, 0xA6, 0x01, 0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        selectConfig,
        {0x80, 0x0A, 0x20, 0x00, 0x01, 0x01},
        selectChecksum,
        {0x00, 0xA4, 0x04, 0x00, 0x03, 0xA0, 0x00, 0x01},
        selectMain,
    };
}

inline std::vector<chipemu::Bytes> runTable(ChipHost& host)
{
    std::vector<chipemu::Bytes> answers;
    for (const auto& c : frontEndTable())
        answers.push_back(host.raw(c));
    return answers;
}
