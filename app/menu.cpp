// SPDX-License-Identifier: MIT
#include "app/menu.h"

#include "colours/colour_file.h"
#include "colours/colour_scheme.h"
#include "screen/preview.h"
#include "screen/text_console.h"
#include "screen/video_bios.h"

namespace Menu {

namespace {

constexpr uint8_t escape = 27;

void (*endRunWith)(uint8_t code);

// Rows 21 to 24 start at column 29. runMenu() calls this again after the quit prompt, because the
// prompt overwrites the ESC text and clearing row 24 then wipes what is left of it.
void writeMenuTexts() {
    TextConsole::moveCursor(1, 5);
    TextConsole::writeLine("Choose letter to cycle");
    TextConsole::writeLine("through colours.");
    TextConsole::moveCursor(1, 10);
    TextConsole::writeLine("[A] Status bar background");
    TextConsole::writeLine("[B] Status bar foreground");
    TextConsole::writeLine("[C] Main background");
    TextConsole::writeLine("[D] Main foreground");
    TextConsole::writeLine("[E] Highlighted text");
    TextConsole::moveCursor(29, 21);
    TextConsole::writeText("L.   Load default colours");
    TextConsole::moveCursor(29, 22);
    TextConsole::writeText("S.   Save colours to PEL.CFG, Quit");
    TextConsole::moveCursor(29, 24);
    TextConsole::writeText("ESC. Quit Config program");
}

// An extended key arrives as 0 and then its scan code: both are dropped
// and the next key counts.
uint8_t readOrdinaryKey() {
    uint8_t key = TextConsole::readKey();
    // Scan codes overlap the letters: F7 comes as 0 and then 65, which is 'A', and would cycle a
    // colour if the second byte were not thrown away.
    while (key == 0) {
        TextConsole::readKey();
        key = TextConsole::readKey();
    }
    return key;
}

// The file layer only says whether the save worked: the failure display and
// the end of the run are this program's own steps, which belong to the menu
// that asked for the save.
//
// A break that came during the save did not stop it; after a failed one it
// is acted on once the failure display is whole, and before the cursor
// shows: its "^C" and line break take the cursor to row 25, which a
// terminal of 24 rows has not, and which stays unseen only as long as
// nothing shows there.
[[noreturn]] void endWithSaveFailure() {
    TextConsole::moveCursor(29, 24);
    TextConsole::setTextBackground(4);
    TextConsole::putText("Error saving PEL.CFG");
    TextConsole::setTextBackground(0);
    TextConsole::clearToEndOfLine();
    TextConsole::actOnBreak();
    VideoBios::setCursorVisible(true);
    endRunWith(1);
    for (;;) {
    }
}

uint8_t upperCase(uint8_t key) { return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key; }

void actOn(uint8_t key) {
    Colours::ColourScheme& scheme = Colours::colourScheme;
    switch (upperCase(key)) {
    case 'A': Colours::coloursChanged = true; Colours::incrementColour(scheme.statusBackground); break;
    case 'B': Colours::coloursChanged = true; Colours::incrementColour(scheme.statusForeground); break;
    case 'C': Colours::coloursChanged = true; Colours::incrementColour(scheme.mainBackground); break;
    case 'D': Colours::coloursChanged = true; Colours::incrementColour(scheme.mainForeground); break;
    case 'E': Colours::coloursChanged = true; Colours::incrementColour(scheme.highlight); break;
    case 'L': Colours::coloursChanged = true; Colours::loadDefaultColours(); break;
    case 'S':
        if (!ColourFile::saveColourFile())
            endWithSaveFailure();
        Colours::coloursChanged = false;
        break;
    default: break;
    }
}

bool isSave(uint8_t key) { return key == 's' || key == 'S'; }

}  // namespace

void runMenu(void (*endRun)(uint8_t code)) {
    endRunWith = endRun;
    uint8_t quitAnswer = 'Y';
    uint8_t menuKey;
    do {
        VideoBios::setCursorVisible(false);
        writeMenuTexts();
        do {
            Preview::drawPreview();
            menuKey = readOrdinaryKey();
            actOn(menuKey);
            Colours::wrapColours();
        } while (menuKey != escape && !isSave(menuKey));

        if (Colours::coloursChanged) {
            TextConsole::moveCursor(25, 24);
            TextConsole::writeText("Colours changed without saving. Still quit? (y/N)");
            quitAnswer = upperCase(readOrdinaryKey());
            TextConsole::moveCursor(1, 24);
            TextConsole::clearToEndOfLine();
        }
    } while (quitAnswer != 'Y' && !isSave(menuKey));
}

}  // namespace Menu
