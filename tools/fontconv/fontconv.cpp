// zumpek-fontconv: turns Hershey stroke fonts (.jhf) and an 8x8 console font
// (PSF, usually gzip-compressed) into the C++ source of the fonts linked into
// the program, so the game never reads a font file at run time.
//
//   zumpek-fontconv OUT.cpp NAME FONT.jhf [NAME FONT.jhf ...] --bitmap FONT.psf[.gz]
//
// NAME is the stroked font's 4-letter internal name (TRIP, EURO, LCOM, TSCR);
// it picks the exported symbol. The blob layout is described in
// src/platform/fonts_internal.h, which the program's reader shares.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "../../src/platform/cp437.h"
#include "../../src/platform/le.h"

namespace {

[[noreturn]] void die(const std::string& msg) {
    std::fprintf(stderr, "zumpek-fontconv: %s\n", msg.c_str());
    std::exit(1);
}

// ---- CRC-32 (IEEE, reflected), the check value of every blob ----
uint32_t crc32_of(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void put16(std::vector<uint8_t>& b, size_t at, unsigned v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

// ---- Hershey .jhf ----
struct Glyph {
    int left = 0, right = 0;                 // bearings relative to 'R'
    std::vector<std::pair<int, int>> pts;    // (x, y) relative to 'R'; x = PEN_UP marks a pen lift
};
constexpr int PEN_UP = -1000;

std::vector<Glyph> read_jhf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot open " + path);
    std::vector<Glyph> glyphs;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.size() < 8) {
            bool blank = line.find_first_not_of(' ') == std::string::npos;
            if (blank) continue;
            die(path + ": short glyph line");
        }
        int count = std::atoi(line.substr(5, 3).c_str());
        if (count < 1) die(path + ": bad vertex count");
        std::string data = line.substr(8);
        // A long glyph may continue on the following lines.
        while (data.size() < size_t(2 * count)) {
            std::string more;
            if (!std::getline(in, more)) die(path + ": glyph data cut short");
            while (!more.empty() && (more.back() == '\r' || more.back() == '\n')) more.pop_back();
            data += more;
        }
        Glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int i = 1; i < count; ++i) {
            char cx = data[2 * i], cy = data[2 * i + 1];
            if (cx == ' ' && cy == 'R')
                g.pts.push_back({PEN_UP, 0});
            else
                g.pts.push_back({cx - 'R', cy - 'R'});
        }
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

// The vertical extent of a glyph's strokes; false when it has none.
bool stroke_rows(const Glyph& g, int* top, int* bottom) {
    bool any = false;
    for (auto& p : g.pts) {
        if (p.first == PEN_UP) continue;
        if (!any || p.second < *top) *top = p.second;
        if (!any || p.second > *bottom) *bottom = p.second;
        any = true;
    }
    return any;
}

// Stroked font blob: see fonts_internal.h (ZPFT layout).
std::vector<uint8_t> build_stroke_blob(const std::string& name, const std::vector<Glyph>& src) {
    const int first = 32, last = 126;
    const int count = last - first + 1;
    if (int(src.size()) < count) die("font " + name + " has fewer than 95 glyphs");

    // The font's vertical metrics, measured from its glyphs: the capital H
    // gives the top of the capitals and the baseline; the lowest stroke of
    // the whole font is the bottom of the descenders, the highest the top of
    // the tallest glyph (brackets, braces).
    int cap_top = 0, baseline = 0;
    if (!stroke_rows(src['H' - first], &cap_top, &baseline) || cap_top >= baseline)
        die("font " + name + " has no capital H to measure");
    int top = 127, bottom = -128;
    struct Out { int advance; std::vector<int8_t> pts; };
    std::vector<Out> out(count);
    for (int i = 0; i < count; ++i) {
        const Glyph& g = src[i];
        int left = g.left, right = g.right;
        for (auto& p : g.pts) {
            if (p.first == PEN_UP) continue;
            // Keep every stroke inside the glyph's advance, so a string's
            // strokes stay inside its measured width.
            if (p.first < left) left = p.first;
            if (p.first > right) right = p.first;
            if (p.second < top) top = p.second;
            if (p.second > bottom) bottom = p.second;
        }
        if (right - left > 255) die("glyph too wide in " + name);
        out[i].advance = right - left;
        for (auto& p : g.pts) {
            if (p.first == PEN_UP) {
                out[i].pts.push_back(-128);
                out[i].pts.push_back(-128);
            } else {
                if (p.second < -127 || p.second > 127) die("glyph too tall in " + name);
                out[i].pts.push_back(int8_t(p.first - left));
                out[i].pts.push_back(int8_t(p.second));
            }
        }
    }

    const size_t header = 24, table = size_t(count) * 6;
    std::vector<uint8_t> b(header + table, 0);
    std::memcpy(&b[0], "ZPFT", 4);
    std::memcpy(&b[4], name.data(), 4);
    b[16] = uint8_t(first);
    b[17] = uint8_t(count);
    b[18] = uint8_t(int8_t(cap_top));
    b[19] = uint8_t(int8_t(baseline));
    b[20] = 2;  // layout version
    b[21] = uint8_t(int8_t(bottom));
    b[22] = uint8_t(int8_t(top));
    for (int i = 0; i < count; ++i) {
        size_t at = header + size_t(i) * 6;
        put16(b, at, unsigned(b.size()));
        put16(b, at + 2, unsigned(out[i].pts.size() / 2));
        b[at + 4] = uint8_t(out[i].advance);
        for (int8_t v : out[i].pts) b.push_back(uint8_t(v));
    }
    size_t total = b.size() + 4;
    if (total >= 65536) die("font " + name + " too large");
    put32(b, 8, uint32_t(total));
    put32(b, 12, ~uint32_t(total));
    b.resize(total);
    put32(b, total - 4, crc32_of(b.data(), total - 4));
    return b;
}

// ---- PSF console font -> 256 x 8 bytes in code page 437 order ----
// Bytes 0x00 .. 0x7F as the PC's font shows them; 0x80 .. 0xFF in cp437.h.
const uint16_t cp437_low[128] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
};

