// The drawing core of our PC's 640x480, 16-colour screen: a framebuffer of
// colour numbers, the settings the game draws with, the primitives, image
// blocks, and the record of what changed for the backend that shows it.
//
// Coordinates from the caller are viewport-relative ints of any value; they
// are widened to 64 bits before the viewport offset is added, and every
// primitive works only on the part inside the clip rectangle, so no call can
// write outside the framebuffer or spend time on what it cannot draw.
#include "platform/graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend.h"
#include "platform/fonts_internal.h"
#include "platform/le.h"

const uint32_t gfx_default_rgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

typedef long long i64;

uint8_t g_fb[GFX_W * GFX_H];

struct State {
    int color;
    int fill_pattern, fill_color;
    int bk;
    int vl, vt, vr, vb, clip;  // viewport, absolute screen corners
    int cpx, cpy;              // current position, viewport-relative
    int result;
    int active;
};
State g;

// ---- Changed rectangles ----
enum { DIRTY_SLOTS = 24, DIRTY_SLACK = 2048 };
GfxRect g_dirty[DIRTY_SLOTS];
int g_dirty_n = 0;
bool g_dirty_all = false;

i64 area(const GfxRect& r) { return i64(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1); }
GfxRect unite(const GfxRect& a, const GfxRect& b) {
    return GfxRect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Merges rectangles whose union wastes little; keeps the list short and the
// cost of each mark a few comparisons.
int g_dirty_last = 0;  // the rectangle grown last: the next change is usually near it

bool contains(const GfxRect& o, const GfxRect& r) {
    return r.x1 >= o.x1 && r.y1 >= o.y1 && r.x2 <= o.x2 && r.y2 <= o.y2;
}

// The list search, out of line: the common cases (the whole screen already
// marked, or the change inside the rectangle grown last) are decided by
// dirty_add before any call, and drawing marks a change for every primitive.
[[gnu::noinline]] void dirty_merge(GfxRect r) {
    for (int i = 0; i < g_dirty_n; ++i)
        if (contains(g_dirty[i], r)) { g_dirty_last = i; return; }
    for (int i = 0; i < g_dirty_n; ++i) {
        GfxRect u = unite(g_dirty[i], r);
        if (area(u) <= area(g_dirty[i]) + area(r) + DIRTY_SLACK) {
            // The grown rectangle may now swallow others: fold them in.
            g_dirty[i] = u;
            for (int j = 0; j < g_dirty_n; ++j) {
                if (j == i) continue;
                GfxRect v = unite(g_dirty[i], g_dirty[j]);
                if (area(v) <= area(g_dirty[i]) + area(g_dirty[j]) + DIRTY_SLACK) {
                    g_dirty[i] = v;
                    g_dirty[j] = g_dirty[--g_dirty_n];
                    if (i == g_dirty_n) i = j;
                    j = -1;  // start over: the rectangle grew again
                }
            }
            g_dirty_last = i;
            return;
        }
    }
    if (g_dirty_n < DIRTY_SLOTS) {
        g_dirty_last = g_dirty_n;
        g_dirty[g_dirty_n++] = r;
        return;
    }
    int best = 0;
    i64 best_growth = -1;
    for (int i = 0; i < g_dirty_n; ++i) {
        i64 growth = area(unite(g_dirty[i], r)) - area(g_dirty[i]);
        if (best_growth < 0 || growth < best_growth) { best = i; best_growth = growth; }
    }
    g_dirty[best] = unite(g_dirty[best], r);
    g_dirty_last = best;
}

inline void dirty_add(GfxRect r) {
    if (g_dirty_all) return;
    if (g_dirty_last < g_dirty_n && contains(g_dirty[g_dirty_last], r)) return;
    dirty_merge(r);
}

void dirty_all() {
    g_dirty_all = true;
    g_dirty_n = 0;
}

// ---- Clipping ----
struct Clip { int x1, y1, x2, y2; };

Clip clip_rect() {
    if (g.clip) return Clip{g.vl, g.vt, g.vr, g.vb};
    return Clip{0, 0, GFX_W - 1, GFX_H - 1};
}

// Intersects an absolute rectangle with the clip rectangle; false when nothing is left.
[[gnu::always_inline]] inline bool clip_box(i64 x1, i64 y1, i64 x2, i64 y2, const Clip& c, GfxRect* out) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max<i64>(x1, c.x1);
    y1 = std::max<i64>(y1, c.y1);
    x2 = std::min<i64>(x2, c.x2);
    y2 = std::min<i64>(y2, c.y2);
    if (x1 > x2 || y1 > y2) return false;
    *out = GfxRect{int(x1), int(y1), int(x2), int(y2)};
    return true;
}

