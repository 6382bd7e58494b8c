// SPDX-License-Identifier: MIT
// What pelcfg.exe does with its arguments: none runs the program; --help
// and --version print and end; anything else is a mistake.
#pragma once

namespace Windows {

// -1: run the program. Otherwise the exit code, once the text is printed.
int handleArguments(int argc, char** argv);

}  // namespace Windows
