// SPDX-License-Identifier: MIT
// A Windows program for the Wine tests: it does to its console what a user
// and the shell do to it around a run of pelcfg.exe, which it starts in that
// console, and writes what the console then holds to a report, so that a
// test can look at the console's buffer itself and not only at the part of
// it that Wine's console shows on the terminal.
//
// Usage: console_driver.exe REPORT STEP...
//   buffer:ROWS       the screen buffer ROWS rows tall, as wide as it is
//   lines:N           N lines "line 1" to "line N" written, as earlier output
//   start:PROGRAM     PROGRAM started in this console, in this folder
//   shows:ROW:TEXT    wait until buffer row ROW (0-based) holds TEXT
//   file:PATTERN      wait until a file matches PATTERN (FindFirstFileW)
//   hold:NAME         NAME opened and held open, shared for reading only
//   release           the file of hold closed again
//   scroll:TOP        the window moved to buffer row TOP, as the mouse wheel does
//   resized           a buffer size event written to the input
//   keys:TEXT         a key press and release for each character of TEXT, all
//                     in one write (\e is ESC, \r Enter, \\ a backslash)
//   ctrl-c            Ctrl-C sent to the console, and seen here too
//   exit              wait until the program has ended
//   pending           how many input events are left
//   prompt:TEXT       TEXT written at the cursor, as a shell writes its prompt
//   cmd               cmd.exe run in this console: it takes whatever input is left
//   dump              the buffer, the window and the cursor
// Each wait gives up after 20 s; the report then says so, and the program
// started is ended. Without a console it ends with exit code 3 and no
// report. The report is UTF-8 text:
//   exit N | pending N | window LEFT TOP RIGHT BOTTOM | cursor COLUMN ROW |
//   row N: TEXT (the rows that are not blank, trailing blanks cut) |
//   failed: WHAT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD waitMs = 20000;

HANDLE input, output;
HANDLE program = nullptr;
HANDLE held = INVALID_HANDLE_VALUE;
HANDLE ctrlCSeen;
std::string report;

std::string utf8(const std::wstring& wide) {
    if (wide.empty())
        return "";
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

std::wstring wide(const std::string& text) {
    if (text.empty())
        return L"";
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &result[0], length);
    return result;
}

CONSOLE_SCREEN_BUFFER_INFO bufferInfo() {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    GetConsoleScreenBufferInfo(output, &info);
    return info;
}

std::wstring rowText(int row) {
    const CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
    std::wstring text(size_t(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, &text[0], DWORD(text.size()), COORD{0, SHORT(row)}, &read);
    text.resize(read);
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

void dump() {
    const CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
    char line[128];
    std::snprintf(line, sizeof line, "window %d %d %d %d\ncursor %d %d\n", info.srWindow.Left, info.srWindow.Top,
                  info.srWindow.Right, info.srWindow.Bottom, info.dwCursorPosition.X, info.dwCursorPosition.Y);
    report += line;
    for (int row = 0; row < info.dwSize.Y; ++row) {
        const std::wstring text = rowText(row);
        if (!text.empty())
            report += "row " + std::to_string(row) + ": " + utf8(text) + "\n";
    }
}

void writeReport(const char* path) {
    if (FILE* file = std::fopen(path, "wb")) {
        std::fwrite(report.data(), 1, report.size(), file);
        std::fclose(file);
    }
}

// Polls: what it waits for is a state of the console or the folder, which
// sends no event.
template <typename Condition>
bool waitFor(Condition condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > waitMs)
            return false;
        Sleep(10);
    }
    return true;
}

INPUT_RECORD keyEvent(wchar_t character, bool down) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.uChar.UnicodeChar = character;
    const SHORT scan = VkKeyScanW(character);
    key.wVirtualKeyCode = character == 27 ? VK_ESCAPE : character == '\r' ? VK_RETURN : WORD(scan == -1 ? 0 : scan & 0xFF);
    key.wVirtualScanCode = WORD(MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_VSC));
    if (scan != -1 && (scan & 0x100))
        key.dwControlKeyState = SHIFT_PRESSED;
    return record;
}

std::wstring unescape(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 'e' ? '\x1b' : next == 'r' ? '\r' : next;
    }
    return wide(plain);
}

