// SPDX-License-Identifier: MIT
// The screen half of the terminal device, without the terminal: it takes
// the console's plain requests (cells, cursor, scroll, mode switch) and
// gives back the bytes to write, one frame at a time.
//
// Until the first mode switch it is a line-mode program: what the console
// writes goes out as plain text at the terminal's own cursor, so that the
// screen the user had stays as it was. From the first mode switch on, it
// owns an 80x25 picture at the terminal's top-left corner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/screen_encoder.h"

namespace TerminalScreen {

class Screen {
public:
    explicit Screen(ScreenEncoding::Style style) : style(style), encoder(style) {}

    // The screen as found. In line mode the console is on the last row in
    // light grey on black, which is where and how its text comes out.
    bool fullScreen() const { return full; }
    FoundScreen foundScreen() const;

    void setMode3();
    void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute);
    void scrollUp(uint8_t attribute);
    void setCursor(uint8_t column, uint8_t row);
    void setCursorShape(uint16_t shape);

    // The terminal's size in cells; 0 where it is not known. Any change
    // repaints everything. 24 rows are enough while row 25 holds nothing
    // that shows; below that a notice stands in for the picture.
    void setTerminalSize(int columns, int rows);
    // True while the program's screen cannot be seen (the notice shows).
    bool tooSmall() const;
    // The notice's text, its words wrapped to the terminal's width, as many
    // lines as the terminal has rows. It names the ways out that work
    // while it shows: ESC, and the break (Ctrl-C).
    std::vector<std::string> noticeLines() const;
    // The next key of the queue that reaches the program; false when none
    // is left. While the notice stands in for the screen a key would act
    // unseen, so only ESC passes: it changes no colour and saves nothing.
    // It ends the run where no colour has changed; with changes it opens
    // the quit prompt, unseen, which no other key then reaches to answer.
    bool nextKey(KeyQueue& keys, uint16_t& word) const;
    // What the terminal showed is lost (after a suspend, say): the next
    // present clears it and draws everything.
    void repaint();

    // Appends one frame: what makes the terminal show the console's state
    // now. Call it where the program waits for a key, before it ends or
    // suspends, and after a resize or repaint(); not after each console
    // operation, which would show the states in between. Nothing when
    // nothing changed.
    void present(std::string& out);
    // Appends what hands the terminal back: attributes reset, the cursor
    // shown at the start of the row below row 24, wherever the program
    // left it, so that the shell's next lines come below the screen.
    void leave(std::string& out);

    const ScreenEncoding::Frame& frame() const { return picture; }

private:
    void putCell(uint8_t column, uint8_t row, uint8_t character, uint8_t attribute);
    void moveInLine(int column);

    ScreenEncoding::Style style;
    ScreenEncoding::Encoder encoder;
    ScreenEncoding::Frame picture = startFrame();
    bool full = false;
    // Line mode: bytes waiting for present(), and the terminal's column
    // as far as this output has moved it.
    std::string lineOutput;
    int lineColumn = 0;
    bool hiddenInLine = false;
    int terminalColumns = 0, terminalRows = 0;
    bool noticeShown = false;
    // What changed since the last present(), so that an operation that
    // changed nothing costs no comparison of the whole picture.
    int changedFirstRow = 0, changedLastRow = ScreenEncoding::rows - 1;
    bool cursorChanged = true;

    void rowChanged(int row);
    void allChanged();
    bool lastRowShows() const;
    void appendNotice(std::string& out) const;

    static ScreenEncoding::Frame startFrame();
};

}  // namespace TerminalScreen
