// SPDX-License-Identifier: MIT
#include "platform/windows/command_line.h"

#include <cstdio>
#include <cstring>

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

bool is(const char* argument, const char* name) { return std::strcmp(argument, name) == 0; }

}  // namespace

int handleArguments(int argc, char** argv) {
    if (argc <= 1)
        return -1;
    const char* argument = argv[1];
    if (argc == 2 && (is(argument, "--help") || is(argument, "/?"))) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && is(argument, "--version")) {
        std::fputs(version, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // An option alone is fine; anything beside it, or anything else, is not.
    const bool known = is(argument, "--help") || is(argument, "/?") || is(argument, "--version");
    std::fprintf(stderr, "pelcfg: unexpected argument \"%s\" (pelcfg --help tells what it takes)\n",
                 known ? argv[2] : argument);
    return 2;
}

}  // namespace Windows
