// SPDX-License-Identifier: MIT
#include "platform/posix/key_decoder.h"

#include "platform/terminal/cp437.h"

namespace KeyDecoding {

namespace {

constexpr uint8_t escape = 0x1B;

void emit(Keys& keys, uint16_t word) { keys.words[keys.count++] = word; }

bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

// Alt with a letter or digit is an extended key on the PC too, with the
// scan code of the key itself (Alt+digits from 78h).
uint16_t altKey(uint8_t byte) {
    static const char qwerty[] = "qwertyuiop";   // scan codes 10h-19h
    static const char asdf[] = "asdfghjkl";      // 1Eh-26h
    static const char zxcv[] = "zxcvbnm";        // 2Ch-32h
    const uint8_t lower = (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
    for (uint8_t i = 0; qwerty[i]; ++i)
        if (qwerty[i] == lower) return extendedKey(static_cast<uint8_t>(0x10 + i));
    for (uint8_t i = 0; asdf[i]; ++i)
        if (asdf[i] == lower) return extendedKey(static_cast<uint8_t>(0x1E + i));
    for (uint8_t i = 0; zxcv[i]; ++i)
        if (zxcv[i] == lower) return extendedKey(static_cast<uint8_t>(0x2C + i));
    if (byte >= '1' && byte <= '9') return extendedKey(static_cast<uint8_t>(0x78 + byte - '1'));
    if (byte == '0') return extendedKey(0x81);
    if (byte == '-') return extendedKey(0x82);
    if (byte == '=') return extendedKey(0x83);
    return otherExtendedKey;
}

// The number after ESC [ of the ~ keys (ESC [ 5 ~, ESC [ 15 ; 2 ~).
uint16_t tildeKey(int number) {
    switch (number) {
    case 1: case 7: return extendedKey(Scan::home);
    case 2: return extendedKey(Scan::insert);
    case 3: return extendedKey(Scan::del);
    case 4: case 8: return extendedKey(Scan::end);
    case 5: return extendedKey(Scan::pageUp);
    case 6: return extendedKey(Scan::pageDown);
    case 11: case 12: case 13: case 14: case 15:   // F1-F4 of older xterms and rxvt, F5
        return extendedKey(static_cast<uint8_t>(Scan::f1 + number - 11));
    case 17: case 18: case 19: case 20: case 21:   // F6-F10
        return extendedKey(static_cast<uint8_t>(Scan::f1 + 5 + number - 17));
    case 23: return extendedKey(Scan::f11);
    case 24: return extendedKey(Scan::f12);
    default: return otherExtendedKey;
    }
}

// Cursor keys, Home/End and F1-F4 by their final letter.
uint16_t letterKey(uint8_t final) {
    switch (final) {
    case 'A': return extendedKey(Scan::up);
    case 'B': return extendedKey(Scan::down);
    case 'C': return extendedKey(Scan::right);
    case 'D': return extendedKey(Scan::left);
    case 'H': return extendedKey(Scan::home);
    case 'F': return extendedKey(Scan::end);
    case 'P': case 'Q': case 'R': case 'S': return extendedKey(static_cast<uint8_t>(Scan::f1 + final - 'P'));
    default: return otherExtendedKey;
    }
}

}  // namespace

void Decoder::reset() {
    if (insideReport())
        return;
    state = State::Ground;
    parameterLength = 0;
    unusual = false;
}

uint64_t escapeDelayFrom(const char* text) {
    if (!text || !*text)
        return defaultEscapeDelayMs;
    uint64_t ms = 0;
    for (const char* digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return defaultEscapeDelayMs;
        if (ms < longestEscapeDelayMs)
            ms = ms * 10 + static_cast<uint64_t>(*digit - '0');
    }
    return ms < longestEscapeDelayMs ? ms : longestEscapeDelayMs;
}

uint64_t Decoder::wait() const {
    if (!insideReport())
        return escapeDelayMs;
    return escapeDelayMs > reportPatienceMs ? escapeDelayMs : reportPatienceMs;
}

Keys Decoder::feed(uint8_t byte, uint64_t nowMs) {
    Keys keys;
    if (waiting() && nowMs > lastByteMs && nowMs >= deadline())
        finish(keys);
    lastByteMs = nowMs;
    process(byte, keys);
    return keys;
}

Keys Decoder::advance(uint64_t nowMs) {
    Keys keys;
    if (waiting() && nowMs >= deadline())
        finish(keys);
    return keys;
}

bool Decoder::collect(uint8_t byte) {
    if (isParameter(byte)) {
        if (parameterLength < sizeof parameters)
            parameters[parameterLength++] = static_cast<char>(byte);
        else
            unusual = true;
        return true;
    }
    if (isIntermediate(byte)) {
        unusual = true;
        return true;
    }
    return false;
}

// Parameters are digits and semicolons: the key's number, then modifiers,
// which do not change the key (Ctrl+Up is still Up here).
uint16_t Decoder::sequenceKey(uint8_t final) const {
    if (unusual)
        return otherExtendedKey;
    int number = -1;   // none given
    bool inFirst = true;
    for (uint8_t i = 0; i < parameterLength; ++i) {
        const char c = parameters[i];
        if (c == ';') {
            inFirst = false;
        } else if (c >= '0' && c <= '9') {
            if (inFirst)
                number = (number < 0 ? 0 : number * 10) + (c - '0');
        } else {
            return otherExtendedKey;   // private markers such as ? < > =
        }
        if (number > 999)
            return otherExtendedKey;
    }
    if (state == State::Csi && final == '~')
        return tildeKey(number);
    if (state == State::Csi && final == 'Z' && number < 0)
        return extendedKey(Scan::shiftTab);
    // ESC O takes a bare modifier (ESC O 5 A) as well as ESC [ 1 ; 5 A.
    if (number < 0 || number == 1 || state == State::Ss3)
        return letterKey(final);
    return otherExtendedKey;
}

// What the terminal sends of its own accord and no key makes: mouse
// reports (a terminal may have been left with mouse reporting on) and the
// start of a bracketed paste. True where the final byte ended such a
// sequence: no key comes out of it.
bool Decoder::takeReport(uint8_t final) {
    if (state != State::Csi || unusual)
        return false;
    const char first = parameterLength > 0 ? parameters[0] : 0;
    if (final == 'M' && parameterLength == 0) {
        // X10 form (and mode 1005's): three values follow. (SCO keyboards'
        // F1 is ESC [ M too; that terminal's keys are no keys here anyway,
        // and with it the three bytes after F1 are dropped.)
        state = State::Mouse;
        mouseValuesLeft = 3;
        mouseLeadByte = false;
        return true;
    }
    // SGR form ESC [ < b ; x ; y M (pressed) or m (released), and urxvt's
    // ESC [ b ; x ; y M: the report is whole.
    if ((final == 'M' && (first == '<' || (first >= '0' && first <= '9'))) || (final == 'm' && first == '<')) {
        state = State::Ground;
        return true;
    }
    if (final == '~' && parameterLength == 3 && parameters[0] == '2' && parameters[1] == '0' &&
        parameters[2] == '0') {
        state = State::Paste;
        pasteEndMatched = 0;
        return true;
    }
    return false;
}

// One byte of the values after ESC [ M (button, column, row). X10
// sends each as one byte, 32 plus the value, up to 255; mode 1005 sends a
// value from 96 on as a two-byte UTF-8 character. A byte C2-DF followed by
// a continuation byte is taken as one such character: under X10 that pair
// would need a value from 162 before one from 96, which only a terminal
// wider than 161 columns (or a drag with an extra button and Shift wider
// than 95) sends, and then the byte after the report is dropped with it.
// A byte below 32 is no value in either form: the report was cut short,
// and the byte counts on its own, so that the next report's ESC is seen.
void Decoder::mouseValue(uint8_t byte) {
    if (mouseLeadByte) {
        mouseLeadByte = false;
        if ((byte & 0xC0) == 0x80) {
            if (mouseValuesLeft == 0)
                state = State::Ground;
            return;
        }
    }
    --mouseValuesLeft;
    if (byte >= 0xC2 && byte <= 0xDF)
        mouseLeadByte = true;
    else if (mouseValuesLeft == 0)
        state = State::Ground;
}

void Decoder::startUtf8(uint8_t byte, bool afterEscape, Keys& keys) {
    altCharacter = afterEscape;
    if (byte >= 0xC2 && byte <= 0xDF) {
        codePoint = byte & 0x1F;
        continuationBytes = 1;
        smallestCodePoint = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        codePoint = byte & 0x0F;
        continuationBytes = 2;
        smallestCodePoint = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        codePoint = byte & 0x07;
        continuationBytes = 3;
        smallestCodePoint = 0x10000;
    } else {
        emit(keys, otherExtendedKey);   // not the start of a UTF-8 character
        state = State::Ground;
        return;
    }
    state = State::Utf8;
}

void Decoder::process(uint8_t byte, Keys& keys) {
    switch (state) {
    case State::Ground:
        if (byte == escape)
            state = State::Escape;
        else if (byte == 0)
            emit(keys, ctrlAtKey);
        else if (byte < 0x80)
            emit(keys, byte);
        else
            startUtf8(byte, false, keys);
        return;

    case State::Escape:
        if (byte == '[' || byte == 'O') {
            state = byte == '[' ? State::Csi : State::Ss3;
            parameterLength = 0;
            unusual = false;
        } else if (byte == escape) {
            emit(keys, escape);   // the first ESC stood alone; the second starts afresh
        } else if (byte >= 0x80) {
            startUtf8(byte, true, keys);
        } else {
            emit(keys, byte >= 0x20 && byte < 0x7F ? altKey(byte) : otherExtendedKey);
            state = State::Ground;
        }
        return;

    case State::Csi:
        // The Linux console's F1-F5 are ESC [ [ A to ESC [ [ E.
        if (byte == '[' && parameterLength == 0 && !unusual) {
            state = State::LinuxFunction;
            return;
        }
        [[fallthrough]];
    case State::Ss3:
        if (collect(byte))
            return;
        if (isFinal(byte)) {
            if (takeReport(byte))
                return;
            emit(keys, sequenceKey(byte));
            state = State::Ground;
            return;
        }
        // A control byte breaks the sequence off; it counts on its own.
        finish(keys);
        process(byte, keys);
        return;

    case State::LinuxFunction:
        if (isFinal(byte)) {
            emit(keys, byte >= 'A' && byte <= 'E' ? extendedKey(static_cast<uint8_t>(Scan::f1 + byte - 'A'))
                                                  : otherExtendedKey);
            state = State::Ground;
            return;
        }
        finish(keys);
        process(byte, keys);
        return;

    case State::Mouse:
        // The last value may have been a lone byte from C2 on (X10): then
        // this byte is no part of the report.
        if ((mouseValuesLeft == 0 && (byte & 0xC0) != 0x80) || byte < 0x20) {
            state = State::Ground;
            process(byte, keys);
            return;
        }
        mouseValue(byte);
        return;

    case State::Paste: {
        // Pasted text is never input: everything up to ESC [ 2 0 1 ~ is dropped.
        static const char pasteEnd[] = "\x1b[201~";
        if (byte == static_cast<uint8_t>(pasteEnd[pasteEndMatched])) {
            if (++pasteEndMatched == sizeof pasteEnd - 1)
                state = State::Ground;
            return;
        }
        pasteEndMatched = byte == escape ? 1 : 0;
        return;
    }

    case State::Utf8:
        if ((byte & 0xC0) != 0x80) {
            finish(keys);
            process(byte, keys);
            return;
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
        if (--continuationBytes > 0)
            return;
        state = State::Ground;
        if (altCharacter || codePoint < smallestCodePoint || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            emit(keys, otherExtendedKey);
            return;
        }
        {
            const int character = Cp437::fromUnicode(codePoint);
            emit(keys, character > 0 ? static_cast<uint16_t>(character) : otherExtendedKey);
        }
        return;
    }
}

// The wait is over, or a byte broke the sequence off: it ends as it stands.
void Decoder::finish(Keys& keys) {
    switch (state) {
    case State::Ground:
        return;
    case State::Escape:
        emit(keys, escape);
        break;
    case State::Csi:
        emit(keys, otherExtendedKey);   // Alt+[ or a cut-off sequence
        break;
    case State::Ss3:
        // ESC O alone is Alt+Shift+O.
        emit(keys, parameterLength == 0 && !unusual ? altKey('O') : otherExtendedKey);
        break;
    case State::LinuxFunction:
    case State::Utf8:
        emit(keys, otherExtendedKey);
        break;
    case State::Mouse:
    case State::Paste:
        // Its end never came (the link lost it): it ends here, still no
        // key, and what comes after the pause counts as keys again, so
        // that a lost end cannot leave every key ignored.
        break;
    }
    state = State::Ground;
}

}  // namespace KeyDecoding
