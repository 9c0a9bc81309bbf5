#pragma once

#include <stdexcept>
#include <string>

// Failure of a secure-channel step: "[SESPAKE] <text>[, <engine code name>]".
// The engine code is part of the message only.
class SespakeError : public std::runtime_error
{
public:
    SespakeError(const std::string &text, int code);
};