// Rows of the narrow widths the game fills most (dots, the strips an actor
// leaves, bar bands) take a few overlapping word stores instead of a call to
// memset per row, whose set-up costs more than the row itself.
[[gnu::always_inline]] inline void fill_abs(const GfxRect& r, uint8_t c) {
    const int w = r.x2 - r.x1 + 1;
    uint8_t* d = &g_fb[r.y1 * GFX_W + r.x1];
    int n = r.y2 - r.y1 + 1;
    const uint64_t p8 = 0x0101010101010101ull * c;
    const uint32_t p4 = uint32_t(p8);
    const uint16_t p2 = uint16_t(p8);
    if (w >= 64) {
        for (; n > 0; --n, d += GFX_W) std::memset(d, c, size_t(w));
    } else if (w >= 8) {
        for (; n > 0; --n, d += GFX_W) {
            int i = 0;
            for (; i + 8 < w; i += 8) std::memcpy(d + i, &p8, 8);
            std::memcpy(d + w - 8, &p8, 8);
        }
    } else if (w >= 4) {
        for (; n > 0; --n, d += GFX_W) { std::memcpy(d, &p4, 4); std::memcpy(d + w - 4, &p4, 4); }
    } else if (w >= 2) {
        for (; n > 0; --n, d += GFX_W) { std::memcpy(d, &p2, 2); std::memcpy(d + w - 2, &p2, 2); }
    } else {
        for (; n > 0; --n, d += GFX_W) *d = c;
    }
}

// i * b = q * d + r (0 <= r < d) for 0 <= i, b <= d < 2^34, in 64 bits:
// b is split at bit 16, so that every partial product stays below 2^52.
//   i * bh = q1 * d + r1, then i * b = q1 * 2^16 * d + (r1 * 2^16 + i * bl).
void mul_divmod(i64 i, i64 b, i64 d, i64* q, i64* r) {
    const i64 bh = b >> 16, bl = b & 0xFFFF;
    const i64 q1 = i * bh / d, r1 = i * bh % d;
    const i64 rest = (r1 << 16) + i * bl;
    *q = (q1 << 16) + rest / d;
    *r = rest % d;
}

// A Bresenham line between absolute end points, drawn only where it crosses
// the clip rectangle. The pixels are those of the whole line: the offset on
// the minor axis at step i is round(i * dminor / dmajor), halves away from
// the start, and the start is always the end with the smaller major
// coordinate, so a line and its reverse cover the same pixels.
// Returns the bounding box of what was drawn (false: nothing).
bool line_abs(i64 x1, i64 y1, i64 x2, i64 y2, uint8_t c, GfxRect* box) {
    const Clip cl = clip_rect();
    const i64 adx = x2 > x1 ? x2 - x1 : x1 - x2;
    const i64 ady = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool xmajor = adx >= ady;
    // Work in (major, minor) coordinates.
    i64 a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1;
    i64 a2 = xmajor ? x2 : y2, b2 = xmajor ? y2 : x2;
    if (a1 > a2) { std::swap(a1, a2); std::swap(b1, b2); }
    const i64 amin = xmajor ? cl.x1 : cl.y1, amax = xmajor ? cl.x2 : cl.y2;
    const i64 bmin = xmajor ? cl.y1 : cl.x1, bmax = xmajor ? cl.y2 : cl.x2;
    const i64 da = a2 - a1;
    const i64 db = b2 > b1 ? b2 - b1 : b1 - b2;
    const int sb = b2 >= b1 ? 1 : -1;
    i64 as = std::max(a1, amin), ae = std::min(a2, amax);
    if (as > ae) return false;
    // q = floor((2 i db + da) / (2 da)) at i = as - a1; r the remainder.
    // End points are ints moved by the viewport, so da < 2^33, and
    // 0 <= i <= da, db <= da: with i db = Q da + R,
    //   2 i db + da = Q (2 da) + (2 R + da), 2 R + da < 2 (2 da).
    i64 q = 0, r = 0;
    const i64 two_da = 2 * da, two_db = 2 * db;
    if (da > 0) {
        i64 big_q, big_r;
        mul_divmod(as - a1, db, da, &big_q, &big_r);
        q = big_q;
        r = 2 * big_r + da;
        if (r >= two_da) { r -= two_da; ++q; }
    }
    bool any = false;
    int bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    for (i64 a = as; a <= ae; ++a) {
        const i64 b = b1 + sb * q;
        if (b >= bmin && b <= bmax) {
            const int x = int(xmajor ? a : b), y = int(xmajor ? b : a);
            g_fb[y * GFX_W + x] = c;
            if (!any) { bx1 = bx2 = x; by1 = by2 = y; any = true; }
            else {
                bx1 = std::min(bx1, x); bx2 = std::max(bx2, x);
                by1 = std::min(by1, y); by2 = std::max(by2, y);
            }
        } else if ((sb > 0 && b > bmax) || (sb < 0 && b < bmin)) {
            break;  // moving away from the clip rectangle for good
        }
        if (da > 0) {
            r += two_db;
            if (r >= two_da) { r -= two_da; ++q; }
        }
    }
    if (any) *box = GfxRect{bx1, by1, bx2, by2};
    return any;
}

