#pragma once
// Asks an X window to close as a title-bar button would: the
// WM_DELETE_WINDOW message of the window-manager protocol. Kept apart from
// the Qt code, since Xlib's macros collide with ordinary names.

// False when the display cannot be opened.
bool requestWindowClose(unsigned long window);
