// Terminal input with arbitrary gaps: the decoder consumes every byte, never
// hangs, gives every ordinary byte as itself and every escape sequence as
// one extended key or ESC. The fuzz input is read as a list of pieces, each
// either of a known kind (so its keys are known) or raw bytes (anything may
// come out, but the decoder must find its feet again after a pause).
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Feeder f;
    const uint64_t delay = KeyDecoding::defaultEscapeDelayMs;
    while (!in.empty()) {
        const size_t before = f.out.size();
        const uint8_t kind = in.next() % 9;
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
            for (uint8_t i = 0; i < length; ++i)
                f.feed(static_cast<uint8_t>(parameterBytes[in.next() % 11]), inner());
            uint8_t final = static_cast<uint8_t>(0x40 + in.next() % 0x3F);
            if (final == '[' && length == 0)
                final = '~';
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
        default: {   // raw bytes with raw gaps, then a pause to find its feet
            const uint8_t length = in.next() % 16;
            for (uint8_t i = 0; i < length; ++i) {
                const uint8_t byte = in.next();
                f.feed(byte, in.next() % (2 * delay));
            }
            f.pause(delay);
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
    f.pause(delay);
    if (f.decoder.waiting())
        failed("bytes were left unconsumed after a pause");
    return 0;
}
