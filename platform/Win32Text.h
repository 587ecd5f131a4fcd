// Conversions between UTF-8, UTF-16 and the ANSI code page, for the Win32 layer.
#pragma once

#include <string>

#include <windows.h>

inline std::wstring Wide(const std::string& text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

inline std::string Narrow(const std::wstring& text, UINT codePage, DWORD flags, const char* fallback, BOOL* used)
{
    if (text.empty())
        return std::string();
    int length = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     fallback, used);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &narrow[0], length,
                        fallback, used);
    return narrow;
}

inline std::string Utf8(const std::wstring& text)
{
    return Narrow(text, CP_UTF8, 0, nullptr, nullptr);
}

// For display only: a character the code page lacks shows as '?', never as a
// look-alike that would name another file. Windows rejects those flags for
// the code pages that hold every character (UTF-8, the "Unicode UTF-8 for
// worldwide language support" setting, and GB18030): there nothing needs
// fitting, and the plain conversion is exact.
inline std::string Ansi(const std::wstring& text)
{
    UINT codePage = GetACP();
    if (codePage == CP_UTF8 || codePage == 54936)
        return Narrow(text, codePage, 0, nullptr, nullptr);
    BOOL used = FALSE;
    std::string narrow = Narrow(text, codePage, WC_NO_BEST_FIT_CHARS, "?", &used);
    if (!narrow.empty() || text.empty())
        return narrow;
    // A code page that takes none of the flags either: ASCII as it is, the
    // rest as '?'.
    for (wchar_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}