bool writeKeys(const std::string& text) {
    std::vector<INPUT_RECORD> records;
    for (wchar_t character : unescape(text)) {
        records.push_back(keyEvent(character, true));
        records.push_back(keyEvent(character, false));
    }
    DWORD written = 0;
    return WriteConsoleInputW(input, records.data(), DWORD(records.size()), &written) && written == records.size();
}

// A program started in this console; nullptr where it cannot be.
HANDLE startProcess(std::wstring commandLine) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

bool runCmd() {
    const HANDLE cmd = startProcess(L"cmd.exe");
    if (!cmd)
        return false;
    const bool ended = WaitForSingleObject(cmd, waitMs) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(cmd, 1);
    CloseHandle(cmd);
    return ended;
}

bool step(const std::string& text) {
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (name == "buffer") {
        const COORD size = {bufferInfo().dwSize.X, SHORT(std::atoi(argument.c_str()))};
        return SetConsoleScreenBufferSize(output, size);
    }
    if (name == "lines") {
        for (int n = 1; n <= std::atoi(argument.c_str()); ++n) {
            const std::string line = "line " + std::to_string(n) + "\r\n";
            DWORD written;
            if (!WriteConsoleA(output, line.data(), DWORD(line.size()), &written, nullptr))
                return false;
        }
        return true;
    }
    if (name == "start") {
        program = startProcess(L"\"" + wide(argument) + L"\"");
        return program != nullptr;
    }
    if (name == "shows") {
        const size_t second = argument.find(':');
        const int row = std::atoi(argument.substr(0, second).c_str());
        const std::wstring wanted = wide(argument.substr(second + 1));
        return waitFor([&] { return rowText(row).find(wanted) != std::wstring::npos; });
    }
    if (name == "file") {
        const std::wstring pattern = wide(argument);
        return waitFor([&] {
            WIN32_FIND_DATAW found;
            const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                return false;
            FindClose(search);
            return true;
        });
    }
    if (name == "hold") {
        held = CreateFileW(wide(argument).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        return held != INVALID_HANDLE_VALUE;
    }
    if (name == "release")
        return CloseHandle(held);
    if (name == "scroll") {
        const CONSOLE_SCREEN_BUFFER_INFO info = bufferInfo();
        const SHORT top = SHORT(std::atoi(argument.c_str()));
        const SMALL_RECT window = {info.srWindow.Left, top, info.srWindow.Right,
                                   SHORT(top + info.srWindow.Bottom - info.srWindow.Top)};
        return SetConsoleWindowInfo(output, TRUE, &window);
    }
    if (name == "resized") {
        INPUT_RECORD record = {};
        record.EventType = WINDOW_BUFFER_SIZE_EVENT;
        record.Event.WindowBufferSizeEvent.dwSize = bufferInfo().dwSize;
        DWORD written = 0;
        return WriteConsoleInputW(input, &record, 1, &written) && written == 1;
    }
    if (name == "keys")
        return writeKeys(argument);
    if (name == "ctrl-c") {
        ResetEvent(ctrlCSeen);
        return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) && WaitForSingleObject(ctrlCSeen, waitMs) == WAIT_OBJECT_0;
    }
    if (name == "exit") {
        if (!program || WaitForSingleObject(program, waitMs) != WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        GetExitCodeProcess(program, &code);
        report += "exit " + std::to_string(code) + "\n";
        CloseHandle(program);
        program = nullptr;
        return true;
    }
    if (name == "pending") {
        DWORD count = 0;
        GetNumberOfConsoleInputEvents(input, &count);
        report += "pending " + std::to_string(count) + "\n";
        return true;
    }
    if (name == "prompt") {
        DWORD written;
        return WriteConsoleA(output, argument.data(), DWORD(argument.size()), &written, nullptr);
    }
    if (name == "cmd")
        return runCmd();
    if (name == "dump") {
        dump();
        return true;
    }
    return false;
}

// Ctrl-C is for the program started; this one goes on. The console tells
// every program in it, this one among them: once it has been told, the
// program has been too, or is being told.
BOOL WINAPI onControl(DWORD) {
    SetEvent(ctrlCSeen);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_driver.exe REPORT STEP...\n");
        return 2;
    }
    ctrlCSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE)
        return 3;   // no console came up: no report
    for (int i = 2; i < argc; ++i)
        if (!step(argv[i])) {
            report += std::string("failed: ") + argv[i] + "\n";
            dump();
            if (program)
                TerminateProcess(program, 1);
            writeReport(argv[1]);
            return 1;
        }
    writeReport(argv[1]);
    return 0;
}
