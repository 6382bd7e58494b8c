// SPDX-License-Identifier: MIT
#include "tests/support/memory_files.h"

#include "colours/colour_file.h"
#include "platform/memory/files.h"

namespace MemoryFiles {

Colours::ColourScheme load(const std::string& bytes, uint16_t chunk) {
    ColourFile::initialise(Memory::fileServices(bytes, chunk));
    Colours::loadDefaultColours();
    ColourFile::loadColourFile();
    return Colours::colourScheme;
}

}  // namespace MemoryFiles
