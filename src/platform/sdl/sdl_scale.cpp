// Window layout and the nearest-neighbour integer scaler that copies the
// 16-colour framebuffer into the window's surface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

int sdl_initial_scale(int usable_w, int usable_h)
{
    // The usable area leaves out panels but not our own title bar: keep
    // room for it. Side borders are a pixel or two, or none; a 1280-wide
    // desktop still gets 2x.
    const int frame_w = 0, frame_h = 40;
    int s = std::min((usable_w - frame_w) / GFX_W, (usable_h - frame_h) / GFX_H);
    return s < 1 ? 1 : s;
}

SdlLayout sdl_layout(int w, int h)
{
    int s = std::min(w / GFX_W, h / GFX_H);
    if (s < 1) s = 1;
    return SdlLayout{s, (w - GFX_W * s) / 2, (h - GFX_H * s) / 2};
}

namespace {

template <int BPP>
inline void put(uint8_t* p, uint32_t v)
{
    if constexpr (BPP == 4) {
        std::memcpy(p, &v, 4);
    } else if constexpr (BPP == 2) {
        uint16_t w = (uint16_t)v;
        std::memcpy(p, &w, 2);
    } else if constexpr (BPP == 1) {
        *p = (uint8_t)v;
    } else {
        // Three bytes in the surface's memory order, as SDL stores them.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        p[0] = (uint8_t)(v >> 16); p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)v;
#else
        p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16);
#endif
    }
}

// Destination pixels [dx0, dx1) x [dy0, dy1) are already clipped to the
// drawable and lie inside the picture.
template <int BPP>
void scale(const uint8_t* fb, const uint32_t lut[16], uint8_t* dst, int pitch, SdlLayout L,
           int dx0, int dy0, int dx1, int dy1)
{
    const int s = L.scale;
    int dy = dy0;
    while (dy < dy1) {
        const int sy = (dy - L.oy) / s;
        const uint8_t* src = fb + (size_t)sy * GFX_W;
        uint8_t* row = dst + (size_t)dy * pitch;
        // One scaled row, built once and copied for the other rows of the
        // same source row.
        int dx = dx0;
        int sx = (dx - L.ox) / s;
        int left = s - (dx - L.ox) % s;   // pixels left of the first source pixel
        uint8_t* p = row + (size_t)dx * BPP;
        while (dx < dx1) {
            uint32_t v = lut[src[sx] & 15];
            int k = std::min(left, dx1 - dx);
            for (int i = 0; i < k; i++, p += BPP) put<BPP>(p, v);
            dx += k;
            sx++;
            left = s;
        }
        const size_t bytes = (size_t)(dx1 - dx0) * BPP;
        const int row_end = std::min(dy1, L.oy + (sy + 1) * s);
        for (int y = dy + 1; y < row_end; y++)
            std::memcpy(dst + (size_t)y * pitch + (size_t)dx0 * BPP, row + (size_t)dx0 * BPP, bytes);
        dy = row_end;
    }
}

}  // namespace

SDL_Rect sdl_scale_rect(const uint8_t* fb, const uint32_t lut[16], GfxRect r,
                        void* dst, int pitch, int bytes_pp, int dw, int dh, SdlLayout L)
{
    SDL_Rect out = {0, 0, 0, 0};
    int x1 = std::max(r.x1, 0), y1 = std::max(r.y1, 0);
    int x2 = std::min(r.x2, GFX_W - 1), y2 = std::min(r.y2, GFX_H - 1);
    if (x1 > x2 || y1 > y2) return out;
    const int s = L.scale;
    int dx0 = std::max(L.ox + x1 * s, 0), dy0 = std::max(L.oy + y1 * s, 0);
    int dx1 = std::min(L.ox + (x2 + 1) * s, dw), dy1 = std::min(L.oy + (y2 + 1) * s, dh);
    if (dx0 >= dx1 || dy0 >= dy1) return out;
    uint8_t* d = (uint8_t*)dst;
    switch (bytes_pp) {
    case 4: scale<4>(fb, lut, d, pitch, L, dx0, dy0, dx1, dy1); break;
    case 3: scale<3>(fb, lut, d, pitch, L, dx0, dy0, dx1, dy1); break;
    case 2: scale<2>(fb, lut, d, pitch, L, dx0, dy0, dx1, dy1); break;
    case 1: scale<1>(fb, lut, d, pitch, L, dx0, dy0, dx1, dy1); break;
    default: return out;
    }
    out = SDL_Rect{dx0, dy0, dx1 - dx0, dy1 - dy0};
    return out;
}

bool sdl_changed_span(const uint8_t* now, const uint8_t* before, int x1, int x2, int* c1, int* c2)
{
    if (x1 > x2 || std::memcmp(now + x1, before + x1, (size_t)(x2 - x1 + 1)) == 0) return false;
    int a = x1, b = x2;
    while (now[a] == before[a]) a++;
    while (now[b] == before[b]) b--;
    *c1 = a;
    *c2 = b;
    return true;
}

// ---- Filling at the largest 4:3 size ----

