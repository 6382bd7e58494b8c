// A second, independent reading of PEL.CFG's bytes, written straight from
// the file's rules with std::string and 64-bit numbers, to check the
// program's fixed-buffer reader against.
#pragma once

#include <cstdint>
#include <string>

namespace Reference {

struct Colours {
    bool fromFile;        // false: the defaults
    uint8_t values[5];    // file order
};

Colours readColourFile(const std::string& bytes);

}  // namespace Reference
