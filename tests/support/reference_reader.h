// SPDX-License-Identifier: MIT
// A second, independent reading of PEL.CFG's bytes, written straight from
// the file's rules with std::string and 64-bit numbers, to check the
// program's fixed-buffer reader against.
#pragma once

#include <cstdint>
#include <string>

#include "colours/colour_scheme.h"

namespace Reference {

struct Colours {
    bool fromFile;        // false: the defaults
    uint8_t values[5];    // file order
    // The same values as the program keeps them (its fields are in file order).
    ::Colours::ColourScheme scheme() const { return ::Colours::ColourScheme{values[0], values[1], values[2], values[3], values[4]}; }
};

Colours readColourFile(const std::string& bytes);

}  // namespace Reference
