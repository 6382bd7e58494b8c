// SPDX-License-Identifier: MIT
#include "platform/windows/console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/terminal/cp437.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/windows/key_words.h"

namespace Windows {

namespace {

using ScreenEncoding::columns;
using ScreenEncoding::rows;

HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
// Set by the control handler beside the input handle, so that a waiting
// readKey wakes for Ctrl-C, Ctrl-Break or the window closing.
HANDLE wake;
std::atomic<bool> breakFlag{false};
std::atomic<bool> opened{false};

DWORD foundInputMode, foundOutputMode;
UINT foundOutputCodePage;
CONSOLE_CURSOR_INFO foundCursor;

// Where the console takes escape sequences, the terminal build's screen
// does the drawing; elsewhere its picture is copied in cells.
bool virtualTerminal;
std::optional<TerminalScreen::Screen> screen;
std::string output8;   // escape sequences not yet written

// The cell path: what the window shows, and where the window is in the buffer.
ScreenEncoding::Frame shown;
bool shownKnown = false;
int windowLeft, windowTop, windowColumns, windowRows;
bool noticeShown = false;

KeyQueue keys;

// How often a waiting readKey looks at the window's size: a console need
// not send an event when only the window changes.
constexpr DWORD sizeCheckMs = 250;

void writeText(const std::string& utf8) {
    if (utf8.empty())
        return;
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(wide.size() - done < 8192 ? wide.size() - done : 8192);
        if (!WriteConsoleW(output, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return;   // the console is gone; nothing more can be shown
        done += written;
    }
}

bool readWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info))
        return false;
    const int left = info.srWindow.Left, top = info.srWindow.Top;
    const int width = info.srWindow.Right - info.srWindow.Left + 1, height = info.srWindow.Bottom - info.srWindow.Top + 1;
    const bool changed = left != windowLeft || top != windowTop || width != windowColumns || height != windowRows;
    windowLeft = left;
    windowTop = top;
    windowColumns = width;
    windowRows = height;
    screen->setTerminalSize(width, height);
    if (changed) {
        shownKnown = false;
        noticeShown = false;
    }
    return changed;
}

// --- the cell path

CHAR_INFO charInfo(const Cell& cell) {
    CHAR_INFO info;
    info.Char.UnicodeChar = static_cast<WCHAR>(Cp437::toUnicode[cell.character]);
    info.Attributes = cell.attribute;   // the console's attribute is the PC's
    return info;
}

void writeRows(const ScreenEncoding::Frame& frame, int first, int last) {
    CHAR_INFO cells[rows * columns];
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < columns; ++column)
            cells[(row - first) * columns + column] = charInfo(frame.cells[row][column]);
    const COORD size = {static_cast<SHORT>(columns), static_cast<SHORT>(last - first + 1)};
    const COORD from = {0, 0};
    SMALL_RECT area = {static_cast<SHORT>(windowLeft), static_cast<SHORT>(windowTop + first),
                       static_cast<SHORT>(windowLeft + columns - 1), static_cast<SHORT>(windowTop + last)};
    WriteConsoleOutputW(output, cells, size, from, &area);
}

void showCursor(const ScreenEncoding::Frame& frame, bool visible) {
    const COORD at = {static_cast<SHORT>(windowLeft + frame.cursorColumn), static_cast<SHORT>(windowTop + frame.cursorRow)};
    SetConsoleCursorPosition(output, at);
    CONSOLE_CURSOR_INFO cursor = foundCursor;
    cursor.bVisible = visible;
    SetConsoleCursorInfo(output, &cursor);
}

// The hand-back of the cells: the cursor shown at the start of the row
// below row 24, wherever the program left it, so that the prompt that
// follows comes below the screen. A window of 24 rows scrolls by one line
// for it, as the terminal build's does.
void showBelowTheScreen() {
    ScreenEncoding::Frame below;
    below.cursorColumn = 0;
    below.cursorRow = static_cast<uint8_t>(windowRows > rows - 1 ? rows - 1 : rows - 2);
    showCursor(below, true);
    if (windowRows <= rows - 1)
        writeText("\r\n");
}

// Spaces in light grey on black from the column to the window's right edge.
void blankRow(int row, int fromColumn) {
    if (fromColumn >= windowColumns)
        return;
    const COORD at = {static_cast<SHORT>(windowLeft + fromColumn), static_cast<SHORT>(windowTop + row)};
    const DWORD count = static_cast<DWORD>(windowColumns - fromColumn);
    DWORD done;
    FillConsoleOutputCharacterW(output, L' ', count, at, &done);
    FillConsoleOutputAttribute(output, 0x07, count, at, &done);
}

