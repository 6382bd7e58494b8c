// SPDX-License-Identifier: MIT
// How gtest shows a Colours::ColourScheme: its five values, in file order.
#pragma once

#include <ostream>

#include "colours/colour_scheme.h"

inline void PrintTo(const Colours::ColourScheme& scheme, std::ostream* out) {
    *out << "{" << int(scheme.mainBackground) << ", " << int(scheme.mainForeground) << ", "
         << int(scheme.statusBackground) << ", " << int(scheme.statusForeground) << ", " << int(scheme.highlight)
         << "}";
}
