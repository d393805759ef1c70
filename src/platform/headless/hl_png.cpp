// Screenshots of the headless runner: the screen as shown (palette and
// background colour applied) as an 8-bit RGB PNG.
#include "platform/graphics.h"
#include "platform/headless/headless.h"

int hl_write_png(const char* path) { return gfx_write_png_rgb(path); }
