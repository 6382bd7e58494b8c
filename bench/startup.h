// Whole-process start-up: the real program in a pseudo-terminal, timed from
// the fork to the moment a terminal emulator shows the first complete screen.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/screen_encoder.h"

namespace Startup {

struct Result {
    std::vector<double> milliseconds;   // one per run that reached the screen
    std::string failure;                // why a run did not, empty when none failed
};

// `expected` is the start-up screen as the program draws it; a run is
// complete when every character of it shows. Each run waits at most
// `timeoutMs`; the program is then killed, as it waits for a key.
Result measure(const std::string& program, const Cell (&expected)[ScreenEncoding::rows][ScreenEncoding::columns],
               int runs, int timeoutMs = 5000);

}  // namespace Startup
