// The game's screen opened in one call, for tests, tools and benchmarks.
#include "platform/graphics.h"

int gfx_open_vga() {
    registerfarbgidriver(EGAVGA_driver_far);
    registerfarbgifont(triplex_font_far);
    registerfarbgifont(european_font_far);
    registerfarbgifont(complex_font_far);
    registerfarbgifont(triplex_script_font_far);
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    return graphresult();
}
