// SPDX-License-Identifier: MIT
// Terminal bytes to BIOS key words: the sequences terminals send, what
// becomes of the ones with no PC key, UTF-8, and the ESC delay.
#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using KeyDecoding::Decoder;
using KeyDecoding::Keys;
using Words = std::vector<uint16_t>;

constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
constexpr uint16_t home = 0x4700, end = 0x4F00, pageUp = 0x4900, pageDown = 0x5100;
constexpr uint16_t ins = 0x5200, del = 0x5300;
constexpr uint16_t other = KeyDecoding::otherExtendedKey;
uint16_t f(int n) { return static_cast<uint16_t>((n <= 10 ? 58 + n : 122 + n) << 8); }   // F11 133, F12 134

void take(Words& out, const Keys& keys) {
    for (uint8_t i = 0; i < keys.count; ++i)
        out.push_back(keys.words[i]);
}

// All bytes arriving together (one read), then a long pause.
Words decode(const std::string& bytes) {
    Decoder decoder;
    Words out;
    for (unsigned char byte : bytes)
        take(out, decoder.feed(byte, 1000));
    take(out, decoder.advance(5000));
    EXPECT_FALSE(decoder.waiting()) << "bytes left over after the pause";
    return out;
}

struct Case {
    const char* bytes;
    Words keys;
};

// The bytes as a reader would write them down: ESC by name, other controls
// and bytes outside ASCII in hex. It names each case in the test list too,
// which must not change from one run to the next.
std::string printable(const char* bytes) {
    std::string text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p) {
        char byte[8];
        if (*p == 0x1B)
            std::snprintf(byte, sizeof byte, "ESC ");
        else if (*p < 0x20 || *p >= 0x7F)
            std::snprintf(byte, sizeof byte, "%02X ", *p);
        else
            std::snprintf(byte, sizeof byte, "%c ", *p);
        text += byte;
    }
    return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << printable(c.bytes); }

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, DecodeToTheirKeys) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.bytes), c.keys) << printable(c.bytes);
}

// The xterm and VT keys, in both the ESC [ and the ESC O forms, with and
// without modifiers: each is 0 and the PC scan code.
INSTANTIATE_TEST_SUITE_P(
    CursorAndEditingKeys, Sequences,
    ::testing::Values(
        Case{"\x1b[A", {up}}, Case{"\x1b[B", {down}}, Case{"\x1b[C", {right}}, Case{"\x1b[D", {left}},
        Case{"\x1bOA", {up}}, Case{"\x1bOB", {down}}, Case{"\x1bOC", {right}}, Case{"\x1bOD", {left}},
        Case{"\x1b[1;5A", {up}}, Case{"\x1b[1;2D", {left}}, Case{"\x1bO5C", {right}},
        Case{"\x1b[H", {home}}, Case{"\x1bOH", {home}}, Case{"\x1b[1~", {home}}, Case{"\x1b[7~", {home}},
        Case{"\x1b[F", {end}}, Case{"\x1bOF", {end}}, Case{"\x1b[4~", {end}}, Case{"\x1b[8~", {end}},
        Case{"\x1b[1;3H", {home}},
        Case{"\x1b[2~", {ins}}, Case{"\x1b[3~", {del}}, Case{"\x1b[3;5~", {del}},
        Case{"\x1b[5~", {pageUp}}, Case{"\x1b[6~", {pageDown}}, Case{"\x1b[6;2~", {pageDown}},
        Case{"\x1b[Z", {0x0F00}}));

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Sequences,
    ::testing::Values(
        Case{"\x1bOP", {f(1)}}, Case{"\x1bOQ", {f(2)}}, Case{"\x1bOR", {f(3)}}, Case{"\x1bOS", {f(4)}},
        Case{"\x1b[1;2P", {f(1)}}, Case{"\x1bO2S", {f(4)}},
        Case{"\x1b[11~", {f(1)}}, Case{"\x1b[14~", {f(4)}},   // older xterm, rxvt
        Case{"\x1b[[A", {f(1)}}, Case{"\x1b[[E", {f(5)}},     // Linux console
        Case{"\x1b[15~", {f(5)}}, Case{"\x1b[17~", {f(6)}}, Case{"\x1b[18~", {f(7)}}, Case{"\x1b[19~", {f(8)}},
        Case{"\x1b[20~", {f(9)}}, Case{"\x1b[21~", {f(10)}}, Case{"\x1b[23~", {f(11)}}, Case{"\x1b[24~", {f(12)}},
        Case{"\x1b[24;5~", {f(12)}}, Case{"\x1b[15;2~", {f(5)}}));

