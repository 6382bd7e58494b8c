#include "screen/video_bios.h"

#include "platform/platform.h"

namespace VideoBios {

namespace {
const ConsoleDevice* device;
}

void initialise(const ConsoleDevice& consoleDevice) { device = &consoleDevice; }

void setCursorShape(uint16_t shape) {
    device->setCursorShape(shape);
    device->present();
}

uint16_t readEquipmentFlags() { return device->equipmentFlags(); }

}  // namespace VideoBios
