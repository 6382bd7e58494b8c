#include "tests/support/scenario.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/terminal/cp437.h"

namespace Scenarios {

namespace {

[[noreturn]] void fail(const std::string& path, int line, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, message.c_str());
    std::abort();
}

struct Token {
    std::string text;
    bool quoted;
};

// Splits at blanks; "..." may hold blanks and \" \\ \r \n \xHH; # starts a comment.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    error = "unterminated string";
                    return false;
                }
                const char d = line[i++];
                if (d == '"')
                    break;
                if (d != '\\') {
                    text += d;
                    continue;
                }
                if (i >= line.size()) {
                    error = "escape at the end of the line";
                    return false;
                }
                const char e = line[i++];
                switch (e) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'r': text += '\r'; break;
                case 'n': text += '\n'; break;
                case 'x': {
                    if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                        !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                        error = "\\x needs two hex digits";
                        return false;
                    }
                    text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                    i += 2;
                    break;
                }
                default: error = std::string("unknown escape \\") + e; return false;
                }
            }
            tokens.push_back({text, true});
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            tokens.push_back({line.substr(i, j - i), false});
            i = j;
        }
    }
    return true;
}

bool parseNumber(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return *end == '\0';
}

// UTF-8 text of screen glyphs to CP437 bytes.
bool screenText(const std::string& utf8, std::string& bytes, std::string& error) {
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code;
        int extra;
        if (c < 0x80) { code = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { code = c & 0x07; extra = 3; }
        else { error = "bad UTF-8"; return false; }
        if (extra > 0 && i + extra >= utf8.size()) {
            error = "truncated UTF-8";
            return false;
        }
        for (int k = 1; k <= extra; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        const int byte = cp437FromUnicode(code);
        if (byte < 0) {
            error = "a character that code page 437 does not have";
            return false;
        }
        bytes += static_cast<char>(byte);
    }
    return true;
}

struct KeyName {
    const char* name;
    Key key;
};

const KeyName keyNames[] = {
    {"ESC", {Key::Character, 27}},   {"ENTER", {Key::Character, 13}}, {"SPACE", {Key::Character, 32}},
    {"TAB", {Key::Character, 9}},    {"BS", {Key::Character, 8}},     {"CTRL-C", {Key::Character, 3}},
    {"UP", {Key::Extended, 72}},     {"DOWN", {Key::Extended, 80}},   {"LEFT", {Key::Extended, 75}},
    {"RIGHT", {Key::Extended, 77}},  {"HOME", {Key::Extended, 71}},   {"END", {Key::Extended, 79}},
    {"PGUP", {Key::Extended, 73}},   {"PGDN", {Key::Extended, 81}},   {"INS", {Key::Extended, 82}},
    {"DEL", {Key::Extended, 83}},    {"F1", {Key::Extended, 59}},     {"F2", {Key::Extended, 60}},
    {"F3", {Key::Extended, 61}},     {"F4", {Key::Extended, 62}},     {"F5", {Key::Extended, 63}},
    {"F6", {Key::Extended, 64}},     {"F7", {Key::Extended, 65}},     {"F8", {Key::Extended, 66}},
    {"F9", {Key::Extended, 67}},     {"F10", {Key::Extended, 68}},    {"F11", {Key::Extended, 133}},
    {"F12", {Key::Extended, 134}},   {"BREAK", {Key::Break, 0}},
};

bool parseKey(const std::string& token, std::vector<Key>& keys) {
    std::string name = token;
    long count = 1;
    const size_t star = token.rfind('*');
    if (star != std::string::npos && star > 0) {
        if (!parseNumber(token.substr(star + 1), count) || count < 1)
            return false;
        name = token.substr(0, star);
    }
    Key key;
    bool found = false;
    if (name.size() == 1) {
        key = {Key::Character, static_cast<uint8_t>(name[0])};
        found = true;
    }
    for (const KeyName& entry : keyNames)
        if (!found && name == entry.name) {
            key = entry.key;
            found = true;
        }
    if (!found)
        return false;
    keys.insert(keys.end(), static_cast<size_t>(count), key);
    return true;
}

}  // namespace

