// SPDX-License-Identifier: MIT
// The whole process through a pseudo-terminal: user and system time per
// key over many keys, less a run without keys, and write() calls per key.
#pragma once

#include <string>
#include <vector>

namespace ProcessCpu {

// Starts `command` in a new 80x25 pseudo-terminal with TERM=xterm-256color
// and a UTF-8 locale, in `directory`. Returns the child, or -1 with the
// reason in `failure`.
int spawn(const std::vector<std::string>& command, const char* directory, int& master, std::string& failure);

struct Figures {
    double microsecondsPerKey = -1;   // user + system
    double writesPerKey = -1;         // -1: not counted (no strace)
    std::string failure;
};

// Types `key` `keys` times, each once the screen of the one before has
// come; the program is then ended with SIGTERM.
Figures measure(const std::vector<std::string>& command, char key, int keys);

}  // namespace ProcessCpu
