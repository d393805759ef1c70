// The graphics interface of our PC: a 640x480, 16-colour screen of colour
// numbers with the drawing, image and text calls the game draws with.
//
// Contract for every drawing call: coordinates are viewport-relative, corners
// are inclusive, and nothing is ever written outside the framebuffer (and,
// with clipping on, outside the viewport), whatever the arguments.
#pragma once
#include <cstdint>

// Drivers and modes
enum { DETECT = 0, VGA = 9 };
enum { VGALO = 0, VGAMED = 1, VGAHI = 2 };

// graphresult codes
enum {
    grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
    grInvalidDriver = -4, grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7,
    grFontNotFound = -8, grNoFontMem = -9, grInvalidMode = -10, grError = -11,
    grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14,
    grInvalidDeviceNum = -15
};

// Colours
enum {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY, DARKGRAY,
    LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

// Fill patterns (only SOLID_FILL and EMPTY_FILL are drawn as such; the other
// patterns are accepted and drawn solid)
enum {
    EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL,
    LTBKSLASH_FILL, HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL,
    CLOSE_DOT_FILL, USER_FILL
};

// putimage operations (bitwise on colour numbers)
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

// Fonts, directions, justification
enum {
    DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2, SANS_SERIF_FONT = 3,
    GOTHIC_FONT = 4, SCRIPT_FONT = 5, SIMPLEX_FONT = 6, TRIPLEX_SCR_FONT = 7,
    COMPLEX_FONT = 8, EUROPEAN_FONT = 9, BOLD_FONT = 10
};
enum { HORIZ_DIR = 0, VERT_DIR = 1 };
enum { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum { BOTTOM_TEXT = 0, TOP_TEXT = 2 };

struct fillsettingstype { int pattern; int color; };
struct textsettingstype { int font; int direction; int charsize; int horiz; int vert; };

// The driver and the four stroked fonts linked into the program. Each blob
// carries a header and a check value; registration refuses a damaged blob.
extern const unsigned char EGAVGA_driver_far[];
extern const unsigned char triplex_font_far[];
extern const unsigned char european_font_far[];
extern const unsigned char complex_font_far[];
extern const unsigned char triplex_script_font_far[];

// Registration and mode. Registration returns >= 0 or a negative grXXX code.
int registerfarbgidriver(const void* driver);
int registerfarbgifont(const void* font);
void initgraph(int* graphdriver, int* graphmode, const char* path);
int graphresult();          // last error code; reading it resets it to grOk
// The screen as the game's start-up opens it, for tests, tools and
// benchmarks: the linked driver and the four linked fonts registered, then
// VGA 640x480 entered. Returns graphresult() (grOk on success).
int gfx_open_vga();
void closegraph();          // back to the text console; harmless when not in graphics
int installuserfont(const char* name);  // a linked font by file name, never reads a file

// Drawing
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);  // fill colour, no outline
void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);  // 0 outside the screen
void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void getfillsettings(fillsettingstype* fs);
void setbkcolor(int color);       // colour 0 shows as colour `color` everywhere
int getbkcolor();
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport();             // fills the viewport with 0, CP to its corner
void moveto(int x, int y);
int getx();
int gety();
int getmaxx();                    // 639
int getmaxy();                    // 479

// Images. A block starts with two little-endian 16-bit words, width-1 and
// height-1; then the pixels, packed two per byte (high nibble first), each
// row padded to a whole byte. imagesize gives the block's byte count, or
// 0xFFFF when it would reach 64 KiB - 1 bytes or more.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// Text. Drawn from the text's top-left corner; textwidth/textheight agree
// exactly with what outtextxy covers.
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void gettextsettings(textsettingstype* ts);
int textwidth(const char* text);
int textheight(const char* text);
void outtextxy(int x, int y, const char* text);
void outtext(const char* text);

// ---- For the backends and tools (not used by the game) ----
enum { GFX_W = 640, GFX_H = 480 };
// The framebuffer: GFX_W * GFX_H colour numbers, row by row.
const uint8_t* gfx_pixels();
// RGB (0xRRGGBB) shown for each colour number, background colour applied.
void gfx_palette(uint32_t rgb_out[16]);
// The standard EGA/VGA palette.
extern const uint32_t gfx_default_rgb[16];
// The rectangles changed since the last call (inclusive screen coordinates),
// at most `max` of them (nearby changes are merged); returns how many, 0 when
// nothing changed. A palette change marks the whole screen.
struct GfxRect { int x1, y1, x2, y2; };
int gfx_take_dirty(GfxRect* out, int max);
// 1 between initgraph and closegraph.
int gfx_active();
// Resets every graphics setting and clears the screen (used by initgraph and tests).
void gfx_reset();

// ---- Screenshots ----
// Writes the screen as shown to `path` as a 4-bit indexed PNG: 16 palette
// entries (gfx_palette), each pixel its colour number. Returns 1 on success,
// 0 on failure (nothing is left at `path` then).
int gfx_write_png_indexed(const char* path);
// The same screen as an 8-bit RGB PNG (the headless runner's screenshots).
int gfx_write_png_rgb(const char* path);