void line_rel(int x1, int y1, int x2, int y2, bool mark) {
    GfxRect box;
    if (line_abs(i64(x1) + g.vl, i64(y1) + g.vt, i64(x2) + g.vl, i64(y2) + g.vt, uint8_t(g.color), &box) && mark)
        dirty_add(box);
}

}  // namespace

// ---- Seam for the text code ----
void gfx_set_error(int code) { g.result = code; }
void gfx_stroke_line(int x1, int y1, int x2, int y2) { line_rel(x1, y1, x2, y2, false); }
void gfx_stroke_block(int left, int top, int right, int bottom) {
    GfxRect r;
    if (clip_box(i64(left) + g.vl, i64(top) + g.vt, i64(right) + g.vl, i64(bottom) + g.vt, clip_rect(), &r))
        fill_abs(r, uint8_t(g.color));
}
void gfx_mark_changed(int left, int top, int right, int bottom) {
    GfxRect r;
    if (clip_box(i64(left) + g.vl, i64(top) + g.vt, i64(right) + g.vl, i64(bottom) + g.vt, clip_rect(), &r))
        dirty_add(r);
}

// ---- Mode ----
void gfx_reset() {
    g.color = WHITE;
    g.fill_pattern = SOLID_FILL;
    g.fill_color = WHITE;
    g.bk = BLACK;
    g.vl = 0; g.vt = 0; g.vr = GFX_W - 1; g.vb = GFX_H - 1; g.clip = 1;
    g.cpx = 0; g.cpy = 0;
    g.result = grOk;
    g.active = 0;
    std::memset(g_fb, 0, sizeof g_fb);
    fonts_reset_style();
    dirty_all();
}

void initgraph(int* graphdriver, int* graphmode, const char* path) {
    (void)path;  // the driver is linked in; no search path is ever used
    int drv = graphdriver ? *graphdriver : DETECT;
    int mode = graphmode ? *graphmode : VGAHI;
    int err = grOk;
    if (!gfx_driver_registered()) {
        err = grFileNotFound;  // we never load a driver file
    } else if (drv == DETECT) {
        drv = VGA;
        mode = VGAHI;
    } else if (drv != VGA) {
        err = grNotDetected;
    } else if (mode != VGAHI) {
        err = grInvalidMode;  // only the 640x480 mode exists here
    }
    if (err == grOk) {
        if (g.active) closegraph();
        gfx_reset();
        if (pc_backend->open_display() < 0) err = grNotDetected;
    }
    if (err != grOk) {
        g.result = err;
        if (graphdriver) *graphdriver = err;
        return;
    }
    g.active = 1;
    if (graphdriver) *graphdriver = drv;
    if (graphmode) *graphmode = mode;
}

