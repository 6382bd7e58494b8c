// SPDX-License-Identifier: MIT
#include "tests/support/memory_files.h"

#include "colours/colour_file.h"
#include "platform/memory/files.h"

#include <cstdio>
#include <cstdlib>

namespace MemoryFiles {

void unexpectedEnd(uint8_t code) {
    std::fprintf(stderr, "the colour file ended the run with exit code %d\n", code);
    std::abort();
}

Colours::ColourScheme load(const std::string& bytes, uint16_t chunk) {
    ColourFile::initialise(Memory::fileServices(bytes, chunk), unexpectedEnd);
    Colours::loadDefaultColours();
    ColourFile::loadColourFile();
    return Colours::colourScheme;
}

}  // namespace MemoryFiles
