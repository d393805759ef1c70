// Text on the graphics screen: the registration of the linked stroked fonts,
// the text style, measuring and drawing with the stroked fonts and with the
// 8x8 default font.
//
// A stroked font carries three vertical metrics, measured from its glyphs:
// the top of the capitals, the baseline and the bottom of the descenders.
// Its text cell starts as far above the capitals as the descenders reach
// below the baseline (room for brackets, braces and the like, so that text
// placed at the top of a box clears the box's edge), and never below the
// font's highest stroke. The reference point of top-justified text is the
// top of that cell; textheight runs from there to the row just below the
// baseline, as in the 8x8 font, whose capitals stand on its seventh row of
// eight. So texts of any font placed by their bottom (y + textheight) stand
// on one line, and descenders hang below it, never further than the bottom
// of the descenders.
//
// Measuring and drawing share one rule: a stroked font unit u at size n lies
// at round(u * scale[n] / 32) pixels from the text's top-left corner, where u
// counts along the string from the left edge of its first glyph and down from
// the top of the cell. Every stroke point of a string lies within its
// advance, so everything drawn lies inside textwidth across and between the
// top of the cell and the bottom of the descenders, and the same text always
// covers the same pixels.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/fonts_internal.h"
#include "platform/graphics.h"
#include "platform/le.h"

uint32_t zp_crc32(const void* data, size_t n) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            table[i] = c;
        }
        ready = true;
    }
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// Magnification of the stroked fonts per character size, in 32nds of the
// font's natural size (size 4, one pixel per font unit). Size 0 (user sizes,
// which we do not offer) draws as size 4; from size 3 on each size adds a
// quarter of the natural size. Size 2 is as large as lets a 28-character
// name in the score table (even one of the widest letters) fit its column;
// size 1 is a fifth smaller than that, so that the steps of a growing text
// show, and no smaller, so that a question in the script font stays legible.
const int kScale32[11] = {32, 14, 17, 24, 32, 40, 48, 56, 64, 72, 80};

// The standard font numbers by internal name.
struct FontName { const char* name; int number; };
const FontName kFontNames[] = {
    {"TRIP", TRIPLEX_FONT}, {"LITT", SMALL_FONT}, {"SANS", SANS_SERIF_FONT}, {"GOTH", GOTHIC_FONT},
    {"SCRI", SCRIPT_FONT}, {"SIMP", SIMPLEX_FONT}, {"TSCR", TRIPLEX_SCR_FONT}, {"LCOM", COMPLEX_FONT},
    {"EURO", EUROPEAN_FONT}, {"BOLD", BOLD_FONT},
};

// A registered stroked font, read straight from its blob.
struct Font {
    const unsigned char* blob = nullptr;
    int first = 0, count = 0;
    int cell_top = 0;   // font units: the top of the text cell (see above)
    int baseline = 0;   // the foot of the capitals
    int bottom = 0;     // the bottom of the descenders
    char name[5] = {0};
};
Font g_fonts[BOLD_FONT + 1];

struct TextStyle { int font, dir, size, horiz, vert; };
TextStyle g_ts = {DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT};

// round(u * s / 32), halves upward; exact for negative u too.
inline int scale_units(long u, int s32) { return int((u * s32 * 2 + 32) >> 6); }

const Font* current_stroked() {
    if (g_ts.font == DEFAULT_FONT) return nullptr;
    return g_fonts[g_ts.font].blob ? &g_fonts[g_ts.font] : nullptr;
}

int size_of_style() { return g_ts.size == 0 ? 4 : g_ts.size; }

// Total advance of the text in font units.
long stroked_advance(const Font& f, const char* text) {
    long total = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const int gi = int(*p) - f.first;
        if (gi < 0 || gi >= f.count) continue;  // no glyph: nothing drawn, no space taken
        total += f.blob[FONT_HEADER_SIZE + gi * FONT_GLYPH_ENTRY + 4];
    }
    return total;
}

// Width and height of the text laid out horizontally, and the depth its
// ink may reach below the reference point (the height plus the descenders).
void measure(const char* text, int* w, int* h, int* depth) {
    const Font* f = current_stroked();
    const int n = size_of_style();
    if (!f) {
        *w = int(std::strlen(text)) * 8 * n;
        *h = *depth = 8 * n;
        return;
    }
    const int s32 = kScale32[n];
    const long adv = stroked_advance(*f, text);
    *w = adv > 0 ? scale_units(adv, s32) + 1 : 0;
    *h = scale_units(f->baseline - f->cell_top, s32) + 2;
    *depth = std::max(*h, scale_units(f->bottom - f->cell_top, s32) + 1);
}

