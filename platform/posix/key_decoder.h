// SPDX-License-Identifier: MIT
// Terminal input bytes, with the time each arrived, to PC BIOS key words.
//
// Pure: no I/O and no clock of its own, so that any byte stream can be fed
// through it in a test. A key word has the scan code in the high byte and
// the character in the low byte; an extended key has character 0.
#pragma once

#include <cstdint>

namespace KeyDecoding {

// How long a lone ESC (or an unfinished sequence) waits for its next byte
// unless ESCDELAY says otherwise: long enough for an arrow key whose bytes
// come apart over a slow link, short enough not to feel sluggish.
constexpr uint64_t defaultEscapeDelayMs = 100;
// The longest wait ESCDELAY can ask for.
constexpr uint64_t longestEscapeDelayMs = 10000;
// How long a mouse report or a paste, once begun, waits for its next byte
// (or the ESC delay, where that is longer). A terminal sends either in one
// go, so a pause this long means its end was lost; until then no byte of
// it may come out as a key.
constexpr uint64_t reportPatienceMs = 1000;

// ESCDELAY as ncurses reads it, in milliseconds: decimal digits alone (a
// longer wait than the longest is cut to it); anything else, or nothing,
// gives the default.
uint64_t escapeDelayFrom(const char* text);

// PC scan codes of the extended keys that terminals send as sequences.
namespace Scan {
constexpr uint8_t up = 72, down = 80, left = 75, right = 77;
constexpr uint8_t home = 71, end = 79, pageUp = 73, pageDown = 81;
constexpr uint8_t insert = 82, del = 83;
constexpr uint8_t f1 = 59;   // F1-F10 are 59-68
constexpr uint8_t f11 = 133, f12 = 134;
constexpr uint8_t shiftTab = 15;
}  // namespace Scan

// Ctrl-@ (byte 0): the PC gives it as an extended key with scan code 3.
constexpr uint16_t ctrlAtKey = 0x0300;
// An escape sequence or character that has no PC key: an extended key all
// the same, so that a program skipping extended keys skips it whole.
constexpr uint16_t otherExtendedKey = 0x0000;

constexpr uint16_t extendedKey(uint8_t scanCode) { return static_cast<uint16_t>(scanCode << 8); }

// At most three words come out of one call.
struct Keys {
    uint16_t words[3];
    uint8_t count = 0;
};

class Decoder {
public:
    explicit Decoder(uint64_t escapeDelayMs = defaultEscapeDelayMs) : escapeDelayMs(escapeDelayMs) {}
    void setEscapeDelay(uint64_t ms) { escapeDelayMs = ms; }
    // One byte that arrived at nowMs (milliseconds, never decreasing).
    // A sequence that had waited the escape delay or more is finished
    // first; bytes that arrived together are never parted.
    Keys feed(uint8_t byte, uint64_t nowMs);
    // Nothing arrived until nowMs: a sequence that has waited the escape
    // delay is finished as it stands (a lone ESC becomes the key 27).
    Keys advance(uint64_t nowMs);
    // Bytes wait for what follows them; deadline() is when advance() ends the wait.
    bool waiting() const { return state != State::Ground; }
    uint64_t deadline() const { return lastByteMs + wait(); }
    // Inside a mouse report or a paste: what still comes of it is no key,
    // and must not reach the shell after the run either.
    bool insideReport() const { return state == State::Mouse || state == State::Paste; }
    // Forget any unfinished key (the keyboard buffer was emptied). A mouse
    // report or a paste that has begun is still dropped to its end, as the
    // rest of it is still on its way.
    void reset();

private:
    enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8, Mouse, Paste };

    void process(uint8_t byte, Keys& keys);
    void finish(Keys& keys);
    void startUtf8(uint8_t byte, bool afterEscape, Keys& keys);
    uint16_t sequenceKey(uint8_t final) const;
    bool collect(uint8_t byte);
    bool takeReport(uint8_t final);
    void mouseValue(uint8_t byte);
    uint64_t wait() const;

    uint64_t escapeDelayMs;
    State state = State::Ground;
    uint64_t lastByteMs = 0;
    // The sequence so far: parameter bytes, and whether anything else came.
    char parameters[16];
    uint8_t parameterLength = 0;
    bool unusual = false;   // intermediate bytes, or parameters too long to keep
    // A UTF-8 character so far.
    uint32_t codePoint = 0;
    uint32_t smallestCodePoint = 0;
    uint8_t continuationBytes = 0;
    bool altCharacter = false;
    // A mouse report's values still to come, and whether the last one
    // began as a two-byte UTF-8 character.
    uint8_t mouseValuesLeft = 0;
    bool mouseLeadByte = false;
    // How much of the paste's end (ESC [ 2 0 1 ~) has come.
    uint8_t pasteEndMatched = 0;
};

}  // namespace KeyDecoding
