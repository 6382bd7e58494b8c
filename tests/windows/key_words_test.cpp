// Windows console key events to BIOS key words, without Windows.
#include <gtest/gtest.h>

#include "platform/windows/key_words.h"

namespace {

using Windows::KeyWords::KeyEvent;

// The control key bits of a Windows console key event; the values must stay those of the Windows
// headers. AltGr arrives as leftCtrl and rightAlt together.
constexpr uint32_t none = 0, shift = 0x0010, leftAlt = 0x0002, rightAlt = 0x0001, leftCtrl = 0x0008,
                   enhanced = 0x0100;

struct Case {
    const char* what;
    KeyEvent event;
    // Wider than the 16-bit key word, so that -1 can mean that the event gives no key.
    int word;
};

// A word is the scan code in the high byte and the code page 437 character in the low one: 'c' on
// scan code 46 (0x2E) gives 0x2E63, and U+00E9 becomes 0x82.
TEST(WindowsKeyWords, EventsGiveThePcKeyWords) {
    // Alt clears the character, and on the digit row it also moves the scan code: 2 becomes 0x78
    // and 13 becomes 0x83. Ctrl with Alt and a character counts as typed text, so '@' survives.
    // Releases give nothing, except Alt's own when it carries a character composed on the keypad,
    // which comes with scan code 0.
    const Case cases[] = {
        {"c", {true, 'C', 46, 'c', none}, 0x2E63},
        {"Shift+S", {true, 'S', 31, 'S', shift}, 0x1F53},
        {"Enter", {true, 0x0D, 28, 13, none}, 0x1C0D},
        {"Backspace", {true, 0x08, 14, 8, none}, 0x0E08},
        {"Tab", {true, 0x09, 15, 9, none}, 0x0F09},
        {"Esc with its character", {true, 0x1B, 1, 27, none}, 0x011B},
        {"Esc without one", {true, 0x1B, 1, 0, none}, 0x011B},
        {"Ctrl+A", {true, 'A', 30, 1, leftCtrl}, 0x1E01},
        {"Up", {true, 0x26, 72, 0, enhanced}, 0x4800},
        {"Home on the keypad", {true, 0x24, 71, 0, none}, 0x4700},
        {"F1", {true, 0x70, 59, 0, none}, 0x3B00},
        {"F10", {true, 0x79, 68, 0, none}, 0x4400},
        {"F11", {true, 0x7A, 0x57, 0, none}, 0x8500},
        {"F12", {true, 0x7B, 0x58, 0, none}, 0x8600},
        {"Alt+X", {true, 'X', 45, 'x', leftAlt}, 0x2D00},
        {"right Alt+S", {true, 'S', 31, 's', rightAlt}, 0x1F00},
        {"Alt+1", {true, '1', 2, '1', leftAlt}, 0x7800},
        {"Alt+=", {true, 0xBB, 13, '=', leftAlt}, 0x8300},
        {"AltGr+E types a character", {true, 'E', 18, 0x20AC, leftCtrl | rightAlt}, -1},
        {"AltGr+Q types @", {true, 'Q', 16, '@', leftCtrl | rightAlt}, 0x1040},
        {"e acute", {true, 0xDE, 40, 0xE9, none}, 0x2882},
        {"box drawing", {true, 0, 0x10, 0x2550, none}, 0x10CD},
        {"a character outside code page 437", {true, 0, 0, 0x0416, none}, -1},
        {"Alt+keypad 1 3 0, released", {false, 0x12, 56, 0xE9, none}, 0x0082},
        {"Alt released alone", {false, 0x12, 56, 0, none}, -1},
        {"c released", {false, 'C', 46, 'c', none}, -1},
        {"Shift pressed", {true, 0x10, 42, 0, shift}, -1},
        {"Ctrl pressed", {true, 0x11, 29, 0, leftCtrl}, -1},
        {"Alt pressed", {true, 0x12, 56, 0, leftAlt}, -1},
        {"Caps Lock", {true, 0x14, 58, 0, none}, -1},
        {"left Windows key", {true, 0x5B, 0x5B, 0, enhanced}, -1},
        {"a sequence the console did not know", {true, 0, 0, 0, none}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Windows::KeyWords::fromEvent(c.event), c.word) << c.what;
}

}  // namespace
