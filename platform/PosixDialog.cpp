// The modal message dialog on POSIX, drawn with ncurses on the controlling
// terminal (/dev/tty), never on stdout or stderr, so that the report can go to
// a file or a pipe while the user answers on the terminal. Without a terminal in
// the foreground there is nobody to ask: the dialog returns daNone at once.
// The wide-character ncurses draws it, so that in a UTF-8 locale the frame is
// real box characters on every terminal and a file name shows as typed.
#include "Platform.h"
#include "PosixTerminal.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <langinfo.h>
#include <curses.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct TLayout {
    std::vector<std::wstring> Lines;  // the text, wrapped to the box
    int Width = 0, Height = 0;        // outer size of the box
    int TextRows = 0;                 // rows of text visible at once
};

// The text in the locale's characters; a byte that is not one, or a character
// that cannot be shown, becomes '?', so that widths and wrapping stay exact.
std::wstring Printable(const std::string& line)
{
    std::wstring shown;
    std::mbstate_t state = std::mbstate_t();
    for (std::size_t i = 0; i < line.size();) {
        wchar_t c = 0;
        std::size_t used = std::mbrtowc(&c, line.data() + i, line.size() - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
            state = std::mbstate_t();
            c = L'?';
            used = 1;
        }
        if (!std::iswprint(static_cast<wint_t>(c)) || wcwidth(c) < 1)
            c = L'?';
        shown += c;
        i += used;
    }
    return shown;
}

int Columns(const std::wstring& text)
{
    int columns = 0;
    for (wchar_t c : text)
        columns += std::max(1, wcwidth(c));
    return columns;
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
    int inner = std::max(2, std::min(screenCols - 4, 100));
    for (const std::string& raw : SplitLines(text)) {
        std::wstring line = Printable(raw), piece;
        int used = 0;
        for (wchar_t c : line) {
            int width = std::max(1, wcwidth(c));
            if (used + width > inner) {
                layout.Lines.push_back(piece);
                piece.clear();
                used = 0;
            }
            piece += c;
            used += width;
        }
        layout.Lines.push_back(piece);
    }
    int widest = static_cast<int>(caption.size()) + 8;
    for (const std::wstring& line : layout.Lines)
        widest = std::max(widest, Columns(line));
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

bool Utf8Locale = false;

// In a UTF-8 locale the frame is drawn with the box characters themselves:
// screen, tmux and the Linux console ignore the terminal's line-drawing set
// there, and the frame would come out as the letters l, q, k, x, m and j.
void DrawFrame(WINDOW* win)
{
    if (!Utf8Locale) {
        box(win, 0, 0);
        return;
    }
    static const wchar_t Glyphs[] = L"\u2502\u2502\u2500\u2500\u250C\u2510\u2514\u2518";
    cchar_t cells[8];
    for (int i = 0; i < 8; i++) {
        wchar_t glyph[2] = {Glyphs[i], L'\0'};
        setcchar(&cells[i], glyph, A_NORMAL, 0, nullptr);
    }
    wborder_set(win, &cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5], &cells[6], &cells[7]);
}

// The question's answers, left to right; "All" only where it is offered.
enum TFocus { fcYes, fcNo, fcAll };

bool OffersAll(TDialogButtons buttons)
{
    return buttons == dbYesNoAll || buttons == dbYesNoAllNoFirst;
}

void Draw(const TLayout& layout, TDialogKind kind, TDialogButtons buttons, int top, int focus)
{
    erase();
    refresh();
    int y = std::max(0, (LINES - layout.Height) / 2);
    int x = std::max(0, (COLS - layout.Width) / 2);
    WINDOW* win = newwin(layout.Height, layout.Width, y, x);
    if (!win)
        return;
    DrawFrame(win);
    wattron(win, A_BOLD | (has_colors() ? COLOR_PAIR(kind + 1) : 0));
    mvwprintw(win, 0, 2, " %s %s ", Mark(kind), Caption(kind));
    wattrset(win, A_NORMAL);
    int shown = static_cast<int>(layout.Lines.size());
    for (int row = 0; row < layout.TextRows && top + row < shown; row++)
        mvwaddwstr(win, 1 + row, 2, layout.Lines[top + row].c_str());
    // The text never gets cut silently: say that more lies above or below.
    if (top > 0)
        mvwaddstr(win, 1, layout.Width - 3, "^");
    if (top + layout.TextRows < shown)
        mvwaddstr(win, layout.TextRows, layout.Width - 3, "v");
    int buttonRow = layout.Height - 2;
    if (buttons != dbOk) {
        int col = std::max(1, (layout.Width - (OffersAll(buttons) ? 24 : 15)) / 2);
        DrawButton(win, buttonRow, col, "Yes", focus == fcYes);
        DrawButton(win, buttonRow, col + 9, "No", focus == fcNo);
        if (OffersAll(buttons))
            DrawButton(win, buttonRow, col + 17, "All", focus == fcAll);
    } else {
        DrawButton(win, buttonRow, std::max(1, (layout.Width - 6) / 2), "OK", true);
    }
    wnoutrefresh(win);
    doupdate();
    delwin(win);
}

