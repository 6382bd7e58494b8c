// SPDX-License-Identifier: MIT
// Arbitrary bytes as PEL.CFG: the reader never crashes or hangs, agrees with
// an independent reading of the same bytes, and whatever it loads, the
// writer's file of it reads back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/memory/files.h"
#include "tests/support/memory_files.h"
#include "tests/support/reference_reader.h"

namespace {

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The platform may hand the file over in any block size.
    const uint16_t chunk = static_cast<uint16_t>(size ? 1 + data[size - 1] % 600 : 512);

    const Colours::ColourScheme loaded = MemoryFiles::load(bytes, chunk);
    if (!Memory::allFilesClosed())
        failed("the file was left open");
    const Reference::Colours expected = Reference::readColourFile(bytes);
    if (loaded != expected.scheme())
        failed("the reader disagrees with the independent reading");

    Colours::colourScheme = loaded;
    uint8_t written[ColourFile::longestColourFile];
    const uint16_t length = ColourFile::formatColourFile(written);
    const Colours::ColourScheme again = MemoryFiles::load(std::string(reinterpret_cast<char*>(written), length), chunk);
    if (again != loaded)
        failed("the writer's file does not read back the same");
    return 0;
}