uint16_t cp437_unicode(unsigned c) { return c < 128 ? cp437_low[c] : cp437_high[c - 128]; }

std::vector<uint8_t> read_maybe_gzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files unchanged too
    if (!f) die("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    if (n < 0) die("cannot read " + path);
    gzclose(f);
    return data;
}

// Decodes one UTF-8 sequence at p (PSF2 tables); returns bytes used, 0 on error.
size_t utf8_decode(const uint8_t* p, size_t n, uint32_t* cp) {
    if (n == 0) return 0;
    uint8_t c = p[0];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > n) return 0;
    uint32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < len; ++i) v = (v << 6) | (p[i] & 0x3F);
    *cp = v;
    return len;
}

std::vector<uint8_t> build_bitmap(const std::string& path) {
    std::vector<uint8_t> d = read_maybe_gzip(path);
    size_t glyph_count = 0, height = 0, bytes_per_glyph = 0, glyph_at = 0, table_at = 0;
    bool has_table = false, psf2 = false;
    auto rd32 = [&](size_t at) {
        return le_u32(&d[at]);
    };
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyph_count = (d[2] & 1) ? 512 : 256;
        has_table = (d[2] & 6) != 0;
        height = d[3];
        bytes_per_glyph = height;
        glyph_at = 4;
        if (height != 8) die(path + ": not an 8x8 font");
    } else if (d.size() >= 32 && rd32(0) == 0x864AB572u) {
        psf2 = true;
        glyph_at = rd32(8);
        has_table = (rd32(12) & 1) != 0;
        glyph_count = rd32(16);
        bytes_per_glyph = rd32(20);
        height = rd32(24);
        if (height != 8 || rd32(28) != 8 || bytes_per_glyph != 8) die(path + ": not an 8x8 font");
    } else {
        die(path + ": not a PSF font");
    }
    table_at = glyph_at + glyph_count * bytes_per_glyph;
    if (d.size() < table_at) die(path + ": glyph data cut short");
    if (glyph_count < 256 && !has_table) die(path + ": fewer than 256 glyphs");

    // Unicode value(s) of each glyph, when the font has a table.
    std::vector<std::vector<uint32_t>> uni(glyph_count);
    if (has_table) {
        size_t at = table_at, g = 0;
        bool in_seq = false;
        while (at < d.size() && g < glyph_count) {
            if (!psf2) {
                if (at + 1 >= d.size()) break;
                unsigned v = le_u16(&d[at]);
                at += 2;
                if (v == 0xFFFF) { ++g; in_seq = false; }
                else if (v == 0xFFFE) in_seq = true;
                else if (!in_seq) uni[g].push_back(v);
            } else {
                uint8_t c = d[at];
                if (c == 0xFF) { ++g; in_seq = false; ++at; continue; }
                if (c == 0xFE) { in_seq = true; ++at; continue; }
                uint32_t cp;
                size_t n = utf8_decode(&d[at], d.size() - at, &cp);
                if (n == 0) die(path + ": bad unicode table");
                at += n;
                if (!in_seq) uni[g].push_back(cp);
            }
        }
    }

    std::vector<uint8_t> out(256 * 8, 0);
    int unmapped = 0;
    for (int c = 0; c < 256; ++c) {
        long found = -1;
        if (has_table) {
            for (size_t g = 0; g < glyph_count && found < 0; ++g)
                for (uint32_t u : uni[g])
                    if (u == cp437_unicode(c)) { found = long(g); break; }
            if (found < 0 && c == 0) found = -1;  // NUL stays blank
        } else {
            found = c;
        }
        if (found < 0) {
            if (c != 0) ++unmapped;
            continue;  // blank glyph: better nothing than a wrong letter
        }
        std::memcpy(&out[size_t(c) * 8], &d[glyph_at + size_t(found) * bytes_per_glyph], 8);
    }
    if (unmapped) std::fprintf(stderr, "zumpek-fontconv: %d code page 437 characters have no glyph in %s\n",
                               unmapped, path.c_str());
    return out;
}

