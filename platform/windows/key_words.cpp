#include "platform/windows/key_words.h"

#include "platform/terminal/cp437.h"

namespace Windows::KeyWords {

namespace {

// Values of the Windows console API.
constexpr uint32_t rightAlt = 0x0001, leftAlt = 0x0002, rightCtrl = 0x0004, leftCtrl = 0x0008;
constexpr uint16_t vkMenu = 0x12, vkEscape = 0x1B;

bool onlyModifies(uint16_t virtualKey) {
    switch (virtualKey) {
    case 0x10: case 0x11: case 0x12:               // Shift, Ctrl, Alt
    case 0x14: case 0x90: case 0x91:               // Caps, Num and Scroll Lock
    case 0x5B: case 0x5C: case 0x5D:               // the Windows keys, Menu
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5:   // left and right Shift, Ctrl, Alt
        return true;
    default:
        return false;
    }
}

// The console numbers F11 and F12 as the keyboard does; the BIOS moved them.
uint8_t biosScanCode(uint16_t scanCode) {
    const uint8_t code = static_cast<uint8_t>(scanCode);
    if (code == 0x57) return 0x85;
    if (code == 0x58) return 0x86;
    return code;
}

int withCharacter(uint8_t scan, uint16_t character) {
    if (character < 0x80)
        return scan << 8 | character;
    const int byte = Cp437::fromUnicode(character);
    return byte < 0 ? -1 : scan << 8 | byte;
}

}  // namespace

int fromEvent(const KeyEvent& event) {
    // Alt held while digits are typed on the keypad: the character comes
    // with Alt's release, as the BIOS gives it, without a scan code.
    if (!event.down)
        return event.virtualKey == vkMenu && event.character != 0 ? withCharacter(0, event.character) : -1;
    if (onlyModifies(event.virtualKey) || (event.virtualKey == 0 && event.scanCode == 0))
        return -1;
    uint8_t scan = biosScanCode(event.scanCode);
    const bool alt = (event.controlState & (leftAlt | rightAlt)) != 0;
    const bool ctrl = (event.controlState & (leftCtrl | rightCtrl)) != 0;
    // Alt with a key is the PC's Alt code: no character. (Ctrl and Alt
    // together is AltGr on many keyboards, which types characters.)
    if (alt && !ctrl) {
        if (scan >= 0x02 && scan <= 0x0D)   // the digit row, - and =
            scan = static_cast<uint8_t>(scan - 0x02 + 0x78);
        return scan << 8;
    }
    uint16_t character = event.character;
    if (character == 0 && event.virtualKey == vkEscape)
        character = 27;   // not every console fills it in
    if (character == 0)
        return scan << 8;   // an extended key: arrows, F-keys, Home...
    return withCharacter(scan, character);
}

}  // namespace Windows::KeyWords
