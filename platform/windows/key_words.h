// A Windows console key event as the BIOS key word a PC keyboard gives:
// scan code in the high byte, the code page 437 character in the low byte,
// 0 there for a key without one. Pure, so that it is tested anywhere.
#pragma once

#include <cstdint>

namespace Windows::KeyWords {

// The fields of a KEY_EVENT_RECORD that matter here.
struct KeyEvent {
    bool down;
    uint16_t virtualKey;
    uint16_t scanCode;
    uint16_t character;      // UTF-16 unit; 0 for none
    uint32_t controlState;   // the console's *_PRESSED bits
};

// The key word, or -1 when the event is no key for the program (a key
// released, Shift or another key that only modifies, a character that code
// page 437 lacks).
int fromEvent(const KeyEvent& event);

}  // namespace Windows::KeyWords