// Any other sequence is swallowed whole as one extended key: none of its
// bytes may come out as a letter the menu acts on.
INSTANTIATE_TEST_SUITE_P(
    OtherSequences, Sequences,
    ::testing::Values(
        Case{"\x1b[201~", {other}}, Case{"\x1b[25~", {other}}, Case{"\x1b[?1;2c", {other}},
        Case{"\x1b[12;40R", {other}}, Case{"\x1b[1;5E", {other}}, Case{"\x1b[2A", {other}},
        Case{"\x1b[>0;95;0c", {other}}, Case{"\x1b[ q", {other}}, Case{"\x1bOM", {other}},
        Case{"\x1b[[Z", {other}},
        Case{"\x1b[99999999999999999999999999999999~", {other}},
        Case{"\x1b[1;5Ac", {up, 'c'}}));

// Mouse reports are no keys, whatever their bytes: a terminal left with
// mouse reporting on sends them for clicks, the wheel and (mode 1003) every
// move of the pointer. X10 puts 32 plus the button, column and row in one
// byte each, so a click in columns 33-37, 44 or 51 has A-E, L or S among
// them; mode 1005 sends values from 96 on in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    MouseReports, Sequences,
    ::testing::Values(
        Case{"\x1b[M A!", {}}, Case{"\x1b[M B!", {}}, Case{"\x1b[M C!", {}}, Case{"\x1b[M D!", {}},
        Case{"\x1b[M E!", {}}, Case{"\x1b[M L!", {}}, Case{"\x1b[M S!", {}},   // press, columns 33-37, 44, 51
        Case{"\x1b[M#S!", {}}, Case{"\x1b[M#Ls", {}},                             // release
        Case{"\x1b[M`C!", {}}, Case{"\x1b[MaS5", {}}, Case{"\x1b[MaA\x7f", {}},    // wheel up, down
        Case{"\x1b[MCA!\x1b[MCB!\x1b[MCS!\x1b[MCS\"", {}},                          // 1003 motion
        Case{"\x1b[M \x84!", {}}, Case{"\x1b[M \xe8\xff", {}},                      // X10 past column 95
        Case{"\x1b[M \xc2\x84!", {}}, Case{"\x1b[M`\xc3\xa8\xc2\x98", {}},         // 1005: column 100; 200, row 120
        Case{"\x1b[M\xc2\xa0\xc2\x84\xc2\x84", {}},                                 // 1005, the button too
        Case{"\x1b[<0;51;1M", {}}, Case{"\x1b[<0;51;1m", {}}, Case{"\x1b[<65;33;5M", {}},
        Case{"\x1b[<35;44;2M", {}},                                                 // SGR
        Case{"\x1b[32;51;1M", {}}, Case{"\x1b[97;33;1M", {}},                        // urxvt
        // A key in the same read, after the report, counts.
        Case{"\x1b[M SAc", {'c'}}, Case{"\x1b[M \xc2\x84!s", {'s'}}, Case{"\x1b[<0;51;1Ma", {'a'}},
        Case{"\x1b[M A\xc2" "b", {'b'}},   // a last value from C2 on in one byte (X10, row 162)
        Case{"\x1b[MaS!\x1b[A", {up}}, Case{"\x1b[M A!\x1b", {27}},
        // Cut short by a byte no report holds: that byte counts, and the next report is whole.
        Case{"\x1b[M A\x1b[M S!", {}}, Case{"\x1b[M A\rc", {13, 'c'}}));

