// What the terminal description says about a terminal, apart from the dialog
// code: <term.h> defines macros (lines, buttons, ...) that clash with plain names.
#pragma once

// True when the terminal on fd can place the cursor, which the dialog needs.
// A terminal that cannot (TERM=dumb, or a type unknown here) would show a blank
// screen waiting for a key nobody knows to press.
bool CanPlaceCursor(int fd);
