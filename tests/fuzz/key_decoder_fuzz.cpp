// SPDX-License-Identifier: MIT
// Terminal input with arbitrary gaps: the decoder consumes every byte, never
// hangs, gives every ordinary byte as itself, every escape sequence as one
// extended key or ESC, and nothing at all for a mouse report or a paste.
// The fuzz input is read as a list of pieces, each either of a known kind
// (so its keys are known) or raw bytes (anything may come out, but the
// decoder must find its feet again after a pause).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/posix/key_decoder.h"

namespace {

using KeyDecoding::Decoder;
using KeyDecoding::Keys;
using Words = std::vector<uint16_t>;

[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

struct Feeder {
    Decoder decoder;
    uint64_t now = 0;
    Words out;
    void take(const Keys& keys) {
        for (uint8_t i = 0; i < keys.count; ++i)
            out.push_back(keys.words[i]);
    }
    void feed(uint8_t byte, uint64_t gap) {
        now += gap;
        take(decoder.feed(byte, now));
    }
    void pause(uint64_t gap) {
        now += gap;
        take(decoder.advance(now));
    }
};

bool isExtended(uint16_t word) { return (word & 0xFF) == 0; }

void appendNumber(std::vector<uint8_t>& bytes, unsigned number) {
    char digits[12];
    const int length = std::snprintf(digits, sizeof digits, "%u", number);
    bytes.insert(bytes.end(), digits, digits + length);
}

// One mouse report in one of the four forms terminals send.
std::vector<uint8_t> mouseReport(Input& in) {
    std::vector<uint8_t> bytes = {0x1B, '['};
    const uint8_t form = in.next() % 4;
    if (form <= 1) {
        bytes.push_back('M');
        for (int i = 0; i < 3; ++i) {
            const unsigned value = (static_cast<unsigned>(in.next()) << 8 | in.next()) % (form == 0 ? 224 : 2016);
            const unsigned code = 32 + value;
            if (form == 0 || code < 0x80) {
                // X10: one byte. A byte C2-DF before one from 80 is read as
                // UTF-8, as mode 1005 sends it; X10 never sends that pair
                // below 162 columns, so it is left out here.
                uint8_t byte = static_cast<uint8_t>(code);
                if (!bytes.empty() && bytes.back() >= 0xC2 && bytes.back() <= 0xDF && (byte & 0xC0) == 0x80)
                    byte = 0x7F;
                bytes.push_back(byte);
            } else {   // mode 1005: two bytes of UTF-8
                bytes.push_back(static_cast<uint8_t>(0xC0 | code >> 6));
                bytes.push_back(static_cast<uint8_t>(0x80 | (code & 0x3F)));
            }
        }
        return bytes;
    }
    if (form == 2)
        bytes.push_back('<');   // SGR
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            bytes.push_back(';');
        appendNumber(bytes, (static_cast<unsigned>(in.next()) << 8 | in.next()) % (i == 0 ? 256 : 10000));
    }
    bytes.push_back(form == 2 && (in.next() & 1) ? 'm' : 'M');
    return bytes;
}

// A bracketed paste of any bytes that do not end it early.
std::vector<uint8_t> paste(Input& in) {
    static const char start[] = "\x1b[200~", end[] = "\x1b[201~";
    std::vector<uint8_t> bytes(start, start + 6);
    const uint8_t length = in.next() % 32;
    for (uint8_t i = 0; i < length; ++i) {
        const uint8_t byte = in.next();
        bytes.push_back(byte);
        if (byte == '~' && bytes.size() >= 12 && std::memcmp(&bytes[bytes.size() - 6], end, 6) == 0)
            bytes.back() = 'x';
    }
    bytes.insert(bytes.end(), end, end + 6);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Feeder f;
    const uint64_t delay = KeyDecoding::defaultEscapeDelayMs;
    const uint64_t patience = KeyDecoding::reportPatienceMs;   // longer than the delay
    while (!in.empty()) {
        const size_t before = f.out.size();
        const uint8_t kind = in.next() % 11;
        Words expected;
        bool strict = true;
        // Gaps inside a sequence stay below the ESC delay; between pieces, any.
        auto inner = [&] { return static_cast<uint64_t>(in.next() % delay); };
        switch (kind) {
        case 0: case 1: case 2: {   // an ordinary byte, not ESC and not 0
            uint8_t byte = static_cast<uint8_t>(1 + in.next() % 0x7F);
            if (byte == 0x1B)
                byte = 'x';
            f.feed(byte, in.next());
            expected = {byte};
            break;
        }
        case 3: {   // CSI: ESC [ parameters final
            f.feed(0x1B, in.next());
            f.feed('[', inner());
            const uint8_t length = in.next() % 7;
            static const char parameterBytes[] = "0123456789;";
            char parameters[7] = {};
            for (uint8_t i = 0; i < length; ++i) {
                parameters[i] = parameterBytes[in.next() % 11];
                f.feed(static_cast<uint8_t>(parameters[i]), inner());
            }
            uint8_t final = static_cast<uint8_t>(0x40 + in.next() % 0x3F);
            if (final == '[' && length == 0)
                final = '~';
            if (final == 'M')   // a mouse report: piece 8
                final = 'N';
            if (final == '~' && std::strcmp(parameters, "200") == 0)   // a paste's start: piece 9
                final = 'N';
            f.feed(final, inner());
            strict = false;   // one key, extended, checked below
            if (f.out.size() - before != 1 || !isExtended(f.out.back()))
                failed("a CSI sequence did not give exactly one extended key");
            break;
        }
        case 4: {   // SS3: ESC O final
            f.feed(0x1B, in.next());
            f.feed('O', inner());
            f.feed(static_cast<uint8_t>(0x40 + in.next() % 0x3F), inner());
            strict = false;
            if (f.out.size() - before != 1 || !isExtended(f.out.back()))
                failed("an SS3 sequence did not give exactly one extended key");
            break;
        }
        case 5:   // ESC alone, then a pause of at least the delay
            f.feed(0x1B, in.next());
            f.pause(delay + in.next());
            expected = {27};
            break;
        case 6: {   // Alt + a printable character
            uint8_t byte = static_cast<uint8_t>(0x20 + in.next() % 0x5F);
            if (byte == '[' || byte == 'O')
                byte = 'a';
            f.feed(0x1B, in.next());
            f.feed(byte, inner());
            strict = false;
            if (f.out.size() - before != 1 || !isExtended(f.out.back()))
                failed("Alt and a character did not give exactly one extended key");
            break;
        }
        case 7: {   // a UTF-8 character that code page 437 has
            const uint8_t cp437 = static_cast<uint8_t>(0x80 + in.next() % 0x80);
            const uint32_t code = Cp437::toUnicode[cp437];
            uint8_t bytes[3];
            int n;
            if (code < 0x800) {
                bytes[0] = static_cast<uint8_t>(0xC0 | code >> 6);
                bytes[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
                n = 2;
            } else {
                bytes[0] = static_cast<uint8_t>(0xE0 | code >> 12);
                bytes[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
                bytes[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
                n = 3;
            }
            f.feed(bytes[0], in.next());
            for (int i = 1; i < n; ++i)
                f.feed(bytes[i], inner());
            expected = {cp437};
            break;
        }
        case 8:   // a mouse report, its bytes up to the ESC delay apart
        case 9: {   // a paste, its bytes after the start up to the patience apart
            const std::vector<uint8_t> bytes = kind == 8 ? mouseReport(in) : paste(in);
            f.feed(bytes[0], in.next());
            for (size_t i = 1; i < bytes.size(); ++i)
                f.feed(bytes[i], kind == 8 || i < 6 ? inner() : static_cast<uint64_t>(in.next()) * (patience - 1) / 255);
            // An X10 report may end in a byte from C2 on: whether the next
            // one is its continuation is not known yet.
            const bool lastMayGoOn = kind == 8 && bytes[2] == 'M' && bytes.back() >= 0xC2 && bytes.back() <= 0xDF;
            if (f.decoder.waiting() && !lastMayGoOn)
                failed("a whole report or paste left the decoder waiting");
            break;   // strict: no key at all
        }
        default: {   // raw bytes with raw gaps, then a pause to find its feet
            const uint8_t length = in.next() % 16;
            for (uint8_t i = 0; i < length; ++i) {
                const uint8_t byte = in.next();
                f.feed(byte, in.next() % (2 * delay));
            }
            f.pause(patience);
            strict = false;
            if (f.out.size() - before > length)
                failed("more keys than bytes");
            for (size_t i = before; i < f.out.size(); ++i)
                if (!isExtended(f.out[i]) && (f.out[i] >> 8) != 0)
                    failed("an ordinary key with a scan code");
            break;
        }
        }
        if (kind <= 7 && f.decoder.waiting())
            failed("a finished piece left the decoder waiting");
        if (strict && Words(f.out.begin() + static_cast<long>(before), f.out.end()) != expected)
            failed("a piece gave other keys than its own");
    }
    f.pause(patience);
    if (f.decoder.waiting())
        failed("bytes were left unconsumed after a pause");
    return 0;
}