// Where the text's box starts, from the reference point and the justification.
void place(int x, int y, int w, int h, long long* x0, long long* y0) {
    // The box along the screen: horizontal text is w wide, vertical text h wide.
    const long long bw = g_ts.dir == VERT_DIR ? h : w;
    const long long bh = g_ts.dir == VERT_DIR ? w : h;
    *x0 = g_ts.horiz == CENTER_TEXT ? x - bw / 2 : g_ts.horiz == RIGHT_TEXT ? x - bw : x;
    *y0 = g_ts.vert == CENTER_TEXT ? y - bh / 2 : g_ts.vert == BOTTOM_TEXT ? y - bh : y;
}

// Maps a point of the horizontal layout (hx, hy) of a text w pixels long to
// the screen: unchanged for horizontal text, turned a quarter left (reading
// upwards) for vertical text.
struct Mapper {
    int x0, y0, w;
    bool vert;
    void map(int hx, int hy, int* x, int* y) const {
        if (vert) { *x = x0 + hy; *y = y0 + (w - 1 - hx); }
        else { *x = x0 + hx; *y = y0 + hy; }
    }
};

void draw_stroked(const Font& f, const Mapper& m, const char* text) {
    const int s32 = kScale32[size_of_style()];
    long pen = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const int gi = int(*p) - f.first;
        if (gi < 0 || gi >= f.count) continue;
        const unsigned char* e = f.blob + FONT_HEADER_SIZE + gi * FONT_GLYPH_ENTRY;
        const unsigned char* pt = f.blob + le_u16(e);
        const unsigned npts = le_u16(e + 2);
        bool have = false, drew = false;
        int px = 0, py = 0;
        for (unsigned k = 0; k < npts; ++k, pt += 2) {
            const int vx = int(int8_t(pt[0])), vy = int(int8_t(pt[1]));
            if (vx == FONT_PEN_UP) {
                if (have && !drew) gfx_stroke_line(px, py, px, py);  // a lone point is a dot
                have = false;
                continue;
            }
            int x, y;
            m.map(scale_units(pen + vx, s32), scale_units(vy - f.cell_top, s32), &x, &y);
            if (have) {
                gfx_stroke_line(px, py, x, y);
                drew = true;
            } else {
                drew = false;
            }
            px = x; py = y; have = true;
        }
        if (have && !drew) gfx_stroke_line(px, py, px, py);
        pen += e[4];
    }
}

void draw_bitmap(const Mapper& m, const char* text) {
    const int n = size_of_style();
    int cell = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, cell += 8 * n) {
        const unsigned char* rows = gfx_font8x8 + size_t(*p) * 8;
        for (int r = 0; r < 8; ++r) {
            const unsigned bits = rows[r];
            if (!bits) continue;
            for (int c = 0; c < 8; ++c) {
                if (!(bits & (0x80u >> c))) continue;
                // The n x n block of this font pixel, in the horizontal layout.
                const int hx1 = cell + c * n, hy1 = r * n, hx2 = hx1 + n - 1, hy2 = hy1 + n - 1;
                int ax, ay, bx, by;
                m.map(hx1, hy1, &ax, &ay);
                m.map(hx2, hy2, &bx, &by);
                gfx_stroke_block(ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax, ay < by ? by : ay);
            }
        }
    }
}

void draw_text(int x, int y, const char* text) {
    if (!text || !*text) return;
    int w, h, depth;
    measure(text, &w, &h, &depth);
    if (w <= 0) return;
    long long lx, ly;
    place(x, y, w, h, &lx, &ly);
    // Text far off the screen draws nothing; skipping it also keeps every
    // coordinate below within int range.
    const long long far = 1 << 16;
    if (lx > far || ly > far || lx + w + depth < -far || ly + w + depth < -far) return;
    const int x0 = int(lx), y0 = int(ly);
    const Mapper m{x0, y0, w, g_ts.dir == VERT_DIR};
    if (const Font* f = current_stroked()) draw_stroked(*f, m, text);
    else draw_bitmap(m, text);
    if (m.vert) gfx_mark_changed(x0, y0, x0 + depth - 1, y0 + w - 1);
    else gfx_mark_changed(x0, y0, x0 + w - 1, y0 + depth - 1);
}

