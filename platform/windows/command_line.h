// SPDX-License-Identifier: MIT
// What pelcfg.exe does with its arguments: none runs the program; --help
// and --version print and end; anything else is a mistake. And how it says
// what went wrong.
#pragma once

namespace Windows {

// -1: run the program. Otherwise the exit code, once the text is printed.
// The arguments as the user typed them, whatever the code page.
int handleArguments(int argc, wchar_t** argv);

// One line on standard error, its end added: to a console as the console's
// characters, elsewhere (a file, a pipe) in UTF-8.
void writeError(const wchar_t* line);

}  // namespace Windows