// The same words as the terminal build's notice, in the window's cells.
void showNotice() {
    for (int row = 0; row < windowRows; ++row)
        blankRow(row, 0);
    const std::vector<std::string> lines = screen->noticeLines();
    for (size_t line = 0; line < lines.size(); ++line) {
        const COORD at = {static_cast<SHORT>(windowLeft), static_cast<SHORT>(windowTop + line)};
        DWORD done;
        WriteConsoleOutputCharacterA(output, lines[line].data(), static_cast<DWORD>(lines[line].size()), at, &done);
    }
}

// A window larger than 80x25 shows nothing of what was there before beside
// and below the picture, as after a mode switch.
void clearAround() {
    for (int row = 0; row < windowRows; ++row)
        blankRow(row, row < rows ? columns : 0);
}

void presentCells() {
    const ScreenEncoding::Frame& frame = screen->frame();
    if (screen->tooSmall()) {
        if (!noticeShown)
            showNotice();
        noticeShown = true;
        return;
    }
    if (!shownKnown)
        clearAround();
    int first = rows, last = -1;
    for (int row = 0; row < rows; ++row)
        if (!shownKnown || std::memcmp(shown.cells[row], frame.cells[row], sizeof shown.cells[row]) != 0) {
            if (first > row) first = row;
            last = row;
        }
    if (last >= 0)
        writeRows(frame, first, last);
    if (!shownKnown || frame.cursorColumn != shown.cursorColumn || frame.cursorRow != shown.cursorRow ||
        frame.cursorVisible != shown.cursorVisible)
        showCursor(frame, frame.cursorVisible);
    shown = frame;
    shownKnown = true;
}

void flush() {
    if (virtualTerminal) {
        screen->present(output8);
        writeText(output8);
        output8.clear();
    } else {
        // Until the first mode switch the program writes nothing here.
        std::string ignored;
        screen->present(ignored);
        if (screen->fullScreen())
            presentCells();
    }
}

// --- keys

void readEvents() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, 64, &count)) {
        breakFlag = true;   // the console is gone: end the run as Ctrl-Break does
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            if (readWindow())
                flush();
            continue;
        }
        if (record.EventType != KEY_EVENT)
            continue;   // mouse, focus, menu
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const KeyWords::KeyEvent event = {key.bKeyDown != FALSE, key.wVirtualKeyCode, key.wVirtualScanCode,
                                          static_cast<uint16_t>(key.uChar.UnicodeChar),
                                          static_cast<uint32_t>(key.dwControlKeyState)};
        const int word = KeyWords::fromEvent(event);
        if (word < 0)
            continue;
        const unsigned repeats = key.bKeyDown && key.wRepeatCount > 1 ? key.wRepeatCount : 1;
        for (unsigned n = 0; n < repeats; ++n)
            keys.push(static_cast<uint16_t>(word));
    }
}

// --- the ConsoleDevice operations

FoundScreen foundScreen() { return screen->foundScreen(); }
void setMode3() { screen->setMode3(); }
void putCells(uint8_t column, uint8_t row, const uint8_t* characters, uint8_t count, uint8_t attribute) {
    screen->putCells(column, row, characters, count, attribute);
}
void scrollUp(uint8_t attribute) { screen->scrollUp(attribute); }
void setCursorCell(uint8_t column, uint8_t row) { screen->setCursor(column, row); }
void setCursorShape(uint16_t shape) { screen->setCursorShape(shape); }
void beep() {
    if (virtualTerminal) {
        output8 += '\a';   // in its place among the bytes
        return;
    }
    DWORD written;
    WriteConsoleW(output, L"\a", 1, &written, nullptr);
}
// The console sees one frame per key: what the program drew is sent when it
// next waits, never a state between two of its operations.
void present() {}

uint16_t readKey() {
    for (;;) {
        uint16_t key;
        if (screen->nextKey(keys, key))
            return key;
        if (breakFlag)
            return 0;
        flush();
        const HANDLE waitOn[2] = {input, wake};
        const DWORD woke = WaitForMultipleObjects(2, waitOn, FALSE, sizeCheckMs);
        if (woke == WAIT_OBJECT_0)
            readEvents();
        else if (woke == WAIT_TIMEOUT && readWindow())
            flush();   // repaints for the new size
        else if (woke == WAIT_FAILED)
            breakFlag = true;
    }
}

