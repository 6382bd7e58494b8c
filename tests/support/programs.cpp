// SPDX-License-Identifier: MIT
#include "tests/support/programs.h"

#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace Programs {

pid_t start(const std::vector<std::string>& words, int output) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_RDWR);
        dup2(none, 0);
        dup2(output >= 0 ? output : none, 1);
        dup2(none, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int run(const std::vector<std::string>& words, std::string* output) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t child = start(words, out[1]);
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        if (output)
            output->append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = -1;
    if (child > 0)
        waitpid(child, &status, 0);
    return status;
}

std::vector<std::pair<std::string, std::string>> tracedCalls(const std::string& trace) {
    std::vector<std::pair<std::string, std::string>> calls;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find('(');
        if (open == std::string::npos || line.compare(0, 3, "+++") == 0 || line.compare(0, 3, "---") == 0)
            continue;
        calls.emplace_back(line.substr(0, open), line);
    }
    return calls;
}

Stretch tracedStretch(const std::string& trace, const CallTest& starts, const CallTest& ends) {
    Stretch stretch;
    bool inside = false;
    for (const auto& call : tracedCalls(trace)) {
        if (!inside) {
            ++stretch.before[call.first];
            inside = starts(call.first, call.second);
        } else if (ends(call.first, call.second)) {
            break;
        } else {
            stretch.inside.push_back(call.first);
        }
    }
    return stretch;
}

}  // namespace Programs
