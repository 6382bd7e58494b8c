// SPDX-License-Identifier: MIT
// The files through which FEEDKEYS.COM and the DOSBox runner talk. Plain
// constants, so that both the DOS tool and the host test include them.
#pragma once

#include <cstdint>

namespace SnapshotFormat {

// START.DAT, WAIT.DAT, END.DAT: a header, then the 80x25 cells of the
// visible page (character, attribute), row by row.
constexpr uint16_t headerSize = 122;
constexpr uint16_t cellBytes = 80 * 25 * 2;
constexpr uint16_t fileSize = headerSize + cellBytes;

enum Kind : uint8_t { Started = 1, Waiting = 2, Ended = 3 };

// Header fields by offset; words little-endian.
constexpr uint8_t magicAt = 0;           // "SNAP"
constexpr uint8_t kindAt = 4;
constexpr uint8_t modeAt = 5;            // INT 10h 0Fh, bit 7 masked
constexpr uint8_t columnsAt = 6;
constexpr uint8_t pageAt = 7;
constexpr uint8_t cursorColumnAt = 8;    // 0-based, INT 10h 03h
constexpr uint8_t cursorRowAt = 9;
constexpr uint8_t cursorShapeAt = 10;    // word
constexpr uint8_t breakVectorAt = 12;    // INT 1Bh: offset word, segment word
constexpr uint8_t exitCodeAt = 16;       // END.DAT: INT 21h 4Dh AL
constexpr uint8_t exitTypeAt = 17;       // END.DAT: INT 21h 4Dh AH (0 = normal end)
constexpr uint8_t equipmentAt = 18;      // word, INT 11h
// WAIT.DAT only: how the program's own handlers answer while it runs.
// INT 24h's AL for a write-protect error where Fail, Retry and Ignore are
// allowed (AH = 38h), and where only Ignore is (AH = 20h); 1 when INT 23h
// returned instead of ending the program.
constexpr uint8_t criticalErrorAnswerAt = 20;
constexpr uint8_t criticalErrorIgnoreOnlyAnswerAt = 21;
constexpr uint8_t controlCReturnedAt = 22;
// With a break in the middle of a save (FEEDKEYS /BEFORE: or /AFTER:): at
// which of the save's INT 21h calls it came, 1-based (0: the moment never
// came). The functions of the save's calls are at saveCallsAt.
constexpr uint8_t breakAtCallAt = 23;
// 24-39: not used.
// INT 23h and INT 24h: offset word, segment word each.
constexpr uint8_t controlCVectorAt = 40;
constexpr uint8_t criticalErrorVectorAt = 44;
// With a critical error on a DOS call of the save (FEEDKEYS /FAIL:,
// /IGNORE: or /ABORT:): at which of the save's calls it first came (0: never), and
// the program's INT 24h answer there (AL).
constexpr uint8_t criticalErrorAtCallAt = 48;
constexpr uint8_t criticalErrorReplyAt = 49;
// END.DAT: 1 when the program ended through INT 21h 4Ch itself, and the
// vectors INT 1Bh, 23h and 24h (offset, segment) as they were at that
// call, before DOS put back 22h-24h from the program's PSP.
constexpr uint8_t exitCallSeenAt = 50;
constexpr uint8_t exitCallVectorsAt = 52;
// DOS's BREAK setting (INT 21h 3300h DL), and INT 22h (offset, segment).
constexpr uint8_t breakCheckingAt = 64;
constexpr uint8_t terminateVectorAt = 66;
// FEEDKEYS's own segment, where DOS's terminate address for the program
// under test lies.
constexpr uint8_t toolSegmentAt = 70;
// With two save options: at which of the save's calls the second one
// first came (0: never), and, for a critical error, the program's answer.
constexpr uint8_t secondOptionAtCallAt = 72;
constexpr uint8_t secondOptionReplyAt = 73;
// The functions (AH) of the save's first calls, from its create on, 0
// where there were fewer.
constexpr uint8_t saveCallsAt = 74;
constexpr uint8_t saveCallsLogged = 48;

// The program under test waited for a key that the script no longer had;
// FEEDKEYS ended it with this code after writing WAIT.DAT.
constexpr uint8_t waitingExitCode = 254;
// DOS ended it after its INT 24h handler answered Abort (or an answer DOS
// turns into Abort): FEEDKEYS /ABORT:, as DOS does, with this code.
constexpr uint8_t abortExitCode = 253;

// FOUND.DAT: the cells to put on the screen before the start, then the
// cursor column and row, 0-based.
constexpr uint16_t foundFileSize = cellBytes + 2;

// KEYS.DAT: key words as the BIOS stores them (scan code high, character
// low); the word 0000h stands for Ctrl-Break.
constexpr uint16_t ctrlBreakWord = 0x0000;
constexpr uint16_t maximumKeys = 12000;

}  // namespace SnapshotFormat
