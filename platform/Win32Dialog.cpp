// The modal message dialog on Windows: the system message box, with the
// warning, stop or information icon and OK or Yes and No, Yes the default.
//
// A Yes/No message box has no Cancel button, and Windows then ignores Escape,
// while wine answers it with IDCANCEL. Neither is what the question needs:
// Escape must answer No. The dialog manager turns Escape (and the close box)
// into WM_COMMAND IDCANCEL whether or not a Cancel button exists, so a CBT hook
// subclasses the box as it is activated and ends it with IDNO on IDCANCEL.
#include "Platform.h"
#include "Win32Text.h"

#include <windows.h>

static WNDPROC BoxProc = nullptr;
static HHOOK Hook = nullptr;

static LRESULT CALLBACK QuestionProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDNO);
        return 0;
    }
    return CallWindowProcW(BoxProc, box, message, wParam, lParam);
}

static LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && !BoxProc) {
        HWND box = reinterpret_cast<HWND>(wParam);
        BoxProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QuestionProc)));
    }
    return CallNextHookEx(Hook, code, wParam, lParam);
}

// A service or a scheduled task runs on a window station nobody sees; a
// message box there would wait for ever.
static bool DesktopVisible()
{
    USEROBJECTFLAGS flags;
    HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

TDialogAnswer OsShowDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons)
{
    if (!DesktopVisible())
        return daNone;
    const wchar_t* caption = kind == dkWarning ? L"Warning" : kind == dkError ? L"Error" : L"Information";
    UINT icon = kind == dkWarning ? MB_ICONWARNING : kind == dkError ? MB_ICONERROR : MB_ICONINFORMATION;
    UINT style = icon | MB_TASKMODAL | MB_SETFOREGROUND |
                 (buttons == dbYesNo || buttons == dbYesNoAll             ? MB_YESNO | MB_DEFBUTTON1
                  : buttons == dbYesNoNoFirst || buttons == dbYesNoAllNoFirst ? MB_YESNO | MB_DEFBUTTON2
                                                                              : MB_OK);
    if (buttons != dbOk) {
        BoxProc = nullptr;
        Hook = SetWindowsHookExW(WH_CBT, WatchActivation, nullptr, GetCurrentThreadId());
    }
    // 0 when the box could not be shown at all; like any answer but Yes.
    // The text is UTF-8 inside the tool: a file name shows as it is.
    int result = MessageBoxW(nullptr, Wide(text, CP_UTF8).c_str(), caption, style);
    if (Hook) {
        UnhookWindowsHookEx(Hook);
        Hook = nullptr;
    }
    switch (result) {
    case IDOK: return daOk;
    case IDYES: return daYes;
    case IDNO: return daNo;
    default: return daNone;
    }
}
