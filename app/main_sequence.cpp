#include "app/main_sequence.h"

#include "app/menu.h"
#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "platform/platform.h"
#include "screen/text_console.h"
#include "screen/video_bios.h"

namespace MainSequence {

namespace {

const Platform* platform;

void writeMonochromeMessage() {
    TextConsole::writeLine("BRASS PELICAN Config");
    TextConsole::writeLine("");
    TextConsole::writeLine("Monochrome adaptor fitted.");
    TextConsole::writeLine("No point in configuring colours!!");
}

}  // namespace

bool isMonochromeAdapter() { return (VideoBios::readEquipmentFlags() & 0x30) == 0x30; }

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

}  // namespace MainSequence

void runPelcfg(const Platform& thePlatform) {
    using namespace MainSequence;
    platform = &thePlatform;
    TextConsole::initialise(platform->console, endRun);
    VideoBios::initialise(platform->console);
    ColourFile::initialise(platform->files, endRun);

    ColourScheme::changed = false;
    VideoBios::setCursorVisible(true);
    if (isMonochromeAdapter()) {
        writeMonochromeMessage();
        endRun(1);
    }
    ColourScheme::loadDefaults();
    ColourFile::loadColourFile();
    drawTitle();
    Menu::run();
    TextConsole::moveCursor(1, 24);
    VideoBios::setCursorVisible(true);
    endRun(0);
}
