// Asks terminfo once, without drawing anything on the terminal.
#include "PosixTerminal.h"

#include <curses.h>
#include <term.h>

bool CanPlaceCursor(int fd)
{
    int status = 0;
    if (setupterm(nullptr, fd, &status) != OK)
        return false;
    char* cup = tigetstr(const_cast<char*>("cup"));
    bool usable = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return usable;
}
