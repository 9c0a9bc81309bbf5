/*
 * Selects the configuration applet on construction and reads single data items from it by tag.
 * Over CCID a refused command already throws inside the base class through throwAppletException;
 * over the tunnel the status word is first judged by checkStatus. Both ways end in a
 * ConfigurationAppletException.
 */
#include "stolvex/ConfigurationApplet.h"

#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/Logger.h"

#include <stdexcept>

const std::vector<uint8_t> ConfigurationApplet::AID = {0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};

namespace {

// Removes the status word (when there are data before it) and checks it.
template <class Exception> void checkStatus(std::vector<uint8_t>& answer, const char* who)
{
    if (answer.size() < 2)
        throw Exception(0xFFFF); // no status word at all: the same as a failed exchange
    const int sw = BaseApplet::statusWord(answer);
    if (answer.size() > 2)
        answer.resize(answer.size() - 2);
    if (sw == 0x9000)
        return;
    SX_LOG(SX_LOG_WARNING, "%s::send() SW: %d", who, sw);
    throw Exception(sw);
}

} // namespace

ConfigurationApplet::ConfigurationApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory)
    : BaseApplet(name, by, factory)
{
    select();
}

ConfigurationApplet::ConfigurationApplet(std::unique_ptr<ApduTransport> transport) : BaseApplet(std::move(transport))
{
    select();
}

ConfigurationApplet::~ConfigurationApplet() = default;

void ConfigurationApplet::select()
{
    // With CCID and no card this returns without an error, so the object is still built and the
    // first real command fails instead.
    BaseApplet::select(AID);
}

void ConfigurationApplet::send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    BaseApplet::send(command, answer);
    checkStatus<ConfigurationAppletException>(answer, "ConfigurationApplet");
}

std::vector<uint8_t> ConfigurationApplet::getData(ConfigTag tag)
{
    // The tag is the command's one data byte, after the length byte 0x01.
    const std::vector<uint8_t> command = {0x80, 0x0A, 0x20, 0x00, 0x01, static_cast<uint8_t>(tag)};
    std::vector<uint8_t> answer;
    send(command, answer);
    if (answer.size() < 3)
        throw std::length_error("ConfigurationApplet::getData: answer too short");
    // The status word is already gone; this drops two leading bytes and one trailing byte. An
    // answer of 10 bytes yields 7, and the minimum of 3 yields an empty value.
    return std::vector<uint8_t>(answer.begin() + 2, answer.end() - 1);
}

void ConfigurationApplet::throwAppletException(int sw)
{
    throw ConfigurationAppletException(sw);
}