void emit_array(std::ostringstream& os, const char* decl, const std::vector<uint8_t>& b) {
    os << decl << " = {";
    for (size_t i = 0; i < b.size(); ++i) {
        if (i % 16 == 0) os << "\n   ";
        os << ' ' << unsigned(b[i]) << ',';
    }
    os << "\n};\n\n";
}

const char* symbol_of(const std::string& name) {
    if (name == "TRIP") return "triplex_font_far";
    if (name == "EURO") return "european_font_far";
    if (name == "LCOM") return "complex_font_far";
    if (name == "TSCR") return "triplex_script_font_far";
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) die("usage: zumpek-fontconv OUT.cpp NAME FONT.jhf ... --bitmap FONT.psf[.gz]");
    std::string out_path = argv[1];
    std::ostringstream os;
    os << "// Generated by zumpek-fontconv from Debian's hershey-fonts-data and console\n"
          "// fonts. Do not edit: the build writes it afresh.\n"
          "#include \"platform/graphics.h\"\n"
          "#include \"platform/fonts_internal.h\"\n\n";
    bool have_bitmap = false;
    std::vector<std::string> done;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bitmap") {
            if (i + 1 >= argc) die("--bitmap needs a file");
            std::vector<uint8_t> bm = build_bitmap(argv[++i]);
            emit_array(os, "extern const unsigned char gfx_font8x8[256 * 8]", bm);
            have_bitmap = true;
            continue;
        }
        if (i + 1 >= argc) die("font " + a + " needs a file");
        const char* sym = symbol_of(a);
        if (!sym) die("unknown font name " + a + " (TRIP, EURO, LCOM or TSCR)");
        std::vector<uint8_t> blob = build_stroke_blob(a, read_jhf(argv[++i]));
        emit_array(os, (std::string("extern const unsigned char ") + sym + "[]").c_str(), blob);
        done.push_back(a);
    }
    for (const char* n : {"TRIP", "EURO", "LCOM", "TSCR"}) {
        bool found = false;
        for (auto& d : done) found = found || d == n;
        if (!found) die(std::string("font ") + n + " not given");
    }
    if (!have_bitmap) die("--bitmap not given");

    std::string text = os.str();
    std::string tmp = out_path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << text;
        if (!f) die("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) die("cannot write " + out_path);
    return 0;
}
