#include "screen/video_bios.h"

#include "platform/platform.h"

namespace VideoBios {

namespace {

const ConsoleDevice* device;

constexpr uint16_t visibleCursor = 0x0607;
// Start line with bits 6-5 = 01: the setting the BIOS documents as invisible.
constexpr uint16_t hiddenCursor = 0x3030;

}  // namespace

void initialise(const ConsoleDevice& consoleDevice) { device = &consoleDevice; }

void setCursorShape(uint16_t shape) {
    device->setCursorShape(shape);
    device->present();
}

void setCursorVisible(bool visible) { setCursorShape(visible ? visibleCursor : hiddenCursor); }

uint16_t readEquipmentFlags() { return device->equipmentFlags(); }

}  // namespace VideoBios
