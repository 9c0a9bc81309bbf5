#pragma once
// Readiness of an emulated card in the private pcscd.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "stolvex/BaseApplet.h"
#include "stolvex/PcscTransport.h"

// True when the reader's card answers a SELECT of the given applet with
// 90 00. Merely present is not enough: after a previous chip went away pcscd
// may still list a card for a moment, and vpcd may accept a connection a
// moment before the card answers its first command.
inline bool cardAnswersSelect(const std::string& reader, const std::vector<uint8_t>& aid)
{
    try {
        PcscTransport t(reader);
        std::vector<uint8_t> answer;
        return t.exchange(BaseApplet::selectCommand(aid), answer) && answer == std::vector<uint8_t>{0x90, 0x00};
    } catch (const std::exception&) {
        return false;
    }
}
