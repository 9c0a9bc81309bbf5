#pragma once
// Thrown by Device::readEventLog when the journal's access-blocked bit is set
// (and the journal is not being read whole).

#include <exception>

class JournalAccessBlocked : public std::exception {
public:
    const char* what() const noexcept override { return "Access blocked"; }
};
