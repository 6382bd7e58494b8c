// SPDX-License-Identifier: MIT
// Other programs that tests run (strace, the FAT tools), and what strace
// writes of the calls it traced.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace Programs {

// Starts words[0] (a path) with the rest as its arguments; standard input
// and error on /dev/null, standard output to `output` (-1: /dev/null).
pid_t start(const std::vector<std::string>& words, int output = -1);

// Runs it to its end; its standard output in `output`, where given. The
// status as waitpid gives it.
int run(const std::vector<std::string>& words, std::string* output = nullptr);

// The system calls in strace's output (-o FILE's content), in order: the
// name and the whole line of each; signals and exits are left out.
std::vector<std::pair<std::string, std::string>> tracedCalls(const std::string& trace);

// One stretch of a trace, a save say: the names of the calls after the one
// `starts` answers true for and before the one `ends` does; and how many of
// each name came up to the start, the start itself included, as strace's
// when=N counts them.
struct Stretch {
    std::vector<std::string> inside;
    std::map<std::string, int> before;
};
using CallTest = std::function<bool(const std::string& name, const std::string& line)>;
Stretch tracedStretch(const std::string& trace, const CallTest& starts, const CallTest& ends);

}  // namespace Programs