bool breakRaised() { return breakFlag; }

void discardKeys() {
    keys.clear();
    FlushConsoleInputBuffer(input);
}

// A colour adapter with an 80-column screen: a Windows console always has colour.
uint16_t equipmentFlags() { return 0x0020; }

const ConsoleDevice windowsConsole = {
    foundScreen, setMode3, putCells, scrollUp, setCursorCell,
    setCursorShape, beep, present, readKey, breakRaised, discardKeys, equipmentFlags,
};

HANDLE openDevice(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// Wine's console takes the mode for escape sequences but draws them wrongly
// (rows out of place, no colours: wine 8.0); its cells come out right.
bool escapesDrawnWrongly() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string lastError(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (error %lu)", what, static_cast<unsigned long>(GetLastError()));
    return text;
}

}  // namespace

bool openConsole(std::string& problem) {
    input = openDevice(L"CONIN$");
    output = openDevice(L"CONOUT$");
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &foundInputMode) ||
        !GetConsoleMode(output, &foundOutputMode)) {
        problem = "no console to run in: start it in a console window (Command Prompt, PowerShell, Windows Terminal)";
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        input = output = INVALID_HANDLE_VALUE;
        return false;
    }
    wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!wake) {
        problem = lastError("cannot make an event");
        CloseHandle(input);
        CloseHandle(output);
        return false;
    }
    foundOutputCodePage = GetConsoleOutputCP();
    if (!GetConsoleCursorInfo(output, &foundCursor)) {
        foundCursor.dwSize = 25;
        foundCursor.bVisible = TRUE;
    }

    // Keys one by one, without echo; Ctrl-C reaches the control handler.
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | (foundInputMode & ENABLE_EXTENDED_FLAGS)
                              | (foundInputMode & ENABLE_QUICK_EDIT_MODE));
    virtualTerminal = !escapesDrawnWrongly() &&
                      SetConsoleMode(output, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                 DISABLE_NEWLINE_AUTO_RETURN);
    if (virtualTerminal)
        SetConsoleOutputCP(CP_UTF8);
    opened = true;

    ScreenEncoding::Style style;
    style.colours = ScreenEncoding::ColourMode::TrueColour;
    style.glyphs = Glyphs::Set::Utf8;
    screen.emplace(style);
    windowColumns = windowRows = -1;
    readWindow();
    return true;
}

const ConsoleDevice& consoleDevice() { return windowsConsole; }

void raiseBreak() {
    breakFlag = true;
    if (wake)
        SetEvent(wake);
}

void holdScreen(const char* line) {
    if (!opened)
        return;
    flush();
    readWindow();
    const int row = windowRows >= rows ? rows - 1 : rows - 3;
    if (windowRows <= row || windowColumns <= 0)
        return;   // nowhere to say it: better no wait than a silent one
    // The characters alone: the row keeps the colours the program left on it.
    const COORD at = {static_cast<SHORT>(windowLeft), static_cast<SHORT>(windowTop + row)};
    DWORD done;
    WriteConsoleOutputCharacterA(output, line, static_cast<DWORD>(std::strlen(line)), at, &done);
    // Keys typed before the line showed do not answer it.
    FlushConsoleInputBuffer(input);
    const HANDLE waitOn[2] = {input, wake};
    while (!breakFlag) {
        const DWORD woke = WaitForMultipleObjects(2, waitOn, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0)
            return;
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (!ReadConsoleInputW(input, records, 16, &count))
            return;
        for (DWORD i = 0; i < count; ++i)
            if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown)
                return;
    }
}

void restoreConsole() {
    if (!opened.exchange(false))
        return;
    if (virtualTerminal) {
        screen->leave(output8);
        writeText(output8);
        output8.clear();
    } else {
        flush();
        if (screen->fullScreen() && !screen->tooSmall())
            showBelowTheScreen();
    }
    CONSOLE_CURSOR_INFO cursor = foundCursor;
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(output, &cursor);
    SetConsoleMode(input, foundInputMode);
    SetConsoleMode(output, foundOutputMode);
    if (virtualTerminal)
        SetConsoleOutputCP(foundOutputCodePage);
}

}  // namespace Windows
