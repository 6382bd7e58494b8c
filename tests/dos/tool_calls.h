// What only the DOS test tools and the font dump need of the machine:
// single bytes outside our segment, and INT 10h and INT 24h with every
// register (tool_interrupts.S, linked into the tools that call them).
#pragma once

#include <cstdint>

#include "platform/dos/dos_calls.h"

extern "C" bool dosInterrupt10WithSegments(Dos::Registers& r);
extern "C" bool dosInterrupt24WithSegments(Dos::Registers& r);

namespace ToolCalls {
inline uint8_t peekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
                 : "=q"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
    return value;
}

inline void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
                 : : "r"(segment), "r"(uint32_t{offset}), "q"(value) : "memory");
}

// INT 10h or INT 24h as interrupt<n, Segments::Given> does INT 21h.
inline bool interrupt10WithSegments(Dos::Registers& r) { return dosInterrupt10WithSegments(r); }
inline bool interrupt24WithSegments(Dos::Registers& r) { return dosInterrupt24WithSegments(r); }

}  // namespace ToolCalls
