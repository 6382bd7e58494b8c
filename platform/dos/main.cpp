// SPDX-License-Identifier: MIT
// PELCFG.COM: takes the interrupts that the program must own, runs the
// portable program, and hands them back on every way out.
//
// DOS restores INT 22h-24h from the PSP when a program ends, but not
// INT 1Bh: left pointing into freed memory, it would send the next
// Ctrl-Break anywhere. So every end of the program's own goes through
// exitProgram; and where DOS ends it instead (a critical error answered
// Abort, or one that allowed no other answer), DOS comes back through the
// terminate address in our PSP, which leads to terminateHandler
// (dos_handlers.S) and so to handBackAfterAbort, before it goes on to
// the parent.
#include "version/version.h"
#include "platform/dos/dos_calls.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/platform.h"

extern "C" {
void breakHandler();
void controlCHandler();
void criticalErrorHandler();
void terminateHandler();
// Where DOS goes once the program has ended: the parent's terminate
// address, as the PSP held it at the start.
Dos::FarPointer parentTerminate;
}

// Found by FIND "pelcfg" PELCFG.COM or strings, for support questions; the
// program takes no arguments and prints nothing of it. A line of its own,
// and short: every byte counts against the program's size limit.
extern "C" __attribute__((used, section(".version"))) const char pelcfgVersion[] =
    "\r\npelcfg " PELCFG_VERSION "\r\n";

namespace {

constexpr uint8_t hookedVectors[3] = {0x1B, 0x23, 0x24};
// Our handlers before the start, the ones we found while we run.
Dos::FarPointer otherVectors[3];
uint8_t originalBreakChecking;

// INT 22h's copy in our PSP, at offset 0Ah of our segment.
Dos::FarPointer& terminateAddress() {
    uintptr_t psp = 0;
    asm("" : "+r"(psp));   // the PSP is at offset 0: not a null pointer
    return *reinterpret_cast<Dos::FarPointer*>(psp + 0x0A);
}

// Puts otherVectors in place and keeps the ones they replace: once to
// take the interrupts, once to hand them back.
void exchangeVectors() {
    for (uint8_t i = 0; i < 3; ++i) {
        const Dos::FarPointer current = Dos::vector(hookedVectors[i]);
        Dos::setVector(hookedVectors[i], otherVectors[i]);
        otherVectors[i] = current;
    }
}

void setBreakChecking(uint8_t on) {
    Dos::Registers r;
    r.x.ax = 0x3301;
    r.x.dx = on;
    Dos::interrupt<0x21>(r);
}

void takeInterrupts() {
    void (*const handlers[3])() = {breakHandler, controlCHandler, criticalErrorHandler};
    for (uint8_t i = 0; i < 3; ++i)
        otherVectors[i] = {Dos::offsetOf(reinterpret_cast<const void*>(handlers[i])), Dos::ourSegment()};
    exchangeVectors();
    // With BREAK ON, DOS would look for Ctrl-C in the keyboard buffer at
    // every call and take a Ctrl-C that belongs to the menu.
    Dos::Registers r;
    r.x.ax = 0x3300;
    Dos::interrupt<0x21>(r);
    originalBreakChecking = static_cast<uint8_t>(r.x.dx);
    setBreakChecking(0);
    parentTerminate = terminateAddress();
    terminateAddress() = {Dos::offsetOf(reinterpret_cast<const void*>(terminateHandler)), Dos::ourSegment()};
}

void handBack() {
    setBreakChecking(originalBreakChecking);
    exchangeVectors();
}

// Ctrl-Break ends the run at once, over whatever the screen shows; the
// cursor at least comes back, or the DOS prompt would be typed blind.
constexpr uint8_t breakExitCode = 255;

[[noreturn]] void exitProgram(uint8_t code) {
    if (code == breakExitCode)
        Dos::showCursor();
    terminateAddress() = parentTerminate;
    handBack();
    Dos::terminate(code);
}

}  // namespace

// DOS has ended the program: its memory is free but not yet reused, and
// INT 22h points here as our PSP said. The cursor shows again too, as the
// menu had hidden it; the files are as the save left them.
extern "C" void handBackAfterAbort() {
    Dos::showCursor();
    handBack();
    Dos::setVector(0x22, parentTerminate);
}

extern "C" uint8_t comMain() {
    // Filled here: as a constant it would need a constructor, since its
    // parts are constants of other files.
    static Platform platform;
    platform.console = Dos::consoleDevice();
    platform.files = Dos::fileServices();
    platform.exitProgram = exitProgram;
    takeInterrupts();
    Dos::startConsole();
    runPelcfg(platform);
}