bool Screen::operator==(const Screen& other) const {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (!(cells[r][c] == other.cells[r][c]))
                return false;
    return true;
}

bool Scenario::runsOn(const std::string& runner) const {
    if (only.empty())
        return true;
    for (const std::string& r : only)
        if (r == runner)
            return true;
    return false;
}

bool Scenario::cursorVisibleFor(const std::string& runner) const {
    for (const auto& on : cursorVisibleOn)
        if (on.first == runner)
            return on.second;
    return cursorVisible;
}

int cp437FromUnicode(uint32_t codePoint) { return Cp437::fromUnicode(codePoint); }
uint32_t unicodeFromCp437(uint8_t byte) { return Cp437::toUnicode[byte]; }

std::string schemeFileBytes(const uint8_t values[5]) {
    static const char* const labels[5] = {"Main background:", "Main foreground:", "Status bar background:",
                                          "Status bar foreground:", "Hilighted text:"};
    std::string bytes = "BRASS PELICAN colour configuration file.\r\n";
    for (int i = 0; i < 5; ++i)
        bytes += std::string(labels[i]) + "\r\n" + std::to_string(values[i]) + "\r\n";
    return bytes;
}

const char* keyName(const Key& key) {
    static char buffer[16];
    for (const KeyName& entry : keyNames)
        if (entry.key.kind == key.kind && entry.key.code == key.code)
            return entry.name;
    std::snprintf(buffer, sizeof buffer, key.code > 32 && key.code < 127 ? "%c" : "0x%02X", key.code);
    return buffer;
}

std::string describeDifferences(const Screen& expected, const Screen& actual) {
    std::ostringstream out;
    int shown = 0;
    for (int r = 0; r < 25; ++r) {
        int first = -1;
        for (int c = 0; c < 80; ++c)
            if (!(expected.cells[r][c] == actual.cells[r][c])) {
                first = c;
                break;
            }
        if (first < 0)
            continue;
        if (++shown > 6) {
            out << "  ...\n";
            break;
        }
        auto rowText = [&](const Screen& s) {
            std::string text;
            for (int c = 0; c < 80; ++c) {
                const uint8_t ch = s.cells[r][c].character;
                text += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
            }
            return text;
        };
        char where[96];
        std::snprintf(where, sizeof where, "row %d from column %d: expected %02X '%c', got %02X '%c'\n", r + 1,
                      first + 1, expected.cells[r][first].attribute,
                      expected.cells[r][first].character >= 32 && expected.cells[r][first].character < 127
                          ? expected.cells[r][first].character : '?',
                      actual.cells[r][first].attribute,
                      actual.cells[r][first].character >= 32 && actual.cells[r][first].character < 127
                          ? actual.cells[r][first].character : '?');
        out << where << "  expected |" << rowText(expected) << "|\n"
            << "  actual   |" << rowText(actual) << "|\n";
    }
    return out.str();
}

