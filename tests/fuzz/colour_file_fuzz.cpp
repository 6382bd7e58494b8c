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
#include "tests/support/memory_files.h"
#include "tests/support/reference_reader.h"

namespace {

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool same(const ColourScheme& scheme, const uint8_t values[5]) {
    const uint8_t got[5] = {scheme.mainBackground, scheme.mainForeground, scheme.statusBackground,
                            scheme.statusForeground, scheme.highlight};
    return std::memcmp(got, values, 5) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The platform may hand the file over in any block size.
    const uint16_t chunk = static_cast<uint16_t>(size ? 1 + data[size - 1] % 600 : 512);

    const ColourScheme loaded = MemoryFiles::load(bytes, chunk);
    if (!MemoryFiles::allClosed())
        failed("the file was left open");
    const Reference::Colours expected = Reference::readColourFile(bytes);
    if (!same(loaded, expected.values))
        failed("the reader disagrees with the independent reading");

    colourScheme = loaded;
    uint8_t written[168];
    const uint16_t length = ColourFile::formatColourFile(written);
    const ColourScheme again = MemoryFiles::load(std::string(reinterpret_cast<char*>(written), length), chunk);
    if (std::memcmp(&again, &loaded, sizeof loaded) != 0)
        failed("the writer's file does not read back the same");
    return 0;
}
