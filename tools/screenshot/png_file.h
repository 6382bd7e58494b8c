// SPDX-License-Identifier: MIT
// Writes a palette image as a PNG file.
#pragma once

#include "tools/screenshot/text_screen.h"

namespace PngFile {

// false (with a line on standard error) when the file cannot be written.
bool write(const char* path, const TextScreen::Image& image);

}  // namespace PngFile
