// SPDX-License-Identifier: MIT
// Preloaded into DOSBox by the runner (dosbox_runner.cpp). DOSBox 0.74
// shows its logo for 0.6 s at every start, in a loop that keeps a core
// busy, and the DOS tests start it some 300 times. The logo is drawn on a
// 640x400 surface of 32 bits made for it alone; declined, DOSBox starts
// without it. Every other surface is SDL's own, and so is the machine.
#include <cstdint>
#include <dlfcn.h>

extern "C" void* SDL_CreateRGBSurface(uint32_t flags, int width, int height, int depth, uint32_t red,
                                      uint32_t green, uint32_t blue, uint32_t alpha) {
    if (width == 640 && height == 400 && depth == 32)
        return nullptr;
    using Create = void* (*)(uint32_t, int, int, int, uint32_t, uint32_t, uint32_t, uint32_t);
    static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "SDL_CreateRGBSurface"));
    return create ? create(flags, width, height, depth, red, green, blue, alpha) : nullptr;
}
