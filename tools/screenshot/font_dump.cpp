// FONTDUMP.COM: writes the video BIOS's 8x16 character font to FONT.BIN,
// 256 glyphs of as many bytes as the BIOS says a glyph has, so that the
// screenshot renderer draws with the very glyphs of the machine it ran on.
// Exit code 0 when the whole font is written, 1 otherwise.
#include <cstdint>

namespace {

const char fileName[] = "FONT.BIN";

// INT 21h function 3Ch: create or truncate; the handle, or -1.
int createFile(const char* name) {
    uint16_t ax;
    uint8_t failed;
    asm volatile("int $0x21\n\tsetc %1"
                 : "=a"(ax), "=qm"(failed)
                 : "a"(uint16_t(0x3C00)), "c"(uint16_t(0)), "d"(name)
                 : "memory", "cc");
    return failed ? -1 : ax;
}

// INT 21h function 40h from a buffer in another segment; bytes written.
uint16_t writeFar(int handle, uint16_t segment, uint16_t offset, uint16_t count) {
    uint16_t ax;
    uint8_t failed;
    // DS is switched for the call alone: nothing between the pushes touches
    // our own data.
    asm volatile("pushw %%ds\n\t"
                 "movw %%si, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds\n\t"
                 "setc %1"
                 : "=a"(ax), "=qm"(failed)
                 : "a"(uint16_t(0x4000)), "b"(uint16_t(handle)), "c"(count), "d"(offset), "S"(segment)
                 : "memory", "cc");
    return failed ? 0 : ax;
}

bool closeFile(int handle) {
    uint8_t failed;
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21\n\tsetc %1" : "+a"(ax), "=qm"(failed) : "b"(uint16_t(handle)) : "memory", "cc");
    return !failed;
}

}  // namespace

extern "C" int comMain() {
    // INT 10h AX=1130h BH=06h: ES:BP the 8x16 font, CX bytes a glyph.
    // BP and ES are the BIOS's outputs here and our own registers otherwise.
    uint16_t segment, offset, height;
    asm volatile("pushw %%bp\n\t"
                 "pushw %%es\n\t"
                 "int $0x10\n\t"
                 "movw %%es, %%ax\n\t"
                 "movw %%bp, %%bx\n\t"
                 "popw %%es\n\t"
                 "popw %%bp"
                 : "=a"(segment), "=b"(offset), "=c"(height)
                 : "a"(uint16_t(0x1130)), "b"(uint16_t(0x0600))
                 : "dx", "memory", "cc");
    if (height == 0 || height > 32)
        return 1;
    const int handle = createFile(fileName);
    if (handle < 0)
        return 1;
    const uint16_t size = uint16_t(256 * height);
    const bool written = writeFar(handle, segment, offset, size) == size;
    return closeFile(handle) && written ? 0 : 1;
}
