// Screenshots: the 640x480 screen as shown (palette and background colour
// applied) written as an 8-bit RGB PNG.
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless/headless.h"

int hl_write_png(const char* path) {
    if (!path) return 0;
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
    std::vector<png_bytep> rows(GFX_H);
    for (int y = 0; y < GFX_H; y++) rows[static_cast<size_t>(y)] = &rgb[static_cast<size_t>(y) * GFX_W * 3];

    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, GFX_W, GFX_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 1 : 0;
}
