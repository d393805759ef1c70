// Screenshots as PNG files. The player's screenshots are 4-bit indexed, the
// 16 palette entries being the colours on screen (background colour
// applied), so every pixel keeps its colour number; the headless runner's
// are 8-bit RGB of the same colours.
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/graphics.h"

namespace {

// Writes GFX_W x GFX_H rows with libpng; 1 on success, 0 with nothing left
// behind otherwise.
int write_png(const char* path, int bit_depth, int color_type, const png_color* palette,
              std::vector<png_bytep>& rows) {
    if (!path || !*path) return 0;
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        std::remove(path);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, GFX_W, GFX_H, bit_depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::remove(path);
        return 0;
    }
    return 1;
}

std::vector<png_bytep> row_pointers(std::vector<png_byte>& data, size_t row_bytes) {
    std::vector<png_bytep> rows(GFX_H);
    for (int y = 0; y < GFX_H; y++) rows[static_cast<size_t>(y)] = &data[static_cast<size_t>(y) * row_bytes];
    return rows;
}

}  // namespace

int gfx_write_png_indexed(const char* path) {
    uint32_t rgb[16];
    gfx_palette(rgb);
    png_color pal[16];
    for (int i = 0; i < 16; i++) {
        pal[i].red = static_cast<png_byte>(rgb[i] >> 16);
        pal[i].green = static_cast<png_byte>(rgb[i] >> 8);
        pal[i].blue = static_cast<png_byte>(rgb[i]);
    }
    // Two pixels per byte, the left one in the high nibble, as PNG packs 4-bit rows.
    const size_t row_bytes = GFX_W / 2;
    const uint8_t* px = gfx_pixels();
    std::vector<png_byte> packed(row_bytes * GFX_H);
    for (int y = 0; y < GFX_H; y++) {
        const uint8_t* src = px + static_cast<size_t>(y) * GFX_W;
        png_byte* dst = &packed[static_cast<size_t>(y) * row_bytes];
        for (size_t x = 0; x < row_bytes; x++)
            dst[x] = static_cast<png_byte>(((src[2 * x] & 15) << 4) | (src[2 * x + 1] & 15));
    }
    std::vector<png_bytep> rows = row_pointers(packed, row_bytes);
    return write_png(path, 4, PNG_COLOR_TYPE_PALETTE, pal, rows);
}

int gfx_write_png_rgb(const char* path) {
    uint32_t pal[16];
    gfx_palette(pal);
    const uint8_t* px = gfx_pixels();
    std::vector<png_byte> rgb(static_cast<size_t>(GFX_W) * GFX_H * 3);
    for (int i = 0; i < GFX_W * GFX_H; i++) {
        uint32_t c = pal[px[i] & 15];
        rgb[static_cast<size_t>(i) * 3 + 0] = static_cast<png_byte>(c >> 16);
        rgb[static_cast<size_t>(i) * 3 + 1] = static_cast<png_byte>(c >> 8);
        rgb[static_cast<size_t>(i) * 3 + 2] = static_cast<png_byte>(c);
    }
    std::vector<png_bytep> rows = row_pointers(rgb, static_cast<size_t>(GFX_W) * 3);
    return write_png(path, 8, PNG_COLOR_TYPE_RGB, nullptr, rows);
}
