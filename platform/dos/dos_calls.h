// Calls into the PC BIOS and DOS, and access to memory outside the
// program's segment, for gcc's 16-bit real-mode code.
//
// The compiler keeps CS = DS = ES = SS and 32-bit registers whose high
// halves are zero; so pointers are plain offsets in our segment, ES is
// never left changed, and far memory goes through FS, which the compiler
// never uses.
#pragma once

#include <cstdint>

namespace Dos {

inline uint16_t offsetOf(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline uint8_t peekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
                 : "=q"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
    return value;
}

inline uint16_t peekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
    return value;
}

inline void pokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
                 : : "r"(segment), "r"(uint32_t{offset}), "q"(value) : "memory");
}

inline void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
                 : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

constexpr uint16_t biosDataSegment = 0x0040;

// The registers of one BIOS call, in and out.
struct Registers {
    uint16_t ax, bx, cx, dx;
};

// INT 10h. BP is saved: the scroll functions of early BIOSes destroy it.
inline void video(Registers& r) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "memory", "cc");
}

// INT 16h; false when the call answers with ZF set (function 01h: no key).
inline bool keyboard(uint16_t& ax) {
    bool zero;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(zero) : : "memory");
    return !zero;
}

// INT 21h with AX, BX, CX, DX; true when DOS reports a failure (CF set).
// AX holds the result or the error code afterwards.
inline bool call(uint16_t& ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(bx), "c"(cx), "d"(dx) : "memory");
    return failed;
}

struct FarPointer {
    uint16_t offset, segment;
};

// INT 21h function 35h.
inline FarPointer vector(uint8_t number) {
    FarPointer p;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "=b"(p.offset), "=r"(p.segment) : "a"(uint16_t(0x3500 | number)) : "memory");
    return p;
}

// INT 21h function 25h.
inline void setVector(uint8_t number, FarPointer p) {
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : : "a"(uint16_t(0x2500 | number)), "r"(p.segment), "d"(p.offset) : "memory");
}

[[noreturn]] inline void terminate(uint8_t code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)));
    __builtin_unreachable();
}

}  // namespace Dos
