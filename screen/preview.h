// The boxed imitation of the game's screen, drawn in the current scheme.
#pragma once

namespace Preview {

// The whole box, columns 28-74 of rows 4-18, every one of its cells once and
// nothing outside it. Expects white on black on entry and leaves it so; the
// cursor ends at column 75 of row 18.
void drawPreview();

}  // namespace Preview
