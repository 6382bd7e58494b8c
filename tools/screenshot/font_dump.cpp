// FONTDUMP.COM: writes the video BIOS's 8x16 character font to FONT.BIN,
// 256 glyphs of as many bytes as the BIOS says a glyph has, so that the
// screenshot renderer draws with the very glyphs of the machine it ran on.
// Exit code 0 when the whole font is written, 1 otherwise.
#include "platform/dos/dos_calls.h"
#include "tests/dos/tool_calls.h"

extern "C" int comMain() {
    // INT 10h AX=1130h BH=06h: ES:BP the 8x16 font, CX bytes a glyph.
    Dos::Registers font;
    font.x.ax = 0x1130;
    font.x.bx = 0x0600;
    font.x.ds = font.x.es = Dos::ourSegment();
    ToolCalls::interrupt10WithSegments(font);
    const uint16_t height = font.x.cx;
    if (height == 0 || height > 32)
        return 1;
    static const char fileName[] = "FONT.BIN";
    const int32_t handle = Dos::call(0x3C00, 0, 0, fileName);   // CX 0: an ordinary file
    if (handle < 0)
        return 1;
    // The write takes the font where the BIOS keeps it, DS:DX.
    const uint16_t size = uint16_t(256 * height);
    Dos::Registers write;
    write.x.ax = 0x4000;
    write.x.bx = static_cast<uint16_t>(handle);
    write.x.cx = size;
    write.x.dx = font.x.bp;
    write.x.ds = font.x.es;
    write.x.es = Dos::ourSegment();
    const bool written = !Dos::interrupt<0x21, Dos::Segments::Given>(write) && write.x.ax == size;
    return Dos::call(0x3E00, static_cast<uint16_t>(handle), 0, nullptr) >= 0 && written ? 0 : 1;
}
