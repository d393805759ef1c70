// Window layout and the nearest-neighbour integer scaler that copies the
// 16-colour framebuffer into the window's surface.
#include <algorithm>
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
