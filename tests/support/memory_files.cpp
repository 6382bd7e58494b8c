#include "tests/support/memory_files.h"

#include "colours/colour_file.h"
#include "platform/memory/files.h"

namespace MemoryFiles {

ColourScheme load(const std::string& bytes, uint16_t chunk) {
    ColourFile::initialise(Memory::fileServices(bytes, chunk));
    loadDefaultColours();
    ColourFile::loadColourFile();
    return colourScheme;
}

}  // namespace MemoryFiles