int graphresult() {
    int r = g.result;
    g.result = grOk;
    return r;
}

void closegraph() {
    if (!g.active) return;
    g.active = 0;
    pc_backend->close_display();
}

int gfx_active() { return g.active; }

// ---- Drawing ----
void line(int x1, int y1, int x2, int y2) { line_rel(x1, y1, x2, y2, true); }

void rectangle(int left, int top, int right, int bottom) {
    line_rel(left, top, right, top, true);
    line_rel(left, bottom, right, bottom, true);
    line_rel(left, top, left, bottom, true);
    line_rel(right, top, right, bottom, true);
}

void bar(int left, int top, int right, int bottom) {
    GfxRect r;
    if (!clip_box(i64(left) + g.vl, i64(top) + g.vt, i64(right) + g.vl, i64(bottom) + g.vt, clip_rect(), &r))
        return;
    fill_abs(r, uint8_t(g.fill_pattern == EMPTY_FILL ? 0 : g.fill_color));
    dirty_add(r);
}

void putpixel(int x, int y, int color) {
    const Clip c = clip_rect();
    const i64 ax = i64(x) + g.vl, ay = i64(y) + g.vt;
    if (ax < c.x1 || ax > c.x2 || ay < c.y1 || ay > c.y2) return;
    g_fb[ay * GFX_W + ax] = uint8_t(color & 15);
    dirty_add(GfxRect{int(ax), int(ay), int(ax), int(ay)});
}

unsigned getpixel(int x, int y) {
    const i64 ax = i64(x) + g.vl, ay = i64(y) + g.vt;
    if (ax < 0 || ax >= GFX_W || ay < 0 || ay >= GFX_H) return 0;
    return g_fb[ay * GFX_W + ax];
}

void setcolor(int color) { g.color = color & 15; }
int getcolor() { return g.color; }

void setfillstyle(int pattern, int color) {
    if (pattern < EMPTY_FILL || pattern > USER_FILL) {
        g.result = grError;
        return;
    }
    g.fill_pattern = pattern;
    g.fill_color = color & 15;
}

void getfillsettings(fillsettingstype* fs) {
    if (!fs) return;
    fs->pattern = g.fill_pattern;
    fs->color = g.fill_color;
}

void setbkcolor(int color) {
    color &= 15;
    if (color != g.bk) dirty_all();
    g.bk = color;
}

int getbkcolor() { return g.bk; }

void setviewport(int left, int top, int right, int bottom, int clip) {
    if (left < 0 || top < 0 || right >= GFX_W || bottom >= GFX_H || left > right || top > bottom) {
        g.result = grError;
        return;
    }
    g.vl = left; g.vt = top; g.vr = right; g.vb = bottom;
    g.clip = clip ? 1 : 0;
    g.cpx = 0; g.cpy = 0;
}

void clearviewport() {
    fill_abs(GfxRect{g.vl, g.vt, g.vr, g.vb}, 0);
    dirty_add(GfxRect{g.vl, g.vt, g.vr, g.vb});
    g.cpx = 0; g.cpy = 0;
}

void moveto(int x, int y) { g.cpx = x; g.cpy = y; }
int getx() { return g.cpx; }
int gety() { return g.cpy; }
int getmaxx() { return GFX_W - 1; }
int getmaxy() { return GFX_H - 1; }

