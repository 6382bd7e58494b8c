// PELCFG.COM: takes the interrupts that the program must own, runs the
// portable program, and hands them back on every way out.
//
// DOS restores INT 22h-24h from the PSP when a program ends, but not
// INT 1Bh: left pointing into freed memory, it would send the next
// Ctrl-Break anywhere. So every end goes through exitProgram.
#include "platform/dos/dos_calls.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/platform.h"

extern "C" {
void breakHandler();
void controlCHandler();
void criticalErrorHandler();
}

namespace {

constexpr uint8_t hookedVectors[3] = {0x1B, 0x23, 0x24};
Dos::FarPointer originalVectors[3];
uint8_t originalBreakChecking;

uint16_t codeSegment() {
    uint16_t cs;
    asm("movw %%cs, %w0" : "=r"(cs));
    return cs;
}

void takeInterrupts() {
    void (*const handlers[3])() = {breakHandler, controlCHandler, criticalErrorHandler};
    for (uint8_t i = 0; i < 3; ++i) {
        originalVectors[i] = Dos::vector(hookedVectors[i]);
        Dos::setVector(hookedVectors[i], {Dos::offsetOf(reinterpret_cast<const void*>(handlers[i])), codeSegment()});
    }
    // With BREAK ON, DOS would look for Ctrl-C in the keyboard buffer at
    // every call and take a Ctrl-C that belongs to the menu.
    uint16_t ax = 0x3300;
    uint16_t dx;
    asm volatile("int $0x21" : "+a"(ax), "=d"(dx) : : "memory");
    originalBreakChecking = static_cast<uint8_t>(dx);
    ax = 0x3301;
    Dos::call(ax, 0, 0, 0);
}

[[noreturn]] void exitProgram(uint8_t code) {
    uint16_t ax = 0x3301;
    Dos::call(ax, 0, 0, originalBreakChecking);
    for (uint8_t i = 0; i < 3; ++i)
        Dos::setVector(hookedVectors[i], originalVectors[i]);
    Dos::terminate(code);
}

}  // namespace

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