// Checks a stroked font blob completely before anything in it is trusted.
int check_font_blob(const unsigned char* p, int* number) {
    if (!p || std::memcmp(p, "ZPFT", 4) != 0) return grInvalidFont;
    const uint32_t n = le_u32(p + 8);
    if (le_u32(p + 12) != ~n) return grInvalidFont;
    if (n < FONT_HEADER_SIZE + 4 || n >= 65536) return grInvalidFont;
    if (zp_crc32(p, n - 4) != le_u32(p + n - 4)) return grInvalidFont;
    const int count = p[17];
    const uint32_t table_end = FONT_HEADER_SIZE + uint32_t(count) * FONT_GLYPH_ENTRY;
    // Metrics in order: highest stroke, top of the capitals, baseline,
    // bottom of the descenders.
    const int cap = int8_t(p[18]), base = int8_t(p[19]), bottom = int8_t(p[21]), high = int8_t(p[22]);
    if (p[20] != 2 || count == 0 || table_end > n - 4 || !(high <= cap && cap < base && base <= bottom))
        return grInvalidFont;
    for (int i = 0; i < count; ++i) {
        const unsigned char* e = p + FONT_HEADER_SIZE + i * FONT_GLYPH_ENTRY;
        const uint32_t off = le_u16(e), pts = le_u16(e + 2);
        if (off < table_end || off + 2 * pts > n - 4) return grInvalidFont;
    }
    for (const FontName& fn : kFontNames)
        if (std::memcmp(p + 4, fn.name, 4) == 0) {
            *number = fn.number;
            return grOk;
        }
    return grInvalidFontNum;
}

}  // namespace

void fonts_reset_style() { g_ts = TextStyle{DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT}; }

int registerfarbgifont(const void* font) {
    const unsigned char* p = static_cast<const unsigned char*>(font);
    int number = 0;
    const int err = check_font_blob(p, &number);
    if (err != grOk) return err;
    Font& f = g_fonts[number];
    f.blob = p;
    f.first = p[16];
    f.count = p[17];
    const int cap = int8_t(p[18]), high = int8_t(p[22]);
    f.baseline = int8_t(p[19]);
    f.bottom = int8_t(p[21]);
    const int room = cap - (f.bottom - f.baseline);
    f.cell_top = room < high ? room : high;
    std::memcpy(f.name, p + 4, 4);
    f.name[4] = 0;
    return number;
}

int installuserfont(const char* name) {
    if (!name) return grError;
    // The base name without directory and extension, e.g. "lcom" of "lcom.chr".
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    size_t len = 0;
    while (base[len] && base[len] != '.') ++len;
    if (len == 4) {
        for (int i = 1; i <= BOLD_FONT; ++i) {
            if (!g_fonts[i].blob) continue;
            bool same = true;
            for (size_t k = 0; k < 4 && same; ++k)
                same = std::toupper(static_cast<unsigned char>(base[k])) == g_fonts[i].name[k];
            if (same) return i;
        }
    }
    gfx_set_error(grError);
    return grError;
}

void settextstyle(int font, int direction, int charsize) {
    if (font < DEFAULT_FONT || font > BOLD_FONT || direction < HORIZ_DIR || direction > VERT_DIR || charsize < 0 ||
        charsize > 10) {
        gfx_set_error(grError);
        return;
    }
    if (font != DEFAULT_FONT && !g_fonts[font].blob) {
        gfx_set_error(grFontNotFound);  // only linked fonts exist; no file is read
        return;
    }
    g_ts.font = font;
    g_ts.dir = direction;
    g_ts.size = font == DEFAULT_FONT && charsize == 0 ? 1 : charsize;
}

void settextjustify(int horiz, int vert) {
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        gfx_set_error(grError);
        return;
    }
    g_ts.horiz = horiz;
    g_ts.vert = vert;
}

void gettextsettings(textsettingstype* ts) {
    if (!ts) return;
    ts->font = g_ts.font;
    ts->direction = g_ts.dir;
    ts->charsize = g_ts.size;
    ts->horiz = g_ts.horiz;
    ts->vert = g_ts.vert;
}

int textwidth(const char* text) {
    if (!text) return 0;
    int w, h, depth;
    measure(text, &w, &h, &depth);
    return w;
}

int textheight(const char* text) {
    if (!text) return 0;
    int w, h, depth;
    measure(text, &w, &h, &depth);
    return h;
}

void outtextxy(int x, int y, const char* text) { draw_text(x, y, text); }

void outtext(const char* text) {
    if (!text) return;
    draw_text(getx(), gety(), text);
    if (g_ts.dir == HORIZ_DIR && g_ts.horiz == LEFT_TEXT) {
        const long long x = (long long)getx() + textwidth(text);
        moveto(x > INT_MAX ? INT_MAX : int(x), gety());
    }
}