// ---- Images ----
unsigned imagesize(int left, int top, int right, int bottom) {
    const i64 w = (right >= left ? i64(right) - left : i64(left) - right) + 1;
    const i64 h = (bottom >= top ? i64(bottom) - top : i64(top) - bottom) + 1;
    if (w > 0xFFFF || h > 0xFFFF) return 0xFFFF;  // and keeps the product in range
    const i64 size = 4 + (w + 1) / 2 * h;
    if (size >= 0xFFFF) return 0xFFFF;
    return unsigned(size);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) return;
    i64 x1 = i64(left) + g.vl, y1 = i64(top) + g.vt, x2 = i64(right) + g.vl, y2 = i64(bottom) + g.vt;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const i64 w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w > 65536 || h > 65536) {  // the header cannot describe it
        g.result = grError;
        return;
    }
    unsigned char* out = static_cast<unsigned char*>(bitmap);
    out[0] = uint8_t((w - 1) & 0xFF); out[1] = uint8_t((w - 1) >> 8);
    out[2] = uint8_t((h - 1) & 0xFF); out[3] = uint8_t((h - 1) >> 8);
    const i64 rowbytes = (w + 1) / 2;
    unsigned char* p = out + 4;
    for (i64 y = y1; y <= y2; ++y, p += rowbytes) {
        if (y < 0 || y >= GFX_H) { std::memset(p, 0, size_t(rowbytes)); continue; }
        const uint8_t* src = &g_fb[y * GFX_W];
        if (x1 >= 0 && x2 < GFX_W) {
            const uint8_t* s = src + x1;
            i64 i = 0;
            for (; i + 1 < w; i += 2) p[i >> 1] = uint8_t(s[i] << 4 | s[i + 1]);
            if (i < w) p[i >> 1] = uint8_t(s[i] << 4);
        } else {
            std::memset(p, 0, size_t(rowbytes));
            for (i64 i = 0; i < w; ++i) {
                const i64 x = x1 + i;
                if (x < 0 || x >= GFX_W) continue;
                p[i >> 1] |= uint8_t(src[x] << ((i & 1) ? 0 : 4));
            }
        }
    }
}

namespace {
template <int OP>
inline uint8_t combine(uint8_t d, uint8_t s) {
    if (OP == XOR_PUT) return d ^ s;
    if (OP == OR_PUT) return d | s;
    if (OP == AND_PUT) return d & s;
    if (OP == NOT_PUT) return uint8_t(~s & 15);
    return s;
}

// Both pixels of a packed byte, ready to be stored as two colour numbers.
struct Unpack {
    uint8_t pair[256][2];
    Unpack() {
        for (int b = 0; b < 256; ++b) { pair[b][0] = uint8_t(b >> 4); pair[b][1] = uint8_t(b & 15); }
    }
};
const Unpack kUnpack;

// Two neighbouring pixels at once: colour numbers in the two bytes of a
// 16-bit word, combined bytewise (the 4 high bits of each byte stay 0).
template <int OP>
inline uint16_t combine2(uint16_t d, uint16_t s) {
    if (OP == XOR_PUT) return uint16_t(d ^ s);
    if (OP == OR_PUT) return uint16_t(d | s);
    if (OP == AND_PUT) return uint16_t(d & s);
    if (OP == NOT_PUT) return uint16_t(~s & 0x0F0F);
    return s;
}

// Eight pixels at once: colour numbers in the bytes of a 64-bit word.
template <int OP>
inline uint64_t combine8(uint64_t d, uint64_t s) {
    if (OP == XOR_PUT) return d ^ s;
    if (OP == OR_PUT) return d | s;
    if (OP == AND_PUT) return d & s;
    if (OP == NOT_PUT) return ~s & 0x0F0F0F0F0F0F0F0Full;
    return s;
}

// Four packed bytes (eight pixels, the high nibble of each byte first) as the
// eight colour-number bytes they stand for, in memory order: each byte is
// spread to a 16-bit lane and its two nibbles go to the lane's two bytes.
inline uint64_t unpack8(const unsigned char* src) {
    uint64_t t;
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t x;
        std::memcpy(&x, src, 4);
        t = x;
        t = (t | t << 16) & 0x0000FFFF0000FFFFull;
        t = (t | t << 8) & 0x00FF00FF00FF00FFull;
        return ((t >> 4) & 0x000F000F000F000Full) | ((t & 0x000F000F000F000Full) << 8);
    } else {
        unsigned char out[8];
        for (int k = 0; k < 4; ++k) { out[2 * k] = kUnpack.pair[src[k]][0]; out[2 * k + 1] = kUnpack.pair[src[k]][1]; }
        std::memcpy(&t, out, 8);
        return t;
    }
}

#if defined(__SSE2__)
// Sixteen packed bytes are 32 pixels: the high nibbles and the low nibbles
// interleaved, high first, give the colour numbers in screen order.
template <int OP>
inline __m128i combine16(__m128i d, __m128i s) {
    if (OP == XOR_PUT) return _mm_xor_si128(d, s);
    if (OP == OR_PUT) return _mm_or_si128(d, s);
    if (OP == AND_PUT) return _mm_and_si128(d, s);
    if (OP == NOT_PUT) return _mm_andnot_si128(s, _mm_set1_epi8(15));
    return s;
}

