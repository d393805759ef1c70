// Inside the graphics platform: the layout of the linked font and driver
// blobs, and the seam between the drawing core (graphics.cpp) and the text
// code (fonts.cpp). Not for the game.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Stroked font blob (written by tools/fontconv, read by fonts.cpp) ----
// All numbers little-endian.
//   0  "ZPFT"
//   4  internal name, 4 letters (TRIP, EURO, LCOM, TSCR)
//   8  u32 total size N, check value included
//  12  u32 ~N (a damaged size is caught before the size is trusted)
//  16  u8 first character code, u8 character count,
//      i8 top of the capitals, i8 baseline (font units, y down; the top and
//      the foot of the capital H)
//  20  u8 layout version (2), i8 bottom of the descenders (the lowest
//      stroke of the font), i8 top of the tallest glyph (the highest stroke),
//      one byte zero
//  24  glyph table, 6 bytes per character:
//      u16 offset of its points from the start of the blob, u16 point count,
//      u8 advance width (font units), u8 zero
//      then the points: pairs of i8 (x, y), x from the glyph's left edge
//      (0 .. advance), y as above; the pair (-128, -128) lifts the pen.
// N-4  u32 CRC-32 (IEEE) of bytes 0 .. N-5
enum {
    FONT_HEADER_SIZE = 24,
    FONT_GLYPH_ENTRY = 6,
    FONT_PEN_UP = -128,
};

// ---- Driver blob (driver.cpp) ----
//   0  "ZPDV", 4  "EGAVGA\0\0", 12 u32 size N, 16 u32 ~N,
//  20  u16 driver number, u16 highest mode, then the mode table (u16 width,
//      u16 height per mode), N-4 u32 CRC-32 of bytes 0 .. N-5.

// CRC-32 (IEEE, reflected) used as the check value of the blobs.
uint32_t zp_crc32(const void* data, size_t n);

// The 8x8 default font, 256 glyphs of 8 rows in code page 437 order, top row
// first, leftmost pixel in the high bit (generated with the stroked fonts).
extern const unsigned char gfx_font8x8[256 * 8];

// ---- Provided by graphics.cpp for the text code ----
// Records an error for graphresult().
void gfx_set_error(int code);
// A one-pixel line in the current colour, viewport-relative, clipped like
// line(), but without marking the screen changed (the caller marks the
// text's box once).
void gfx_stroke_line(int x1, int y1, int x2, int y2);
// A filled block in the current colour, same rules as gfx_stroke_line.
void gfx_stroke_block(int left, int top, int right, int bottom);
// Marks a viewport-relative rectangle as changed (clipped as drawing is).
void gfx_mark_changed(int left, int top, int right, int bottom);
// 1 once the linked driver has been registered (driver.cpp).
int gfx_driver_registered();

// ---- Provided by fonts.cpp ----
// Back to the default text style (font, direction, size, justification).
void fonts_reset_style();
