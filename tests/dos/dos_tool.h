// SPDX-License-Identifier: MIT
// What the small DOS test programs share: their command line and numbers.
#pragma once

#include <cstdint>

#include "platform/dos/dos_calls.h"

namespace Tool {

// The command tail from the PSP, without its leading blanks, as a C string.
inline char* commandTail() {
    // The PSP is at offset 0 of our segment; the barrier keeps the compiler
    // from taking that for a null pointer.
    uintptr_t psp = 0;
    asm("" : "+r"(psp));
    char* tail = reinterpret_cast<char*>(psp + 0x81);
    const uint8_t length = *reinterpret_cast<const uint8_t*>(psp + 0x80);
    tail[length < 127 ? length : 126] = '\0';
    while (*tail == ' ' || *tail == '\t')
        ++tail;
    return tail;
}

// The next blank-separated word of text, NUL-terminated in place; text
// moves past it.
inline char* nextWord(char*& text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    char* word = text;
    while (*text && *text != ' ' && *text != '\t')
        ++text;
    if (*text)
        *text++ = '\0';
    return word;
}

// A decimal number; -1 when the text is not one.
inline int32_t number(const char* text) {
    int32_t value = 0;
    if (!*text)
        return -1;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9' || value > 65535)
            return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

inline void print(const char* text) {
    for (; *text; ++text) {
        Dos::Registers r;
        r.x.ax = 0x0200;
        r.x.dx = static_cast<uint8_t>(*text);
        Dos::interrupt<0x21>(r);
    }
}

}  // namespace Tool