int TtyFd = -1;
struct termios TtyModes;             // as the dialog found the terminal
struct termios DialogModes;          // as the dialog set it
volatile sig_atomic_t DialogModesSet = 0;

// Another program on the same terminal (a pager reading our output) may have
// set a mode of its own while the dialog was up: that one is left alone.
bool SameModes(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool ModesStillOurs()
{
    struct termios now;
    return !DialogModesSet || (tcgetattr(TtyFd, &now) == 0 && SameModes(now, DialogModes));
}

void Suspend();

TDialogAnswer Converse(const std::string& text, TDialogKind kind, TDialogButtons buttons)
{
    int top = 0;
    int focus = buttons == dbYesNo || buttons == dbYesNoAll ? fcYes : fcNo;
    int answers = OffersAll(buttons) ? 3 : 2;
    for (;;) {
        TLayout layout = Lay(text, Caption(kind), LINES, COLS);
        int last = std::max(0, static_cast<int>(layout.Lines.size()) - layout.TextRows);
        top = std::min(top, last);
        Draw(layout, kind, buttons, top, focus);
        int key = getch();
        // Raw mode turns the terminal's interrupt and quit characters into
        // keys; they keep their meaning: the run ends by the signal, with the
        // terminal restored (unless the signal was ignored when we started).
        if (key == TtyModes.c_cc[VINTR] && TtyModes.c_cc[VINTR] != _POSIX_VDISABLE) {
            raise(SIGINT);
            continue;
        }
        if (key == TtyModes.c_cc[VQUIT] && TtyModes.c_cc[VQUIT] != _POSIX_VDISABLE) {
            raise(SIGQUIT);
            continue;
        }
        if (key == TtyModes.c_cc[VSUSP] && TtyModes.c_cc[VSUSP] != _POSIX_VDISABLE) {
            Suspend();
            continue;
        }
        switch (key) {
        case ERR:             // the terminal went away: nobody can answer
            return daNone;
        case KEY_RESIZE:
            break;
        case '\r': case '\n': case KEY_ENTER: case ' ':
            if (buttons == dbOk)
                return daOk;
            return focus == fcYes ? daYes : focus == fcNo ? daNo : daAll;
        case 27:              // Escape
            return buttons == dbOk ? daOk : daNo;
        case 'y': case 'Y':
            if (buttons != dbOk)
                return daYes;
            break;
        case 'n': case 'N':
            if (buttons != dbOk)
                return daNo;
            break;
        case 'a': case 'A':
            if (OffersAll(buttons))
                return daAll;
            break;
        case 'o': case 'O':
            if (buttons == dbOk)
                return daOk;
            break;
        case '\t': case KEY_RIGHT:
            focus = (focus + 1) % answers;
            break;
        case KEY_BTAB: case KEY_LEFT:
            focus = (focus + answers - 1) % answers;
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

// While the dialog is up the terminal is raw, the cursor hidden and the screen
// switched. A signal that ends the process must first put the terminal back,
// then end the process by that same signal, as if the dialog had not been
// there. Only async-signal-safe calls: tcgetattr, tcsetattr, write,
// sigaction, raise.
const int EndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO};
// ncurses installs handlers of its own for these: they must not outlive the dialog.
const int LibrarySignals[] = {SIGTSTP, SIGWINCH};
const int SavedCount = sizeof EndingSignals / sizeof EndingSignals[0] + 2;

char Restore[256];                   // terminfo strings that undo the screen mode
volatile sig_atomic_t RestoreLength = 0;
struct sigaction Saved[SavedCount];

void EndBySignal(int signal)
{
    if (RestoreLength > 0) {
        ssize_t ignored = write(TtyFd, Restore, static_cast<std::size_t>(RestoreLength));
        (void)ignored;
    }
    if (ModesStillOurs())
        tcsetattr(TtyFd, TCSANOW, &TtyModes);
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);   // delivered at once: the handler runs with SA_NODEFER
}

void GuardSignals()
{
    struct sigaction guard;
    std::memset(&guard, 0, sizeof guard);
    guard.sa_handler = EndBySignal;
    guard.sa_flags = SA_NODEFER;
    sigemptyset(&guard.sa_mask);
    int n = 0;
    for (int signal : EndingSignals) {
        // Ignored when we started (nohup, a parent's SIG_IGN): it stays ignored.
        sigaction(signal, nullptr, &Saved[n]);
        if (Saved[n++].sa_handler != SIG_IGN)
            sigaction(signal, &guard, nullptr);
    }
    for (int signal : LibrarySignals)
        sigaction(signal, nullptr, &Saved[n++]);
}

void ReleaseSignals()
{
    int n = 0;
    for (int signal : EndingSignals)
        sigaction(signal, &Saved[n++], nullptr);
    for (int signal : LibrarySignals)
        sigaction(signal, &Saved[n++], nullptr);
}

void KeepRestoreStrings()
{
    std::string text;
    // Attributes off, cursor shown, keypad transmit off, the screen put back.
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        char* value = tigetstr(const_cast<char*>(name));
        if (value && value != reinterpret_cast<char*>(-1))
            text += value;
    }
    if (text.size() < sizeof Restore) {
        std::memcpy(Restore, text.data(), text.size());
        RestoreLength = static_cast<sig_atomic_t>(text.size());
    }
}

// endwin puts back the mode that newterm found; a mode that another program
// set meanwhile goes back on after it.
void LeaveScreen()
{
    struct termios now;
    bool theirs = !ModesStillOurs() && tcgetattr(TtyFd, &now) == 0;
    endwin();
    if (theirs)
        tcsetattr(TtyFd, TCSANOW, &now);
}

// The terminal's suspend character, a key in raw mode, does what the terminal
// itself would do with it: SIGTSTP to the whole foreground process group (a
// pager in the same pipeline stops too), the terminal put back first. After
// fg the shell's mode of that moment is the one to put back at the end, and
// the next refresh sets the dialog's mode again and draws it anew.
void Suspend()
{
    const struct sigaction& atStart = Saved[sizeof EndingSignals / sizeof EndingSignals[0]];
    if (atStart.sa_handler == SIG_IGN)
        return;
    LeaveScreen();
    sig_atomic_t restoreLength = RestoreLength;
    RestoreLength = 0;
    DialogModesSet = 0;
    struct sigaction plain, library;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &plain, &library);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &library, nullptr);
    if (tcgetattr(TtyFd, &TtyModes) == 0)
        def_shell_mode();
    clearok(curscr, TRUE);
    refresh();
    RestoreLength = restoreLength;
    DialogModesSet = 1;
}