template <int OP>
inline void store16(uint8_t* d, __m128i v) {
    if (OP != COPY_PUT) v = combine16<OP>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

// 16 packed bytes at src as 32 pixels at d.
template <int OP>
inline void put32(uint8_t* d, const unsigned char* src, __m128i low4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
    const __m128i lo = _mm_and_si128(v, low4);
    store16<OP>(d, _mm_unpacklo_epi8(hi, lo));
    store16<OP>(d + 16, _mm_unpackhi_epi8(hi, lo));
}
#endif

// The clipped rows r0..r1, pixels i0..i1 of each, onto the screen at dst0:
// a pixel alone when the first one is the low half of its byte, then wide
// runs (32 or 16 pixels with SSE2, 8 in a 64-bit word), then pairs, then a
// last lone pixel. Every row has the same shape, so the run counts are
// worked out once. Reads stay inside the row: a run is taken only when all
// of its pixels are wanted.
template <int OP>
void put_rows(const unsigned char* rows, i64 rowbytes, int r0, int r1, int i0, int i1, uint8_t* dst0) {
    const bool lead = (i0 & 1) != 0;
    const int first = i0 + (lead ? 1 : 0);          // even: the high half of a byte
    int left = i1 - first + 1;                       // pixels after the lead one
    if (left < 0) left = 0;
#if defined(__SSE2__)
    const int n32 = left / 32;
    left -= n32 * 32;
    const bool run16 = left >= 16;
    if (run16) left -= 16;
    const __m128i low4 = _mm_set1_epi8(15);
#endif
    const int n8 = left / 8;
    left -= n8 * 8;
    const int n2 = left / 2;
    const bool last = (left & 1) != 0;
    const unsigned char* row = rows + i64(r0) * rowbytes;
#if defined(__SSE2__)
    // Rows of 32 pixels or more (a sprite is 35) under an operation that may
    // be applied twice to a pixel with no change (all but XOR): the pixels
    // after the whole blocks go in one more block that ends with the row
    // and overlaps the one before it; at most a lone last pixel is left.
    if (OP != XOR_PUT && n32 > 0) {
        const int all = i1 - first + 1;
        const int tail = (all - 32) & ~1;            // even: starts on a byte
        const bool overlap = all - n32 * 32 >= 2;
        const bool lone = (all & 1) != 0;
        const unsigned off = unsigned(first >> 1);
        if (!lead && n32 == 1 && overlap) {
            // A whole sprite row (33 to 63 pixels): two blocks and perhaps
            // the lone last pixel, with no loop.
            for (int r = r0; r <= r1; ++r, dst0 += GFX_W, row += rowbytes) {
                const unsigned char* src = row + off;
                put32<OP>(dst0, src, low4);
                put32<OP>(dst0 + tail, src + tail / 2, low4);
                if (lone) dst0[all - 1] = combine<OP>(dst0[all - 1], src[(all - 1) >> 1] >> 4);
            }
            return;
        }
        for (int r = r0; r <= r1; ++r, dst0 += GFX_W, row += rowbytes) {
            uint8_t* d = dst0;
            if (lead) { *d = combine<OP>(*d, row[i0 >> 1] & 15); ++d; }
            const unsigned char* src = row + off;
            for (int k = 0; k < n32; ++k) put32<OP>(d + 32 * k, src + 16 * k, low4);
            if (overlap) put32<OP>(d + tail, src + tail / 2, low4);
            if (lone) d[all - 1] = combine<OP>(d[all - 1], src[(all - 1) >> 1] >> 4);
        }
        return;
    }
#endif
    for (int r = r0; r <= r1; ++r, dst0 += GFX_W, row += rowbytes) {
        uint8_t* d = dst0;
        if (lead) { *d = combine<OP>(*d, row[i0 >> 1] & 15); ++d; }
        const unsigned char* src = row + (first >> 1);
#if defined(__SSE2__)
        for (int k = 0; k < n32; ++k, d += 32, src += 16) put32<OP>(d, src, low4);
        if (run16) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
            const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
            const __m128i lo = _mm_and_si128(v, low4);
            store16<OP>(d, _mm_unpacklo_epi8(hi, lo));
            d += 16;
            src += 8;
        }
#endif
        for (int k = 0; k < n8; ++k, d += 8, src += 4) {
            uint64_t v = unpack8(src);
            if (OP != COPY_PUT) {
                uint64_t o;
                std::memcpy(&o, d, 8);
                v = combine8<OP>(o, v);
            }
            std::memcpy(d, &v, 8);
        }
#pragma GCC unroll 1
        for (int k = 0; k < n2; ++k, d += 2, ++src) {
            uint16_t v;
            std::memcpy(&v, kUnpack.pair[*src], 2);
            if (OP != COPY_PUT) {
                uint16_t o;
                std::memcpy(&o, d, 2);
                v = combine2<OP>(o, v);
            }
            std::memcpy(d, &v, 2);
        }
        if (last) *d = combine<OP>(*d, *src >> 4);
    }
}
}  // namespace

