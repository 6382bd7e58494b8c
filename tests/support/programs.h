// SPDX-License-Identifier: MIT
// Other programs that tests run (strace, the FAT tools), and what strace
// writes of the calls it traced.
#pragma once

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

}  // namespace Programs
