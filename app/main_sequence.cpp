#include "app/main_sequence.h"

#include "app/menu.h"
#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/platform.h"
#include "screen/text_console.h"
#include "screen/video_bios.h"

namespace {

const Platform* platform;

// The adapter test keeps the masked equipment word program-wide.
uint16_t equipmentVideoBits;

constexpr uint16_t visibleCursor = 0x0607;
// Start line with bits 6-5 = 01: the setting the BIOS documents as invisible.
constexpr uint16_t hiddenCursor = 0x3030;

void writeMonochromeMessage() {
    TextConsole::writeLine("BRASS PELICAN Config");
    TextConsole::writeLine("");
    TextConsole::writeLine("Monochrome adaptor fitted.");
    TextConsole::writeLine("No point in configuring colours!!");
}

}  // namespace

void setCursorVisible(bool visible) { VideoBios::setCursorShape(visible ? visibleCursor : hiddenCursor); }

bool isMonochromeAdapter() {
    equipmentVideoBits = VideoBios::readEquipmentFlags() & 0x30;
    return equipmentVideoBits == 0x30;
}

void drawTitle() {
    TextConsole::setTextMode80x25();
    TextConsole::setTextBackground(0);
    TextConsole::setTextColour(15);
    TextConsole::clearScreen();
    TextConsole::writeLine("BRASS PELICAN config");
    TextConsole::writeLine("--------------------");
}

void endRun(uint8_t code) {
    platform->exitProgram(code);
    for (;;) {
    }
}

void runPelcfg(const Platform& thePlatform) {
    platform = &thePlatform;
    TextConsole::initialise(platform->console, endRun);
    VideoBios::initialise(platform->console);
    ColourFile::initialise(platform->files);

    coloursChanged = false;
    setCursorVisible(true);
    if (isMonochromeAdapter()) {
        writeMonochromeMessage();
        endRun(1);
    }
    loadDefaultColours();
    ColourFile::loadColourFile();
    drawTitle();
    runMenu();
    TextConsole::moveCursor(1, 24);
    setCursorVisible(true);
    endRun(0);
}