void putimage(int left, int top, const void* bitmap, int op) {
    if (!bitmap) return;
    const unsigned char* in = static_cast<const unsigned char*>(bitmap);
    const i64 w = i64(le_u16(in)) + 1, h = i64(le_u16(in + 2)) + 1;
    const i64 x1 = i64(left) + g.vl, y1 = i64(top) + g.vt;
    GfxRect r;
    if (!clip_box(x1, y1, x1 + w - 1, y1 + h - 1, clip_rect(), &r)) return;
    const i64 rowbytes = (w + 1) / 2;
    const unsigned char* rows = in + 4;
    const int r0 = int(r.y1 - y1), r1 = int(r.y2 - y1);
    const int i0 = int(r.x1 - x1), i1 = int(r.x2 - x1);
    uint8_t* dst = &g_fb[r.y1 * GFX_W + r.x1];
    switch (op) {
        case XOR_PUT: put_rows<XOR_PUT>(rows, rowbytes, r0, r1, i0, i1, dst); break;
        case OR_PUT: put_rows<OR_PUT>(rows, rowbytes, r0, r1, i0, i1, dst); break;
        case AND_PUT: put_rows<AND_PUT>(rows, rowbytes, r0, r1, i0, i1, dst); break;
        case NOT_PUT: put_rows<NOT_PUT>(rows, rowbytes, r0, r1, i0, i1, dst); break;
        default: put_rows<COPY_PUT>(rows, rowbytes, r0, r1, i0, i1, dst); break;
    }
    dirty_add(r);
}

// ---- For the backends ----
const uint8_t* gfx_pixels() { return g_fb; }

void gfx_palette(uint32_t rgb_out[16]) {
    for (int i = 0; i < 16; ++i) rgb_out[i] = gfx_default_rgb[i];
    rgb_out[0] = gfx_default_rgb[g.bk];
}

int gfx_take_dirty(GfxRect* out, int max) {
    if (max <= 0 || !out) return 0;
    if (g_dirty_all) {
        out[0] = GfxRect{0, 0, GFX_W - 1, GFX_H - 1};
        g_dirty_all = false;
        g_dirty_n = 0;
        return 1;
    }
    // Fold the list down to what the caller can take, cheapest merges first.
    while (g_dirty_n > max) {
        int bi = 0, bj = 1;
        i64 best = 0;
        bool have = false;
        for (int i = 0; i < g_dirty_n; ++i)
            for (int j = i + 1; j < g_dirty_n; ++j) {
                // Overlapping rectangles give a negative waste: merge those first.
                i64 waste = area(unite(g_dirty[i], g_dirty[j])) - area(g_dirty[i]) - area(g_dirty[j]);
                if (!have || waste < best) { best = waste; bi = i; bj = j; have = true; }
            }
        g_dirty[bi] = unite(g_dirty[bi], g_dirty[bj]);
        g_dirty[bj] = g_dirty[--g_dirty_n];
    }
    const int n = g_dirty_n;
    for (int i = 0; i < n; ++i) out[i] = g_dirty[i];
    g_dirty_n = 0;
    return n;
}
