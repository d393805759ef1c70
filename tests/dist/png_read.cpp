/*
 * Decodes a PNG through libpng in two stages: header fields and palette first, then the unpacked
 * pixels into one contiguous buffer.
 */
#include "png_read.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

bool read_png_file(const std::string& path, PngFile& out, std::string& err) {
    out = PngFile{};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        err = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers installed, a libpng error in a later call jumps back here with a
    // nonzero result, so this branch also cleans up after a corrupt file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::fclose(f);
        err = "libpng refused " + path;
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.w = int(png_get_image_width(png, info));
    out.h = int(png_get_image_height(png, info));
    out.color_type = png_get_color_type(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n) != 0)
        for (int i = 0; i < n; i++)
            out.palette.push_back(uint32_t(pal[i].red) << 16 | uint32_t(pal[i].green) << 8 | pal[i].blue);
    if (out.bit_depth < 8) png_set_packing(png);
    // Must precede the channel and row size queries, which then describe the unpacked layout: 640
    // indexed pixels at 4 bits take 640 bytes, not 320.
    png_read_update_info(png, info);
    out.channels = png_get_channels(png, info);
    const size_t row = png_get_rowbytes(png, info);
    out.px.assign(row * size_t(out.h), 0);
    std::vector<png_bytep> rows(size_t(out.h));
    // These pointers aim into px, which must not be resized until the image is read.
    for (int y = 0; y < out.h; y++) rows[size_t(y)] = &out.px[size_t(y) * row];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}