std::vector<Scenario> loadScenarios(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        fail(path, 0, "cannot open the scenario table");
    std::map<std::string, Screen> screens;
    std::vector<Scenario> scenarios;
    std::string lineText;
    int lineNumber = 0;
    enum { Outside, InScreen, InScenario } where = Outside;
    Screen* screen = nullptr;
    Scenario current;
    bool haveScreen = false, haveExit = false, haveCursor = false;

    auto number = [&](const Token& token, long low, long high) {
        long value;
        if (token.quoted || !parseNumber(token.text, value) || value < low || value > high)
            fail(path, lineNumber, "expected a number from " + std::to_string(low) + " to " + std::to_string(high) +
                                       ", found '" + token.text + "'");
        return value;
    };
    auto namedScreen = [&](const std::string& name) -> const Screen& {
        auto it = screens.find(name);
        if (it == screens.end())
            fail(path, lineNumber, "no screen named '" + name + "'");
        return it->second;
    };

    while (std::getline(in, lineText)) {
        ++lineNumber;
        std::vector<Token> t;
        std::string error;
        if (!tokenize(lineText, t, error))
            fail(path, lineNumber, error);
        if (t.empty())
            continue;
        const std::string& word = t[0].text;
        auto need = [&](size_t n) {
            if (t.size() != n)
                fail(path, lineNumber, "'" + word + "' takes " + std::to_string(n - 1) + " arguments");
        };
        if (where == Outside) {
            if (word == "screen" && (t.size() == 2 || (t.size() == 4 && t[2].text == "from"))) {
                if (screens.count(t[1].text))
                    fail(path, lineNumber, "screen '" + t[1].text + "' defined twice");
                Screen base;
                if (t.size() == 4)
                    base = namedScreen(t[3].text);
                screen = &(screens[t[1].text] = base);
                where = InScreen;
            } else if (word == "scenario" && t.size() == 2) {
                current = Scenario{};
                current.name = t[1].text;
                for (const Scenario& s : scenarios)
                    if (s.name == current.name)
                        fail(path, lineNumber, "scenario '" + current.name + "' defined twice");
                haveScreen = haveExit = haveCursor = false;
                where = InScenario;
            } else {
                fail(path, lineNumber, "expected 'screen NAME [from BASE]' or 'scenario NAME'");
            }
        } else if (where == InScreen) {
            if (word == "end") {
                need(1);
                where = Outside;
            } else if (word == "clear") {
                need(2);
                const uint8_t attribute = static_cast<uint8_t>(number(t[1], 0, 255));
                for (auto& row : screen->cells)
                    for (auto& cell : row)
                        cell = Cell{' ', attribute};
            } else if (word == "text") {
                need(4);
                const long column = number(t[1], 1, 80), row = number(t[2], 1, 25);
                std::string bytes;
                if (!t[3].quoted || !screenText(t[3].text, bytes, error))
                    fail(path, lineNumber, error.empty() ? "text needs a quoted string" : error);
                if (column - 1 + static_cast<long>(bytes.size()) > 80)
                    fail(path, lineNumber, "text runs past column 80");
                for (size_t i = 0; i < bytes.size(); ++i)
                    screen->cells[row - 1][column - 1 + i].character = static_cast<uint8_t>(bytes[i]);
            } else if (word == "attr") {
                need(6);
                const long c1 = number(t[1], 1, 80), r1 = number(t[2], 1, 25);
                const long c2 = number(t[3], c1, 80), r2 = number(t[4], r1, 25);
                const uint8_t attribute = static_cast<uint8_t>(number(t[5], 0, 255));
                for (long r = r1; r <= r2; ++r)
                    for (long c = c1; c <= c2; ++c)
                        screen->cells[r - 1][c - 1].attribute = attribute;
            } else {
                fail(path, lineNumber, "unknown screen command '" + word + "'");
            }
        } else {
            Scenario& s = current;
            if (word == "end") {
                need(1);
                if (!haveScreen || !haveExit || !haveCursor)
                    fail(path, lineNumber, "scenario '" + s.name + "' needs exit, cursor and screen");
                if (s.readOnlyDrive && (s.runsOn("memory") || s.runsOn("terminal")))
                    fail(path, lineNumber, "only the dos runner has a read-only drive: add 'only dos'");
                if (s.alsoTrueColour && !s.runsOn("terminal"))
                    fail(path, lineNumber, "'truecolour' is for scenarios that the terminal runs");
                scenarios.push_back(s);
                where = Outside;
            } else if (word == "only") {
                for (size_t i = 1; i < t.size(); ++i) {
                    if (t[i].text != "memory" && t[i].text != "terminal" && t[i].text != "dos" && t[i].text != "windows")
                        fail(path, lineNumber, "unknown runner '" + t[i].text + "'");
                    s.only.push_back(t[i].text);
                }
            } else if (word == "equipment") {
                need(2);
                s.equipment = static_cast<uint16_t>(number(t[1], 0, 0xFFFF));
            } else if (word == "mode") {
                need(2);
                s.mode = static_cast<uint8_t>(number(t[1], 0, 0x7F));
            } else if (word == "found") {
                need(2);
                s.found = namedScreen(t[1].text);
            } else if (word == "start") {
                need(3);
                s.startColumn = static_cast<uint8_t>(number(t[1], 1, 80));
                s.startRow = static_cast<uint8_t>(number(t[2], 1, 25));
            } else if (word == "file" || word == "saved") {
                const bool isFile = word == "file";
                if (t.size() < 2)
                    fail(path, lineNumber, "'" + word + "' needs a kind");
                const std::string& kind = t[1].text;
                std::string bytes;
                bool setBytes = false;
                if (kind == "scheme") {
                    need(7);
                    uint8_t values[5];
                    for (int i = 0; i < 5; ++i)
                        values[i] = static_cast<uint8_t>(number(t[2 + i], 0, 255));
                    bytes = schemeFileBytes(values);
                    setBytes = true;
                } else if (kind == "bytes") {
                    need(3);
                    if (!t[2].quoted)
                        fail(path, lineNumber, "bytes need a quoted string");
                    bytes = t[2].text;
                    setBytes = true;
                } else if (kind == "none") {
                    need(2);
                    if (isFile) s.file = FileKind::None; else s.saved = Saved::None;
                } else if (isFile && kind == "directory") {
                    need(2);
                    s.file = FileKind::Directory;
                } else if (isFile && kind == "readonly") {
                    need(2);
                    s.fileReadOnly = true;
                } else if (!isFile && kind == "unchanged") {
                    need(2);
                    s.saved = Saved::Unchanged;
                } else {
                    fail(path, lineNumber, "unknown " + word + " kind '" + kind + "'");
                }
                if (setBytes && isFile) {
                    s.file = FileKind::Bytes;
                    s.fileBytes = bytes;
                } else if (setBytes) {
                    s.saved = Saved::Bytes;
                    s.savedBytes = bytes;
                }
            } else if (word == "drive") {
                need(2);
                if (t[1].text != "readonly")
                    fail(path, lineNumber, "the only drive kind is 'readonly'");
                s.readOnlyDrive = true;
            } else if (word == "truecolour") {
                need(1);
                s.alsoTrueColour = true;
            } else if (word == "keys") {
                for (size_t i = 1; i < t.size(); ++i)
                    if (t[i].quoted || !parseKey(t[i].text, s.keys))
                        fail(path, lineNumber, "unknown key '" + t[i].text + "'");
            } else if (word == "exit") {
                need(2);
                if (t[1].text == "waiting")
                    s.exitCode = -1;
                else
                    s.exitCode = static_cast<int>(number(t[1], 0, 255));
                haveExit = true;
            } else if (word == "cursor") {
                if (t.size() < 4)
                    need(4);
                s.cursorColumn = static_cast<uint8_t>(number(t[1], 1, 80));
                s.cursorRow = static_cast<uint8_t>(number(t[2], 1, 25));
                if (t[3].text != "visible" && t[3].text != "hidden")
                    fail(path, lineNumber, "cursor ends with visible or hidden");
                s.cursorVisible = t[3].text == "visible";
                for (size_t i = 4; i < t.size(); ++i) {
                    const std::string& on = t[i].text;
                    const size_t colon = on.find(':');
                    const std::string runner = on.substr(0, colon), shown = colon == std::string::npos ? "" : on.substr(colon + 1);
                    if ((runner != "memory" && runner != "terminal" && runner != "dos" && runner != "windows") ||
                        (shown != "visible" && shown != "hidden"))
                        fail(path, lineNumber, "after the cursor's visibility: RUNNER:visible or RUNNER:hidden");
                    s.cursorVisibleOn.emplace_back(runner, shown == "visible");
                }
                haveCursor = true;
            } else if (word == "screen") {
                need(2);
                s.screen = namedScreen(t[1].text);
                haveScreen = true;
            } else {
                fail(path, lineNumber, "unknown scenario command '" + word + "'");
            }
        }
    }
    if (where != Outside)
        fail(path, lineNumber, "the table ends inside a definition");
    if (scenarios.empty())
        fail(path, lineNumber, "the table holds no scenario");
    return scenarios;
}

std::vector<Scenario> scenariosFor(const std::string& runner) {
    std::vector<Scenario> selected;
    for (const Scenario& s : loadScenarios(PELCFG_SCENARIOS))
        if (s.runsOn(runner))
            selected.push_back(s);
    return selected;
}

std::string testName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return out;
}

}  // namespace Scenarios