SdlFill sdl_fill_layout(int dw, int dh)
{
    int m = std::min(dw / 4, dh / 3);
    if (m < 1) m = 1;
    SdlFill f;
    f.w = 4 * m;
    f.h = 3 * m;
    f.ox = (dw - f.w) / 2;
    f.oy = (dh - f.h) / 2;
    f.integer = f.w % GFX_W == 0;
    f.k = f.integer ? f.w / GFX_W : f.w / GFX_W + 1;
    return f;
}

namespace {

// Taps of n drawable pixels over `src` source pixels enlarged k times.
void make_taps(SdlTap* t, int n, int src, int k)
{
    const double big = (double)src * k;
    for (int x = 0; x < n; x++) {
        double u = (x + 0.5) * big / n - 0.5;   // centre of the pixel, in the enlarged picture
        int i = (int)std::floor(u);
        double f = u - i;
        if (i < 0) { i = 0; f = 0; }
        if (i >= (int)big - 1) { i = (int)big - 1; f = 0; }
        int a = i / k, b = std::min((i + 1) / k, src - 1);
        int w = (int)std::lround(f * 256);
        if (a == b || w == 0) { b = a; w = 0; }
        if (w >= 256) { a = b; w = 0; }
        t[x] = SdlTap{(int16_t)a, (int16_t)b, (uint16_t)w};
    }
}

// a and b blended, b weighing w / 256; each byte on its own.
inline uint32_t mix(uint32_t a, uint32_t b, unsigned w)
{
    if (w == 0 || a == b) return a;
    const unsigned v = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// The drawable pixels [lo, hi] of the picture whose taps reach source
// pixels [s0, s1].
void reach(const SdlTap* t, int n, int s0, int s1, int* lo, int* hi)
{
    const SdlTap* first = std::partition_point(t, t + n, [s0](const SdlTap& p) { return std::max(p.a, p.b) < s0; });
    const SdlTap* last = std::partition_point(t, t + n, [s1](const SdlTap& p) { return p.a <= s1; });
    *lo = (int)(first - t);
    *hi = (int)(last - t) - 1;
}

}  // namespace

void sdl_fill_tables(SdlFillTables* t, const SdlFill& f)
{
    delete[] t->cols;
    delete[] t->rows;
    t->cols = t->rows = nullptr;
    t->f = f;
    if (f.w <= 0 || f.h <= 0) {
        t->f = SdlFill{0, 0, 0, 0, 0, false};
        return;
    }
    t->cols = new SdlTap[(size_t)f.w];
    t->rows = new SdlTap[(size_t)f.h];
    make_taps(t->cols, f.w, GFX_W, f.k);
    make_taps(t->rows, f.h, GFX_H, f.k);
}

SDL_Rect sdl_fill_rect(const uint8_t* fb, const uint32_t lut[16], GfxRect r,
                       void* dst, int pitch, int dw, int dh, const SdlFillTables& t)
{
    SDL_Rect out = {0, 0, 0, 0};
    const SdlFill& f = t.f;
    if (!t.cols || !t.rows) return out;
    int x1 = std::max(r.x1, 0), y1 = std::max(r.y1, 0);
    int x2 = std::min(r.x2, GFX_W - 1), y2 = std::min(r.y2, GFX_H - 1);
    if (x1 > x2 || y1 > y2) return out;
    int c0, c1, r0, r1;
    reach(t.cols, f.w, x1, x2, &c0, &c1);
    reach(t.rows, f.h, y1, y2, &r0, &r1);
    // Clipped to the drawable.
    c0 = std::max(c0, -f.ox);
    c1 = std::min(c1, dw - 1 - f.ox);
    r0 = std::max(r0, -f.oy);
    r1 = std::min(r1, dh - 1 - f.oy);
    if (c0 > c1 || r0 > r1) return out;
    uint8_t* base = (uint8_t*)dst;
    const size_t bytes = (size_t)(c1 - c0 + 1) * 4;
    const SdlTap* prev = nullptr;
    uint8_t* prev_row = nullptr;
    for (int y = r0; y <= r1; y++) {
        const SdlTap ty = t.rows[y];
        uint8_t* row = base + (size_t)(f.oy + y) * pitch + (size_t)(f.ox + c0) * 4;
        if (prev && prev->a == ty.a && prev->b == ty.b && prev->w == ty.w) {
            std::memcpy(row, prev_row, bytes);   // the same mix of source rows
            continue;
        }
        const uint8_t* sa = fb + (size_t)ty.a * GFX_W;
        const uint8_t* sb = fb + (size_t)ty.b * GFX_W;
        uint32_t* p = (uint32_t*)row;
        for (int x = c0; x <= c1; x++) {
            const SdlTap tx = t.cols[x];
            uint32_t v = mix(lut[sa[tx.a] & 15], lut[sa[tx.b] & 15], tx.w);
            if (ty.w) v = mix(v, mix(lut[sb[tx.a] & 15], lut[sb[tx.b] & 15], tx.w), ty.w);
            *p++ = v;
        }
        prev = &t.rows[y];
        prev_row = row;
    }
    out = SDL_Rect{f.ox + c0, f.oy + r0, c1 - c0 + 1, r1 - r0 + 1};
    return out;
}