// A bracketed paste (ESC [ 200 ~ to ESC [ 201 ~) is never input, whatever
// it holds: ESC sequences, an S, a paste's end that is not one.
INSTANTIATE_TEST_SUITE_P(
    Pastes, Sequences,
    ::testing::Values(
        Case{"\x1b[200~S\x1b[201~", {}}, Case{"\x1b[200~Save\rls\r\x1b[201~", {}},
        Case{"\x1b[200~\x1b[As\x1bOP\x1b\x1b[201x\x1b[20\x1b[201~", {}},
        Case{"c\x1b[200~aS\x1b[201~d", {'c', 'd'}},
        Case{"\x1b[200~\x1b[200~S\x1b[201~s", {'s'}},   // a start inside is text too
        Case{"\x1b[200~\x1b[M S!\x1b[201~\x1b[MaS!e", {'e'}},
        Case{"\x1b[200~S", {}}));   // never ended: the pause ends it

// Alt+key (ESC and the key together) is an extended key, with the PC's
// Alt scan code where it has one.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, Sequences,
    ::testing::Values(
        Case{"\x1b" "a", {0x1E00}}, Case{"\x1b" "A", {0x1E00}}, Case{"\x1bq", {0x1000}}, Case{"\x1bm", {0x3200}},
        Case{"\x1bs", {0x1F00}}, Case{"\x1b" "1", {0x7800}}, Case{"\x1b" "0", {0x8100}}, Case{"\x1b!", {other}},
        Case{"\x1b\x03", {other}},
        Case{"\x1bO", {0x1800}},   // Alt+Shift+O, left alone by the pause
        Case{"\x1b[", {other}},    // Alt+[
        Case{"\x1b\xc3\xa9", {other}}));

// Plain bytes are keys as they are, control bytes included; UTF-8 comes
// as its code page 437 byte, or as an extended key where there is none.
INSTANTIATE_TEST_SUITE_P(
    Characters, Sequences,
    ::testing::Values(
        Case{"aS\r\x7f\x03\x1a\x13", {'a', 'S', 13, 0x7F, 3, 26, 19}},
        Case{"\x1b", {27}}, Case{"\x1b\x1b", {27, 27}}, Case{"\x1b\x1b[A", {27, up}},
        Case{"\xc3\xa9", {0x82}}, Case{"\xe2\x95\x90", {0xCD}}, Case{"\xe2\x98\xba", {1}},
        Case{"\xc2\xa0", {0xFF}}, Case{"\xcf\x80", {0xE3}},
        Case{"\xe2\x82\xac", {other}},                 // the euro sign: not in code page 437
        Case{"\xf0\x9f\x98\x80" "c", {other, 'c'}},    // an emoji, then a key
        Case{"\xc3(", {other, '('}},                   // cut short by an ASCII byte
        Case{"\xc0\x80", {other, other}},              // overlong NUL: never a key 0
        Case{"\xed\xa0\x80", {other}},                 // a surrogate
        Case{"\xff\xfe", {other, other}},
        Case{"\x80" "a", {other, 'a'}}));

// A control byte inside a sequence ends it; the byte counts on its own.
INSTANTIATE_TEST_SUITE_P(
    BrokenSequences, Sequences,
    ::testing::Values(
        Case{"\x1b[1;\x03", {other, 3}}, Case{"\x1b[\x1b[B", {other, down}}, Case{"\x1bO\r", {0x1800, 13}},
        Case{"\x1b[[\x7f", {other, 0x7F}}, Case{"\x1b[1;5", {other}}));

TEST(KeyDecoderTest, NulByteIsTheExtendedKeyOfCtrlAt) {
    EXPECT_EQ(decode(std::string(1, '\0')), Words{KeyDecoding::ctrlAtKey});
    EXPECT_EQ(KeyDecoding::ctrlAtKey & 0xFF, 0);
}

// Bytes with the time each arrives, and pauses: what each step gives, and
// whether the decoder is still waiting after it.
struct TimedStep {
    enum Kind { Byte, Pause } kind;
    uint8_t byte;   // for Byte
    uint64_t atMs;
    Words keys;     // what this step gives
    bool waitingAfter;
};

struct TimedCase {
    const char* name;
    std::vector<TimedStep> steps;
    uint64_t delayMs = KeyDecoding::defaultEscapeDelayMs;
};

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

TimedStep byteAt(uint8_t byte, uint64_t atMs, Words keys, bool waitingAfter) {
    return {TimedStep::Byte, byte, atMs, std::move(keys), waitingAfter};
}
TimedStep pauseUntil(uint64_t atMs, Words keys, bool waitingAfter) {
    return {TimedStep::Pause, 0, atMs, std::move(keys), waitingAfter};
}

