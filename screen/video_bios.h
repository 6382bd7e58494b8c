// The PC BIOS services that the program calls directly: the cursor's shape
// and the equipment word.
#pragma once

#include <cstdint>

struct ConsoleDevice;

namespace VideoBios {

void initialise(const ConsoleDevice& device);

// INT 10h function 01h with CX = shape: CH first scan line (bit 5 set hides
// the cursor), CL last scan line.
void setCursorShape(uint16_t shape);

// The underline cursor (lines 6-7), or none.
void setCursorVisible(bool visible);

// INT 11h: the BIOS equipment list word.
uint16_t readEquipmentFlags();

}  // namespace VideoBios
