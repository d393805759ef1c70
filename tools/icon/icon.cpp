#include "icon.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "platform/graphics.h"

namespace zpicon {

std::vector<uint8_t> ground_mask(const zpimage::Picture& pic) {
    const int w = pic.w, h = pic.h;
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
    std::vector<int> todo;
    auto visit = [&](int x, int y) {
        size_t i = size_t(y) * size_t(w) + size_t(x);
        if (mask[i] || pic.px[i] != 0) return;
        mask[i] = 1;
        todo.push_back(int(i));
    };
    for (int x = 0; x < w; x++) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int y = 0; y < h; y++) {
        visit(0, y);
        visit(w - 1, y);
    }
    while (!todo.empty()) {
        int i = todo.back();
        todo.pop_back();
        int x = i % w, y = i / w;
        if (x > 0) visit(x - 1, y);
        if (x + 1 < w) visit(x + 1, y);
        if (y > 0) visit(x, y - 1);
        if (y + 1 < h) visit(x, y + 1);
    }
    return mask;
}

bool make_icon(const zpimage::Picture& pic, int size, Rgba& out, std::string& err) {
    if (size < 1 || size > 1024) {
        err = "icon size " + std::to_string(size) + " is outside 1 .. 1024";
        return false;
    }
    const std::vector<uint8_t> ground = ground_mask(pic);
    int x0 = pic.w, y0 = pic.h, x1 = -1, y1 = -1;
    for (int y = 0; y < pic.h; y++)
        for (int x = 0; x < pic.w; x++)
            if (!ground[size_t(y) * size_t(pic.w) + size_t(x)]) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        err = "the picture is all ground (colour 0): nothing to make an icon of";
        return false;
    }
    // The figure's box, widened to a square around its centre.
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1, n = std::max(bw, bh);
    const int ox = x0 - (n - bw) / 2, oy = y0 - (n - bh) / 2;
    out.w = out.h = size;
    out.px.assign(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; y++) {
        const int sy = oy + y * n / size;
        for (int x = 0; x < size; x++) {
            const int sx = ox + x * n / size;
            if (sx < 0 || sy < 0 || sx >= pic.w || sy >= pic.h) continue;
            const size_t si = size_t(sy) * size_t(pic.w) + size_t(sx);
            if (ground[si]) continue;
            const uint32_t c = gfx_default_rgb[pic.px[si] & 15];
            uint8_t* d = &out.px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            d[0] = uint8_t(c >> 16);
            d[1] = uint8_t(c >> 8);
            d[2] = uint8_t(c);
            d[3] = 255;
        }
    }
    return true;
}

bool write_rgba_png(const std::string& path, const Rgba& img) {
    if (img.w < 1 || img.h < 1 || img.px.size() != size_t(img.w) * size_t(img.h) * 4) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(size_t(img.h));
    for (int y = 0; y < img.h; y++)
        rows[size_t(y)] = const_cast<png_bytep>(&img.px[size_t(y) * size_t(img.w) * 4]);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace zpicon
