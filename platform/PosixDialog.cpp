// The modal message dialog on POSIX, drawn with ncurses on the controlling
// terminal (/dev/tty), never on stdout or stderr, so that the report can go to
// a file or a pipe while the user answers on the terminal. Without a terminal in
// the foreground there is nobody to ask: the dialog returns daNone at once.
#include "Platform.h"
#include "PosixTerminal.h"

#include <algorithm>
#include <cstdio>
#include <curses.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct TLayout {
    std::vector<std::string> Lines;   // the text, wrapped to the box
    int Width = 0, Height = 0;        // outer size of the box
    int TextRows = 0;                 // rows of text visible at once
};

// The report may name a file in any encoding; the dialog shows plain ASCII and
// a '?' for every other byte, so that widths and wrapping stay exact.
std::string Printable(const std::string& line)
{
    std::string shown = line;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return shown;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> split(1);
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n')
            split.emplace_back();
        else
            split.back() += text[i];
    }
    return split;
}

TLayout Lay(const std::string& text, const std::string& caption, int screenRows, int screenCols)
{
    TLayout layout;
    int inner = std::max(1, std::min(screenCols - 4, 100));
    for (const std::string& raw : SplitLines(text)) {
        std::string line = Printable(raw);
        do {
            layout.Lines.push_back(line.substr(0, inner));
            line.erase(0, std::min<std::size_t>(line.size(), inner));
        } while (!line.empty());
    }
    int widest = static_cast<int>(caption.size()) + 8;
    for (const std::string& line : layout.Lines)
        widest = std::max(widest, static_cast<int>(line.size()));
    layout.Width = std::min(screenCols, std::max(widest, 20) + 4);
    // Top frame with the caption, text, blank row, button row, bottom frame.
    layout.TextRows = std::max(1, std::min(static_cast<int>(layout.Lines.size()), screenRows - 4));
    layout.Height = std::min(screenRows, layout.TextRows + 4);
    return layout;
}

const char* Caption(TDialogKind kind)
{
    return kind == dkWarning ? "Warning" : kind == dkError ? "Error" : "Information";
}

const char* Mark(TDialogKind kind)
{
    return kind == dkWarning ? "/!\\" : kind == dkError ? "(X)" : "(i)";
}

void DrawButton(WINDOW* win, int row, int col, const char* label, bool focused)
{
    wattrset(win, focused ? A_REVERSE : A_NORMAL);
    mvwaddstr(win, row, col, "< ");
    wattron(win, A_UNDERLINE);
    waddch(win, static_cast<chtype>(label[0]));
    wattroff(win, A_UNDERLINE);
    waddstr(win, label + 1);
    waddstr(win, " >");
    wattrset(win, A_NORMAL);
}

void Draw(const TLayout& layout, TDialogKind kind, TDialogButtons buttons, int top, bool yesFocused)
{
    erase();
    refresh();
    int y = std::max(0, (LINES - layout.Height) / 2);
    int x = std::max(0, (COLS - layout.Width) / 2);
    WINDOW* win = newwin(layout.Height, layout.Width, y, x);
    if (!win)
        return;
    box(win, 0, 0);
    wattron(win, A_BOLD | (has_colors() ? COLOR_PAIR(kind + 1) : 0));
    mvwprintw(win, 0, 2, " %s %s ", Mark(kind), Caption(kind));
    wattrset(win, A_NORMAL);
    int shown = static_cast<int>(layout.Lines.size());
    for (int row = 0; row < layout.TextRows && top + row < shown; row++)
        mvwaddstr(win, 1 + row, 2, layout.Lines[top + row].c_str());
    // The text never gets cut silently: say that more lies above or below.
    if (top > 0)
        mvwaddstr(win, 1, layout.Width - 3, "^");
    if (top + layout.TextRows < shown)
        mvwaddstr(win, layout.TextRows, layout.Width - 3, "v");
    int buttonRow = layout.Height - 2;
    if (buttons == dbYesNo) {
        int col = std::max(1, (layout.Width - 15) / 2);
        DrawButton(win, buttonRow, col, "Yes", yesFocused);
        DrawButton(win, buttonRow, col + 9, "No", !yesFocused);
    } else {
        DrawButton(win, buttonRow, std::max(1, (layout.Width - 6) / 2), "OK", true);
    }
    wnoutrefresh(win);
    doupdate();
    delwin(win);
}

TDialogAnswer Converse(const std::string& text, TDialogKind kind, TDialogButtons buttons)
{
    int top = 0;
    bool yesFocused = true;
    for (;;) {
        TLayout layout = Lay(text, Caption(kind), LINES, COLS);
        int last = std::max(0, static_cast<int>(layout.Lines.size()) - layout.TextRows);
        top = std::min(top, last);
        Draw(layout, kind, buttons, top, yesFocused);
        int key = getch();
        switch (key) {
        case ERR:             // the terminal went away: nobody can answer
            return daNone;
        case KEY_RESIZE:
            break;
        case '\r': case '\n': case KEY_ENTER: case ' ':
            if (buttons == dbOk)
                return daOk;
            return yesFocused ? daYes : daNo;
        case 27:              // Escape
        case 3:               // ^C arrives as a key in raw mode: close, do not kill
            return buttons == dbOk ? daOk : daNo;
        case 'y': case 'Y':
            if (buttons == dbYesNo)
                return daYes;
            break;
        case 'n': case 'N':
            if (buttons == dbYesNo)
                return daNo;
            break;
        case 'o': case 'O':
            if (buttons == dbOk)
                return daOk;
            break;
        case '\t': case KEY_BTAB: case KEY_LEFT: case KEY_RIGHT:
            yesFocused = !yesFocused;
            break;
        case KEY_UP:
            top = std::max(0, top - 1);
            break;
        case KEY_DOWN:
            top = std::min(last, top + 1);
            break;
        case KEY_PPAGE:
            top = std::max(0, top - layout.TextRows);
            break;
        case KEY_NPAGE:
            top = std::min(last, top + layout.TextRows);
            break;
        default:
            break;
        }
    }
}

} // namespace

TDialogAnswer OsShowDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons)
{
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return daNone;
    // A background job would be stopped by the first read of the terminal.
    if (tcgetpgrp(fd) != getpgrp()) {
        close(fd);
        return daNone;
    }
    int outFd = dup(fd);
    FILE* in = fdopen(fd, "r");
    FILE* out = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
    if (!in || !out) {
        if (in) fclose(in); else close(fd);
        if (out) fclose(out); else if (outFd >= 0) close(outFd);
        return daNone;
    }
    TDialogAnswer answer = daNone;
    SCREEN* screen = CanPlaceCursor(fd) ? newterm(nullptr, out, in) : nullptr;
    if (screen) {
        set_term(screen);
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(25);
        curs_set(0);
        if (has_colors()) {
            start_color();
            init_pair(dkWarning + 1, COLOR_YELLOW, COLOR_BLACK);
            init_pair(dkError + 1, COLOR_RED, COLOR_BLACK);
            init_pair(dkInformation + 1, COLOR_CYAN, COLOR_BLACK);
        }
        // Keys typed before the dialog appeared (an extra Enter after the
        // command, say) must not answer a question nobody has read yet.
        flushinp();
        answer = Converse(text, kind, buttons);
        endwin();
        delscreen(screen);
    }
    fclose(in);
    fclose(out);
    return answer;
}
