// SPDX-License-Identifier: MIT
// Files in the current directory, for the terminal build and the tests.
//
// Only a regular file is ever read. A save replaces the file with a new one
// that keeps its owner, group and mode, through a link that the user owns;
// where no such replacement can be made, the file is overwritten in place.
#pragma once

#include "platform/platform.h"

namespace Posix {

const FileServices& fileServices();

// Asked before every read; once it answers true, every file reads as ended,
// so that a break is not kept waiting by a huge file. nullptr: never.
void setReadStop(bool (*stopRaised)());

// Why the last save failed, as one short phrase for the user ("Permission
// denied"); nullptr when no save has failed since the last one began.
const char* saveFailure();

}  // namespace Posix
