// SPDX-License-Identifier: MIT
// pelcfg on a terminal: the command line, the terminal device, real files in
// the current directory, and the process exit.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "version/version.h"
#include "platform/platform.h"
#include "platform/posix/console.h"
#include "platform/posix/files.h"

namespace {

constexpr char usage[] =
    "Usage: pelcfg [--help | --version]\n"
    "\n"
    "Chooses the five screen colours of the text adventure BRASS PELICAN. It shows\n"
    "an imitation of the game's screen in the current colours; each key steps one\n"
    "colour through the sixteen PC text colours.\n"
    "\n"
    "Keys (either case):\n"
    "  A  status bar background     B  status bar text\n"
    "  C  main background           D  main text\n"
    "  E  highlighted text          L  load the default colours\n"
    "  S  save to PEL.CFG and quit  ESC  quit (asks first if not saved)\n"
    "  Ctrl-C  break off at once, without saving\n"
    "  Ctrl-Z  suspend (fg goes on)\n"
    "\n"
    "File: PEL.CFG in the current directory, the file the game reads (where there is\n"
    "none, the one name that differs from it only in case, such as pel.cfg): read at\n"
    "the start (missing or invalid: the default colours), written on S.\n"
    "\n"
    "Exit status: 0 normal end; 1 a terminal with fewer than 8 colours, a failed\n"
    "save, or no terminal to run on; 2 a wrong command line; 255 Ctrl-C or a signal,\n"
    "except during a save that succeeds, which ends as S does (0).\n"
    "\n"
    "More: man pelcfg\n";

// Every end of a run comes here: what was taken over from the system is
// handed back first; then why a save failed, on a line of its own below
// the screen, which keeps its failure display; then the process ends.
[[noreturn]] void exitProgram(uint8_t code) {
    Posix::restoreTerminal();
    if (const char* why = Posix::saveFailure())
        std::fprintf(stderr, "pelcfg: cannot save PEL.CFG: %s\n", why);
    std::exit(code);
}

// What standard output could not take is a failure too (pelcfg --help >/dev/full).
int printAndEnd(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pelcfg: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

// The command line is answered without touching the terminal.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return printAndEnd(usage);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return printAndEnd(PELCFG_VERSION_TEXT);
    if (argc > 1) {
        // The first word it does not take; else the one too many.
        int odd = 1;
        while (odd < argc && (std::strcmp(argv[odd], "--help") == 0 || std::strcmp(argv[odd], "--version") == 0))
            ++odd;
        if (odd == argc)
            odd = 2;
        std::fprintf(stderr, "pelcfg: unexpected argument \"%s\" (pelcfg --help tells what it takes)\n", argv[odd]);
        return 2;
    }

    // A write past the file size limit, or to a closed pipe, is a failed
    // write the program sees and shows, not the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    std::string problem;
    if (!Posix::openTerminal(problem)) {
        // A break while it waited for the terminal (kill %1 of a job started
        // in the background) ends it as a break does: the terminal untouched.
        if (Posix::consoleDevice().breakRaised())
            return 255;
        std::fprintf(stderr, "pelcfg: %s\n", problem.c_str());
        return 1;
    }
    Posix::setReadStop(Posix::consoleDevice().breakRaised);
    const Platform platform = {Posix::consoleDevice(), Posix::fileServices(), exitProgram};
    runPelcfg(platform);
}
