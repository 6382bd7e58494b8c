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

inline uint16_t peekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
    return value;
}

inline void pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
                 : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

constexpr uint16_t biosDataSegment = 0x0040;

// The segment of the program, its code and its data alike.
inline uint16_t ourSegment() {
    uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

// The registers of a BIOS or DOS call, in and out, as words (x) or bytes
// (h). Only the registers a call reads need a value: the others go in as
// whatever they hold, with no code spent on them. flags comes back with
// CF and ZF (with Segments::Given, the whole FLAGS word).
union Registers {
    struct {
        uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
    } x;
    struct {
        uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    } h;

    // Each empty statement says the field holds what its register holds,
    // so that the compiler neither clears registers a call does not read
    // nor warns of them.
    [[gnu::always_inline]] Registers() {
        asm("" : "=a"(x.ax));
        asm("" : "=b"(x.bx));
        asm("" : "=c"(x.cx));
        asm("" : "=d"(x.dx));
    }
};

constexpr uint16_t carryFlag = 0x0001, zeroFlag = 0x0040;

// Ours: AX, BX, CX and DX in and out; DS = ES = our segment, as the
// compiler keeps them, and SI, DI and BP stay as they are. Given: every
// register of the structure goes in and comes back (a far buffer, a
// vector, a pointer the BIOS hands out in ES:BP, ES:DI), in a call kept
// out of line (interrupt.S). DS and ES are loaded as they are: a call
// that reads neither may leave them unset, as any value is a segment in
// real mode.
enum class Segments { Ours, Given };

extern "C" bool dosInterrupt21WithSegments(Registers& r);

// INT number with the registers r; true when it sets CF, which DOS and
// most BIOS functions use to report a failure. BP is saved around INT 10h:
// the scroll functions of early BIOSes destroy it (and a clobber would not
// do: the compiler refuses one where a function keeps a frame pointer).
template <uint8_t number, Segments segments = Segments::Ours>
[[gnu::always_inline]] inline bool interrupt(Registers& r) {
    if constexpr (segments == Segments::Given) {
        static_assert(number == 0x21, "interrupt.S has no such call; the tools have theirs in tests/dos/tool_calls.h");
        return dosInterrupt21WithSegments(r);
    } else {
        bool carry, zero;
        if constexpr (number == 0x10)
            asm volatile("pushl %%ebp\n\tint %[n]\n\tpopl %%ebp"
                         : "+a"(r.x.ax), "+b"(r.x.bx), "+c"(r.x.cx), "+d"(r.x.dx), "=@ccc"(carry), "=@ccz"(zero)
                         : [n] "i"(number)
                         : "memory");
        else
            asm volatile("int %[n]"
                         : "+a"(r.x.ax), "+b"(r.x.bx), "+c"(r.x.cx), "+d"(r.x.dx), "=@ccc"(carry), "=@ccz"(zero)
                         : [n] "i"(number)
                         : "memory");
        r.x.flags = static_cast<uint16_t>((carry ? carryFlag : 0) | (zero ? zeroFlag : 0));
        return carry;
    }
}

// INT 21h with AX, BX, CX and DS:DX as given, as the handle calls take
// them: what DOS answers in AX, or -1 when it reports a failure.
inline int32_t call(uint16_t ax, uint16_t bx, uint16_t cx, const void* dx) {
    Registers r;
    r.x.ax = ax;
    r.x.bx = bx;
    r.x.cx = cx;
    r.x.dx = offsetOf(dx);
    return interrupt<0x21>(r) ? -1 : r.x.ax;
}

struct FarPointer {
    uint16_t offset, segment;
};

// INT 21h function 35h.
inline FarPointer vector(uint8_t number) {
    Registers r;
    r.x.ax = static_cast<uint16_t>(0x3500 | number);
    interrupt<0x21, Segments::Given>(r);
    return {r.x.bx, r.x.es};
}

// INT 21h function 25h.
inline void setVector(uint8_t number, FarPointer p) {
    Registers r;
    r.x.ax = static_cast<uint16_t>(0x2500 | number);
    r.x.dx = p.offset;
    r.x.ds = p.segment;
    interrupt<0x21, Segments::Given>(r);
}

[[noreturn]] inline void terminate(uint8_t code) {
    Registers r;
    r.x.ax = static_cast<uint16_t>(0x4C00 | code);
    interrupt<0x21>(r);
    __builtin_unreachable();
}

}  // namespace Dos
