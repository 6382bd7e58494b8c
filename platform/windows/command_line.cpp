// SPDX-License-Identifier: MIT
#include "platform/windows/command_line.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "version/version.h"

namespace Windows {

namespace {

const char usage[] =
    "Usage: pelcfg [--help | --version]\n"
    "\n"
    "Chooses the five screen colours of BRASS PELICAN and saves them to PEL.CFG\n"
    "in the current folder, where the game reads them. Run it in the game's folder.\n"
    "\n"
    "Keys:\n"
    "  A  status bar background       B  status bar text\n"
    "  C  main background             D  main text\n"
    "  E  highlighted text            L  load the default colours\n"
    "  S  save to PEL.CFG and quit    ESC  quit without saving\n"
    "\n"
    "Exit codes: 0 done; 1 the save failed, or no console to run in;\n"
    "2 a wrong command line; 255 Ctrl-C, Ctrl-Break or the console window closed.\n"
    "\n"
    "The manual: PELCFG-WINDOWS.TXT, beside pelcfg.exe.\n";

const char version[] = PELCFG_VERSION_TEXT;

bool is(const wchar_t* argument, const wchar_t* name) { return std::wcscmp(argument, name) == 0; }

}  // namespace

int handleArguments(int argc, wchar_t** argv) {
    if (argc <= 1)
        return -1;
    const wchar_t* argument = argv[1];
    if (argc == 2 && (is(argument, L"--help") || is(argument, L"/?"))) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && is(argument, L"--version")) {
        std::fputs(version, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // An option alone is fine; anything beside it, or anything else, is not.
    const bool known = is(argument, L"--help") || is(argument, L"/?") || is(argument, L"--version");
    const std::wstring line = std::wstring(L"pelcfg: unexpected argument \"") + (known ? argv[2] : argument) +
                              L"\" (pelcfg --help tells what it takes)";
    writeError(line.c_str());
    return 2;
}

void writeError(const wchar_t* line) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    if (error != INVALID_HANDLE_VALUE && error && GetConsoleMode(error, &mode)) {
        const std::wstring text = std::wstring(line) + L"\r\n";
        DWORD written;
        WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return;
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, &text[0], length, nullptr, nullptr);
    text.back() = '\n';   // in place of the NUL; the C library makes it CR LF
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace Windows
