// SPDX-License-Identifier: MIT
// Who made the program and under which licence, with the version the
// build sets (PELCFG_VERSION): what --version prints, and what PELCFG.COM
// carries for FIND and strings. A fact of the whole program, not of the
// menu: every room and every port may include it.
#pragma once

#ifndef PELCFG_VERSION
#error "the build sets PELCFG_VERSION"
#endif

#define PELCFG_COPYRIGHT "Copyright (C) 2026 the pelcfg authors"

// GNU style: name and version, copyright, licence, no warranty.
#define PELCFG_VERSION_TEXT                                                 \
    "pelcfg " PELCFG_VERSION "\n" PELCFG_COPYRIGHT "\n"                     \
    "License MIT: <https://opensource.org/license/mit>\n"                   \
    "This is free software: you are free to change and redistribute it.\n" \
    "There is NO WARRANTY, to the extent permitted by law.\n"