class TimedInput : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedInput, GivesEachKeyWhenItsTimeComes) {
    Decoder decoder(GetParam().delayMs);
    const std::vector<TimedStep>& steps = GetParam().steps;
    uint64_t lastByteMs = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const TimedStep& step = steps[i];
        Words out;
        if (step.kind == TimedStep::Byte) {
            take(out, decoder.feed(step.byte, step.atMs));
            lastByteMs = step.atMs;
        } else {
            take(out, decoder.advance(step.atMs));
        }
        EXPECT_EQ(out, step.keys) << "step " << i << " at " << step.atMs << " ms";
        EXPECT_EQ(decoder.waiting(), step.waitingAfter) << "step " << i << " at " << step.atMs << " ms";
        if (decoder.waiting()) {
            EXPECT_EQ(decoder.deadline(), lastByteMs + GetParam().delayMs) << "step " << i;
        }
    }
}

// The delay is 100 ms unless ESCDELAY says otherwise, counted from the last
// byte; a byte that comes after it ends the wait by itself, whether or not
// advance() was called between. An arrow key whose bytes come 80 ms apart
// (a slow link) is still the arrow key.
INSTANTIATE_TEST_SUITE_P(
    EscapeDelay, TimedInput,
    ::testing::Values(
        TimedCase{"LoneEscapeComesAfterTheDelay",
                  {byteAt(0x1B, 100, {}, true), pauseUntil(199, {}, true), pauseUntil(200, {27}, false)}},
        TimedCase{"TheDelayRunsFromTheLastByte",
                  {byteAt(0x1B, 0, {}, true), byteAt('[', 80, {}, true), pauseUntil(160, {}, true),
                   byteAt('A', 170, {up}, false)}},
        TimedCase{"AByteJustBeforeTheDelayStillBelongsToTheSequence",
                  {byteAt(0x1B, 0, {}, true), byteAt('O', 99, {}, true), byteAt('P', 198, {f(1)}, false)}},
        TimedCase{"AnArrowKeySplit80MsApartIsTheArrowKey",
                  {byteAt(0x1B, 0, {}, true), pauseUntil(80, {}, true), byteAt('[', 80, {}, true),
                   byteAt('A', 80, {up}, false)}},
        TimedCase{"ALateByteAfterEscapeIsAKeyOfItsOwn",
                  {byteAt(0x1B, 0, {}, true), byteAt('y', 100, {27, 'y'}, false)}},
        TimedCase{"ALateByteCutsASequenceOff",
                  {byteAt(0x1B, 0, {}, true), byteAt('[', 10, {}, true), byteAt('A', 200, {other, 'A'}, false)}},
        TimedCase{"ALateEscapeStartsTheNextWait",
                  {byteAt(0x1B, 0, {}, true), byteAt(0x1B, 120, {27}, true), pauseUntil(219, {}, true),
                   pauseUntil(220, {27}, false)}},
        TimedCase{"AnUnfinishedUtf8CharacterEndsAfterTheDelay",
                  {byteAt(0xC3, 0, {}, true), pauseUntil(99, {}, true), pauseUntil(100, {other}, false)}},
        TimedCase{"APauseWithNothingWaitingGivesNothing",
                  {pauseUntil(10, {}, false), byteAt('a', 20, {'a'}, false), pauseUntil(500, {}, false)}},
        TimedCase{"ALongerDelayWaitsLonger",
                  {byteAt(0x1B, 0, {}, true), pauseUntil(200, {}, true), byteAt('[', 250, {}, true),
                   byteAt('B', 250, {down}, false)},
                  300},
        TimedCase{"AShorterDelayEndsTheEscapeSooner",
                  {byteAt(0x1B, 0, {}, true), pauseUntil(25, {27}, false)},
                  25},
        // ESCDELAY=0: no wait at all, but bytes read together stay one key.
        TimedCase{"NoDelayStillKeepsBytesThatCameTogether",
                  {byteAt(0x1B, 5, {}, true), byteAt('[', 5, {}, true), byteAt('A', 5, {up}, false),
                   byteAt(0x1B, 6, {}, true), pauseUntil(6, {27}, false)},
                  0}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

// ESCDELAY as ncurses reads it: milliseconds in digits; anything else is
// the default, and no wait is longer than the longest.
TEST(KeyDecoderTest, TheEscapeDelayComesFromEscdelayWhereItIsANumber) {
    const struct {
        const char* text;
        uint64_t ms;
    } cases[] = {
        {nullptr, 100}, {"", 100}, {"0", 0}, {"25", 25}, {"1000", 1000}, {"0250", 250},
        {"10000", 10000}, {"10001", 10000}, {"99999999999999999999999", 10000},
        {"-5", 100}, {"1e3", 100}, {" 50", 100}, {"50ms", 100}, {"abc", 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyDecoding::escapeDelayFrom(c.text), c.ms) << (c.text ? c.text : "(unset)");
}

// Bytes in reads of their own, each at a time, then a long pause.
struct Read {
    const char* bytes;
    uint64_t atMs;
};

struct SpreadCase {
    const char* name;
    std::vector<Read> reads;
    Words keys;
    uint64_t delayMs = KeyDecoding::defaultEscapeDelayMs;
};

void PrintTo(const SpreadCase& c, std::ostream* out) { *out << c.name; }

class SpreadReports : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadReports, AreDroppedWholeAndEndAfterAPause) {
    Decoder decoder(GetParam().delayMs);
    Words out;
    uint64_t lastMs = 0;
    for (const Read& read : GetParam().reads) {
        for (const char* byte = read.bytes; *byte; ++byte)
            take(out, decoder.feed(static_cast<uint8_t>(*byte), read.atMs));
        take(out, decoder.advance(read.atMs));
        lastMs = read.atMs;
    }
    take(out, decoder.advance(lastMs + 100000));
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(out, GetParam().keys);
}

// A mouse report or a paste waits a second for its next byte, ten times
// the ESC delay (or the ESC delay, where it is longer): its bytes may come
// apart over a slow link as a key's do. A longer pause means its end was
// lost; then it ends, so that keys count again.
INSTANTIATE_TEST_SUITE_P(
    Timing, SpreadReports,
    ::testing::Values(
        SpreadCase{"APasteOverThreeReads", {{"\x1b[200~Sa", 0}, {"ve\x1b[2", 400}, {"01~c", 800}}, {'c'}},
        SpreadCase{"APasteWhoseEndComesApart", {{"\x1b[200~S\x1b", 0}, {"[201~", 900}, {"c", 900}}, {'c'}},
        SpreadCase{"AnUnendedPasteEndsAfterASecond", {{"\x1b[200~S", 0}, {"s", 999}, {"c", 1999}}, {'c'}},
        SpreadCase{"AMouseReportApart", {{"\x1b[M", 0}, {" S", 300}, {"!", 900}}, {}},
        SpreadCase{"AMouseReportWhoseRestComesTooLate", {{"\x1b[M ", 0}, {"S!", 1000}}, {'S', '!'}},
        SpreadCase{"AKeyAfterAnX10ReportEndingInC2", {{"\x1b[M A\xc2", 0}, {"c", 500}}, {'c'}},
        SpreadCase{"ALongerEscapeDelayWaitsLonger",
                   {{"\x1b[200~", 0}, {"S", 2500}, {"\x1b[201~", 5000}, {"c", 5000}}, {'c'}, 3000}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

TEST(KeyDecoderTest, ResetForgetsAnUnfinishedSequence) {
    Decoder decoder;
    Words out;
    take(out, decoder.feed(0x1B, 0));
    take(out, decoder.feed('[', 0));
    decoder.reset();
    EXPECT_FALSE(decoder.waiting());
    take(out, decoder.feed('A', 1));
    EXPECT_EQ(out, Words{'A'});
}

// The keyboard buffer emptied in the middle of a paste: the rest of the
// paste is still on its way, and still no key.
TEST(KeyDecoderTest, ResetKeepsDroppingAPasteThatHasBegun) {
    Decoder decoder;
    Words out;
    for (char byte : std::string("\x1b[200~ab"))
        take(out, decoder.feed(static_cast<uint8_t>(byte), 0));
    decoder.reset();
    for (char byte : std::string("S\x1b[201~c"))
        take(out, decoder.feed(static_cast<uint8_t>(byte), 1));
    EXPECT_EQ(out, Words{'c'});
}

}  // namespace
