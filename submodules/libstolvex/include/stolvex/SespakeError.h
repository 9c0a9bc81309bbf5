#pragma once

#include <stdexcept>
#include <string>

#include "zkr_core.h"

// Failure of a secure-channel step: "[SESPAKE] <text>" followed, for a
// non-zero engine code, by ", <code name>". The code lives in the message only.
class SespakeError : public std::runtime_error {
public:
    SespakeError(const std::string& text, ZkrRet code);
};
