// Screenshots as the player sees them: the framebuffer written as a 4-bit
// indexed PNG whose 16 palette entries are the colours on screen (background
// colour applied), so every pixel keeps its colour number.
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/graphics.h"

int gfx_write_png_indexed(const char* path) {
    if (!path || !*path) return 0;
    uint32_t rgb[16];
    gfx_palette(rgb);
    png_color pal[16];
    for (int i = 0; i < 16; i++) {
        pal[i].red = static_cast<png_byte>(rgb[i] >> 16);
        pal[i].green = static_cast<png_byte>(rgb[i] >> 8);
        pal[i].blue = static_cast<png_byte>(rgb[i]);
    }
    // Two pixels per byte, the left one in the high nibble, as PNG packs 4-bit rows.
    const int row_bytes = GFX_W / 2;
    const uint8_t* px = gfx_pixels();
    std::vector<png_byte> packed(static_cast<size_t>(row_bytes) * GFX_H);
    for (int y = 0; y < GFX_H; y++) {
        const uint8_t* src = px + static_cast<size_t>(y) * GFX_W;
        png_byte* dst = &packed[static_cast<size_t>(y) * row_bytes];
        for (int x = 0; x < row_bytes; x++)
            dst[x] = static_cast<png_byte>(((src[2 * x] & 15) << 4) | (src[2 * x + 1] & 15));
    }
    std::vector<png_bytep> rows(GFX_H);
    for (int y = 0; y < GFX_H; y++) rows[static_cast<size_t>(y)] = &packed[static_cast<size_t>(y) * row_bytes];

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
    png_set_IHDR(png, info, GFX_W, GFX_H, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, pal, 16);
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
