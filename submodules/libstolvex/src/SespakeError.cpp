#include "stolvex/SespakeError.h"

namespace {
std::string sespakeMessage(const std::string& text, ZkrRet code)
{
    std::string message = "[SESPAKE] " + text;
    if (code != ZKR_SUCCESS) {
        message += ", ";
        message += zkr_ret_string(code);
    }
    return message;
}
} // namespace

SespakeError::SespakeError(const std::string& text, ZkrRet code) : std::runtime_error(sespakeMessage(text, code)) {}
