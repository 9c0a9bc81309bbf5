#pragma once
// What the tests of the program's end share: the user's connection of the
// secured partition before it, and what the chip holds once the program is
// gone.

#include "Desk.h"

// The user's password typed into the connection dialog from the device page,
// and its success box answered.
bool connectAsUser(desk::Program& program);

// What the chip holds once the program is gone, asked by a host of its own:
// whether the secured partition is connected, and whether a session is open
// (the journal, which needs one, is then read in clear).
struct ChipAfterQuit {
    bool partitionConnected = true;
    bool sessionOpen = true;
};
ChipAfterQuit askTheChip();
