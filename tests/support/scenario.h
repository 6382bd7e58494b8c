// SPDX-License-Identifier: MIT
// The table of whole-program scenarios that every runner shares
// (tests/scenarios/FORMAT.md describes the file).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Scenarios {

using Cell = ::Cell;

struct Screen {
    Cell cells[25][80];   // [row - 1][column - 1]
    bool operator==(const Screen& other) const;
};

struct Key {
    enum Kind { Character, Extended, Break } kind;
    uint8_t code;   // the character, or the scan code of an extended key
};

enum class FileKind { None, Bytes, Directory };
enum class Saved { None, Unchanged, Bytes };

struct Scenario {
    std::string name;
    std::vector<std::string> only;
    uint16_t equipment = 0x0020;
    uint8_t mode = 3;
    Screen found;
    uint8_t startColumn = 1, startRow = 1;
    FileKind file = FileKind::None;
    std::string fileBytes;
    bool fileReadOnly = false;
    bool readOnlyDrive = false;   // the current directory cannot be written (DOS only)
    bool alsoTrueColour = false;  // the terminal runs it once more with 24-bit colour
    std::vector<Key> keys;
    int exitCode = 0;   // -1: still waiting for a key when the keys ran out
    uint8_t cursorColumn = 1, cursorRow = 1;
    bool cursorVisible = true;
    // Runners on which the cursor ends otherwise: runner and visibility.
    std::vector<std::pair<std::string, bool>> cursorVisibleOn;
    Saved saved = Saved::Unchanged;   // what the run leaves of PEL.CFG
    std::string savedBytes;
    Screen screen;
    bool runsOn(const std::string& runner) const;
    bool cursorVisibleFor(const std::string& runner) const;
};

// gtest prints a parameter by this: the name says all.
inline void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// Prints what is wrong and aborts on a bad table: a broken table must not
// pass as an empty one.
std::vector<Scenario> loadScenarios(const std::string& path);

// The table's scenarios that this runner ("memory", "terminal", "dos", "windows") runs.
std::vector<Scenario> scenariosFor(const std::string& runner);

// A scenario's name as a gtest name: anything but letters and digits as _.
std::string testName(const std::string& name);

std::string schemeFileBytes(const uint8_t values[5]);
std::string describeDifferences(const Screen& expected, const Screen& actual);
const char* keyName(const Key& key);

// Code page 437 byte of a Unicode code point, or -1.
int cp437FromUnicode(uint32_t codePoint);
uint32_t unicodeFromCp437(uint8_t byte);

}  // namespace Scenarios

namespace Scenarios {

// A fresh empty directory under the system's temporary directory.
std::string makeTemporaryDirectory();
// Removes it and everything in it.
void removeDirectory(const std::string& path);

// A fresh empty directory for one test, removed with everything in it when
// this goes out of scope, however the test ends; only when the test has
// failed is it kept for a look, with its path printed.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string path;
};

// A temporary directory that is the current one while this lives; the
// previous current directory comes back when it goes, also when a failed
// assertion ends the test early.
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    const std::string& path() const { return directory.path; }

private:
    std::string previous;
    TemporaryDirectory directory;
};
// PEL.CFG in the directory as the scenario starts it.
void writeStartFiles(const Scenario& s, const std::string& directory);
// "" when PEL.CFG in the directory is what the scenario expects after the run.
std::string checkSavedFile(const Scenario& s, const std::string& directory);
// The names of the files in the directory other than PEL.CFG, or "".
std::string strayFiles(const std::string& directory);
// The whole content of a file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

}  // namespace Scenarios
