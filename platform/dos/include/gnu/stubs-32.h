// SPDX-License-Identifier: MIT
/* The DOS build is freestanding: it takes only the compiler's own headers
   (<cstdint>, <type_traits>, ...) from the C++ library. Their common
   configuration header pulls in this list of the 32-bit C library's
   unimplemented functions, which a DOS program has no use for, so an
   empty list spares the build the 32-bit C library headers. */
