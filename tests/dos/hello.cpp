// The smallest test of the DOS toolchain: text through DOS and an exit code.
#include <cstdint>

extern "C" uint8_t comMain() {
    static const char text[] = "Hello from DOS\r\n$";
    asm volatile("int $0x21" : : "a"(uint16_t{0x0900}), "d"(text) : "memory");
    return 42;
}
