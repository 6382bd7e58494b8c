// SPDX-License-Identifier: MIT
// pelcfg in the Windows console: the console device, real files in the
// current folder, the console's control events and the process exit.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/windows/command_line.h"
#include "platform/windows/console.h"
#include "platform/windows/files.h"

namespace {

// How long a closing window waits for the program to end on its own
// (Windows ends it after 5 s).
constexpr DWORD closeGraceMs = 2000;
HANDLE ended;

// Held from the start of a save to its end, so that a window closing never
// ends the process in the middle of one: the file is then the old one or
// the new one, whole, and no temporary file stays behind.
CRITICAL_SECTION saving;
bool saveUnderWay = false;   // the main thread's own

const FileServices& files = Windows::fileServices();

int beginReplace(const char* name) {
    EnterCriticalSection(&saving);
    const int handle = files.beginReplace(name);
    saveUnderWay = handle >= 0;
    if (!saveUnderWay)
        LeaveCriticalSection(&saving);
    return handle;
}

void saveEnded() {
    if (saveUnderWay) {
        saveUnderWay = false;
        LeaveCriticalSection(&saving);
    }
}

bool commitReplace(int handle) {
    const bool done = files.commitReplace(handle);
    saveEnded();
    return done;
}

void abandonReplace(int handle) {
    files.abandonReplace(handle);
    saveEnded();
}

const FileServices guardedFiles = {
    files.openRead, files.read, files.close, beginReplace, files.write, commitReplace, abandonReplace,
};

// Whether the console is pelcfg.exe's alone: so it is when Explorer started
// it, and the window closes as the program ends. From cmd or PowerShell
// the shell shares it.
bool consoleOfItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Why a save failed, on a line of its own below the screen, as the
// terminal build says it: Windows' own words for its error, or ours.
void reportSaveFailure() {
    uint32_t error = 0;
    const char* words = nullptr;
    if (!Windows::saveFailure(error, words))
        return;
    std::wstring line = L"pelcfg: cannot save PEL.CFG: ";
    wchar_t* text = nullptr;
    if (words) {
        line.append(words, words + std::strlen(words));
    } else if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                  FORMAT_MESSAGE_IGNORE_INSERTS,
                              nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) &&
               text) {
        std::wstring reason = text;
        LocalFree(text);
        while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' ||
                                   reason.back() == L'.'))
            reason.pop_back();
        line += reason;
    } else {
        line += L"error " + std::to_wstring(error);
    }
    Windows::writeError(line.c_str());
}

// Exit code 1 is a failed save here (a Windows console always has colour):
// in a console of its own, "Error saving PEL.CFG" would flash and be gone
// with the window, so it stays until a key is pressed. Ctrl-C there, or
// closing the window, does as a key does: the save failed, whatever ends
// the wait.
[[noreturn]] void exitProgram(uint8_t code) {
    if (code == 1 && consoleOfItsOwn())
        Windows::holdScreen("Press any key to close this window.");
    Windows::restoreConsole();
    reportSaveFailure();
    if (ended)
        SetEvent(ended);
    ExitProcess(code);
}

// Runs on a thread of its own. Ctrl-C and Ctrl-Break only raise the flag,
// which the program acts on; a window closing, a logoff or a shutdown do
// the same and then wait for the program to end as it does after a break
// (a save under way first ends as it would have, then the run). Should it
// not have ended by then, this thread ends it, though never in the middle
// of a save.
BOOL WINAPI onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        Windows::raiseBreak();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        Windows::raiseBreak();
        for (;;) {
            // The program's own ExitProcess ends this thread too: returning
            // would have Windows end the process at once, with a code of
            // its own.
            if (WaitForSingleObject(ended, closeGraceMs) == WAIT_OBJECT_0)
                Sleep(INFINITE);
            if (TryEnterCriticalSection(&saving)) {
                Windows::restoreConsole();
                ExitProcess(255);
            }
        }
    default:
        return FALSE;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int answered = Windows::handleArguments(argc, argv);
    if (answered >= 0)
        return answered;
    std::string problem;
    if (!Windows::openConsole(problem)) {
        const std::wstring line = L"pelcfg: " + std::wstring(problem.begin(), problem.end());
        Windows::writeError(line.c_str());
        return 1;
    }
    InitializeCriticalSection(&saving);
    ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    const Platform platform = {Windows::consoleDevice(), guardedFiles, exitProgram};
    runPelcfg(platform);
}
