// SPDX-License-Identifier: MIT
// The program's fixed main sequence: runPelcfg(), which every platform's
// entry point calls (platform/platform.h), and the steps it takes.
#include "app/menu.h"
#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/platform.h"
#include "screen/text_console.h"
#include "screen/video_bios.h"

namespace MainSequence {

namespace {

const Platform* platform;

// True only when the BIOS equipment word says 80x25 monochrome (bits 5-4 = 11).
bool isMonochromeAdapter() { return (VideoBios::readEquipmentFlags() & 0x30) == 0x30; }

void writeMonochromeMessage() {
    TextConsole::writeLine("BRASS PELICAN Config");
    TextConsole::writeLine("");
    TextConsole::writeLine("Monochrome adaptor fitted.");
    TextConsole::writeLine("No point in configuring colours!!");
}

// Mode 3, white on black, clear screen, the title on rows 1 and 2.
void drawTitle() {
    TextConsole::setTextMode80x25();
    TextConsole::setTextBackground(0);
    TextConsole::setTextColour(15);
    TextConsole::clearScreen();
    TextConsole::writeLine("BRASS PELICAN config");
    TextConsole::writeLine("--------------------");
}

// Ends the run with the exit code, through the platform.
[[noreturn]] void endRun(uint8_t code) {
    platform->exitProgram(code);
    for (;;) {
    }
}

}  // namespace
}  // namespace MainSequence

void runPelcfg(const Platform& thePlatform) {
    using namespace MainSequence;
    platform = &thePlatform;
    TextConsole::initialise(platform->console, endRun);
    VideoBios::initialise(platform->console);
    ColourFile::initialise(platform->files);

    Colours::coloursChanged = false;
    VideoBios::setCursorVisible(true);
    if (isMonochromeAdapter()) {
        writeMonochromeMessage();
        endRun(1);
    }
    Colours::loadDefaultColours();
    ColourFile::loadColourFile();
    drawTitle();
    Menu::runMenu(endRun);
    TextConsole::moveCursor(1, 24);
    VideoBios::setCursorVisible(true);
    endRun(0);
}
