// SPDX-License-Identifier: MIT
// The services that the portable program needs from the machine beneath it.
//
// Each build (DOS, the POSIX terminal, the Windows console, the in-memory
// console of the tests) fills one Platform and hands it to runPelcfg(). The
// portable code calls nothing else of the machine: every rule about what the
// screen, the keys and the colour file do lives above this line, and every
// device below it only carries out plain requests.
#pragma once

#include <cstddef>
#include <cstdint>

// The text screen and the keyboard. Positions here are cell indexes,
// 0-based: column 0-79, row 0-24 (the console above them counts from 1).
// Cells hold a code page 437 byte and a PC text attribute.

// One cell of the text screen, as every layer keeps it: the character and
// its attribute (foreground bits 0-3, background 4-6, blink 7). Mode 3
// clears to spaces in light grey on black.
struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const Cell& other) const { return character == other.character && attribute == other.attribute; }
    bool operator!=(const Cell& other) const { return !(*this == other); }
    // Byte 0 shows blank, as a space does.
    bool blank() const { return character == ' ' || character == 0; }
    // A blank shows only its background: its foreground and blink do not.
    bool looksLike(const Cell& other) const {
        if (blank() && other.blank())
            return ((attribute ^ other.attribute) & 0x70) == 0;
        return *this == other;
    }
};
struct FoundScreen {
    uint8_t mode;        // BIOS video mode, bit 7 masked
    uint8_t column;      // the cursor
    uint8_t row;
    uint8_t attribute;   // raw attribute of the cell under the cursor
};

struct ConsoleDevice {
    // The screen as the program found it; asked once, before anything is drawn.
    FoundScreen (*foundScreen)();

    // Video mode 3, also when it is set already: every cell a space on
    // attribute 0x07, cursor at (0, 0) with the shape 0x0607 (visible).
    void (*setMode3)();
    // count cells of one row from column on (column + count <= 80), all in
    // the one attribute: a whole run per call, as the console writes them.
    void (*putCells)(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute);
    // Rows 1-24 move up one row; row 24 becomes spaces in the attribute.
    void (*scrollUp)(uint8_t attribute);
    // The cell where the cursor stands when a console operation is done,
    // 0-based as every position here.
    void (*setCursorCell)(uint8_t column, uint8_t row);
    // INT 10h function 01h: CH first scan line (bit 5 hides), CL last.
    void (*setCursorShape)(uint16_t shape);
    void (*beep)();
    // The end of one console operation: what it did must now be visible.
    void (*present)();

    // Waits for a key and returns its BIOS key word: scan code in the high
    // byte, character code in the low byte (0 for an extended key).
    // Ctrl-Break may come at any time and only raises the break flag, which
    // breakRaised reports and nothing lowers. readKey returns early once the
    // flag is up (at once if it is up already), with a word that means
    // nothing: the caller asks breakRaised after every readKey and every
    // write, and acts on the flag before it uses the word.
    uint16_t (*readKey)();
    bool (*breakRaised)();
    void (*discardKeys)();   // empty the keyboard buffer
    uint16_t (*equipmentFlags)();   // INT 11h
};

// Files in the current directory, by plain name.
struct FileServices {
    // Reading. A handle is >= 0; -1 means the file could not be opened.
    int (*openRead)(const char* name);
    // Bytes read into buffer, 0 at the end of the file or on a failure.
    uint16_t (*read)(int handle, uint8_t* buffer, uint16_t size);
    void (*close)(int handle);

    // Saving, so that a failure never costs the file already there: the new
    // content goes to a replacement that takes the name only when it is
    // whole, or, where no replacement can be made (a full disk, a folder
    // that cannot be written), over the old file in place, with the old
    // bytes put back should that fail. -1 when the file can be neither
    // replaced nor written; a device may also find that out only at commit.
    int (*beginReplace)(const char* name);
    // true only when the device took every byte.
    bool (*write)(int handle, const uint8_t* data, uint16_t size);
    // Makes the content durable, puts it in place under the name and checks
    // it there. false on any failure; the file under the name is then the
    // previous one as it was, or, where only a step after the replacement
    // failed (the folder's flush), the new one whole; or, where the old one
    // was gone already when a step failed (DOS deletes it before its
    // rename; a replacement may fail half-way), none, and the new content
    // whole in the replacement, which stays.
    bool (*commitReplace)(int handle);
    void (*abandonReplace)(int handle);   // after a failure: the old file stays
};

struct Platform {
    ConsoleDevice console;
    FileServices files;
    // Hands the machine back as the program found it (where the program
    // owns anything to hand back) and ends the process. Does not return.
    void (*exitProgram)(uint8_t code);
};

// The whole program. Ends through platform.exitProgram and never returns.
[[noreturn]] void runPelcfg(const Platform& platform);
