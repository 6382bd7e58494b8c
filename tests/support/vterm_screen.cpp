/*
 * Feeds program output through libvterm and translates the resulting cells back into PC character
 * and attribute bytes. Bytes enter through feed and change the emulator's state; cell then reads
 * one position, maps its glyph through Cp437 and its colours through cgaIndex, and collects
 * whatever has no PC equivalent in the problem text. Cursor visibility takes another path:
 * libvterm reports it through a callback that writes straight into the object's own flag.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "platform/terminal/cp437.h"

namespace {

// Indexed by PC colour number, as 0xRRGGBB: bit 0 is blue, bit 1 green, bit 2 red and bit 3
// brightness. Entry 6 is brown, AA5500, and not the regular AAAA00.
const uint32_t cga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The 256-colour palette's nearest colours to the CGA's, in CGA order.
const int nearestIndexes[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// CGA colour number of a terminal colour, or -1.
int cgaIndex(const VTermColor& colour) {
    // Colours arrive either as a palette index or as direct RGB. Indexes up to 15 get their red
    // and blue bits swapped: ANSI 1 (red) becomes 4, and ANSI 12 (bright blue) becomes 9.
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        const int index = colour.indexed.idx;
        if (index > 15) {
            // Only an exact entry counts: index 130 is found at position 6, brown, while 131 is in
            // no position and gives -1.
            for (int i = 0; i < 16; ++i)
                if (nearestIndexes[i] == index)
                    return i;
            return -1;
        }
        // ANSI numbers red-green-blue from bit 0, the PC blue-green-red.
        return (index & 8) | ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2);
    }
    // Packed to the layout of the cga table and matched exactly, so 170, 85, 0 becomes 0xAA5500
    // and gives 6, but one step off in any channel gives -1.
    const uint32_t rgb = (static_cast<uint32_t>(colour.rgb.red) << 16) |
                         (static_cast<uint32_t>(colour.rgb.green) << 8) | colour.rgb.blue;
    for (int i = 0; i < 16; ++i)
        if (cga[i] == rgb)
            return i;
    return -1;
}

int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
        *static_cast<bool*>(user) = value->boolean != 0;
    return 1;
}

// The slots are positional; the fourth is the one libvterm calls for terminal property changes.
// libvterm keeps the pointer, so the table has to outlive every terminal.
const VTermScreenCallbacks callbacks = {
    nullptr, nullptr, nullptr, onTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns) {
    terminal = vterm_new(rows, columns);
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    // Registered before the reset so that the visibility the reset reports already reaches the
    // flag. The emulator holds the address of this object's member, so the object must stay where
    // it is.
    vterm_screen_set_callbacks(screen, &callbacks, &visible);
    vterm_screen_reset(screen, 1);
}

// Frees the screen layer too, which belongs to the terminal.
VtermScreen::~VtermScreen() { vterm_free(terminal); }

void VtermScreen::feed(const std::string& bytes) { vterm_input_write(terminal, bytes.data(), bytes.size()); }

void VtermScreen::resize(int rows, int columns) { vterm_set_size(terminal, rows, columns); }

VtermScreen::Cell VtermScreen::cell(int row, int column, bool defaultIsGrey, bool brightBackground) const {
    VTermScreenCell seen;
    VTermPos position;
    position.row = row;
    position.col = column;
    Cell result;
    if (!vterm_screen_get_cell(screen, position, &seen)) {
        result.problem = "outside the terminal";
        return result;
    }
    // An erased cell holds no character, and nothing after it counts.
    const bool erased = seen.chars[0] == 0;
    const uint32_t glyph = erased ? ' ' : seen.chars[0];
    const int character = Cp437::fromUnicode(glyph);
    // A second code point means a combining mark, and a width of 2 a wide character; neither fits
    // one PC cell.
    if (character < 0 || (!erased && seen.chars[1] != 0) || seen.width != 1)
        result.problem += " glyph U+" + std::to_string(glyph) + " is no single code page 437 character;";
    else
        result.character = static_cast<uint8_t>(character);

    // -2 marks a default colour and -1 one outside the palette, so each gets its own message. The
    // default test comes first because cgaIndex would treat a default colour like an ordinary one.
    int foreground = VTERM_COLOR_IS_DEFAULT_FG(&seen.fg) ? (defaultIsGrey ? 7 : -2) : cgaIndex(seen.fg);
    int background = VTERM_COLOR_IS_DEFAULT_BG(&seen.bg) ? (defaultIsGrey ? 0 : -2) : cgaIndex(seen.bg);
    if (foreground == -2 || background == -2)
        result.problem += " the terminal's default colours;";
    if (foreground == -1 || background == -1)
        result.problem += " a colour outside the CGA palette;";
    if (background > 7 && !brightBackground)
        result.problem += " a bright background;";
    const bool bit7 = brightBackground ? background > 7 : seen.attrs.blink;
    if (brightBackground && seen.attrs.blink)
        result.problem += " blink;";
    if (seen.attrs.bold || seen.attrs.underline || seen.attrs.italic || seen.attrs.reverse || seen.attrs.strike)
        result.problem += " bold, underline, italic, reverse or strike;";
    if (foreground < 0)
        foreground = 7;
    if (background < 0)
        background = 0;
    // Foreground 15 on background 9 with brightBackground gives 0x0F, 0x10 and 0x80, together
    // 0x9F. The mask drops the background's brightness bit, which bit7 carries instead.
    result.attribute = static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                            (bit7 ? 0x80 : 0));
    return result;
}

int VtermScreen::cursorRow() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return position.row;
}

int VtermScreen::cursorColumn() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return position.col;
}