bool StdoutIsPipe()
{
    struct stat info;
    return fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode);
}

// A pager reading our output (hdrmend T.DBF | less) starts together with us
// and shares the terminal. Each of the two takes the terminal's mode as it
// finds it, to put back at its end, and then sets its own, so the one that
// comes second decides what the other puts back: if the pager finds the
// dialog's raw mode, it leaves the shell a raw terminal; if it sets its mode
// between newterm's look and raw(), the dialog's end puts the cooked mode back
// under the pager, which then waits for whole lines: 'q' only echoes. A pager
// sets up the terminal before it reads its input, so once it has read all we
// wrote, its mode is on and the dialog comes second. A reader that is slow or
// never reads holds the question back for two seconds at most.
void WaitForPipeReader()
{
    if (!StdoutIsPipe())
        return;
    for (int tries = 0; tries < 200; tries++) {
        int unread = 0;
        if (ioctl(STDOUT_FILENO, FIONREAD, &unread) != 0 || unread <= 0)
            return;
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// Leaving the dialog's screen also left the pager's (the same alternate screen
// on most terminals), and a pager does not draw again what it has shown. A
// window change is the signal on which full-screen programs draw their whole
// screen; every other process ignores it by default.
void AskPagerToRepaint()
{
    if (StdoutIsPipe())
        kill(0, SIGWINCH);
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
    WaitForPipeReader();
    if (tcgetattr(fd, &TtyModes) != 0) {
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
    setlocale(LC_CTYPE, "");
    Utf8Locale = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    TDialogAnswer answer = daNone;
    TtyFd = fd;
    RestoreLength = 0;
    // Ours before newterm: ncurses then leaves SIGINT and SIGTERM alone.
    GuardSignals();
    SCREEN* screen = CanPlaceCursor(fd) ? newterm(nullptr, out, in) : nullptr;
    if (screen) {
        set_term(screen);
        KeepRestoreStrings();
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
        DialogModesSet = tcgetattr(fd, &DialogModes) == 0;
        answer = Converse(text, kind, buttons);
        LeaveScreen();
        delscreen(screen);
    }
    ReleaseSignals();
    if (screen)
        AskPagerToRepaint();
    RestoreLength = 0;
    DialogModesSet = 0;
    TtyFd = -1;
    fclose(in);
    fclose(out);
    return answer;
}
