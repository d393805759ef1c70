// zumpek-image's conversions: text maps, image and sprite-set files, PNG.
#include "image_tool.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/graphics.h"
#include "platform/le.h"

namespace zpimage {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c == '.') return 0;
    return -1;
}

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

int get16(const uint8_t* p) { return int16_t(le_u16(p)); }

std::string line_msg(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

bool fits_screen(const Picture& pic) {
    return pic.w >= 1 && pic.h >= 1 && pic.w <= GFX_W && pic.h <= GFX_H;
}

}  // namespace

bool parse_text_map(const std::string& text, Art& out, std::string& err) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    bool have_header = false;
    int w = 0, h = 0, nframes = 0;
    int row = 0;          // rows read into the current frame
    bool in_frame = false;
    out = Art{};
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!have_header) {
            char kind[8] = {0};
            char extra = 0;
            if (std::sscanf(line.c_str(), "%7s %d %d %c", kind, &w, &h, &extra) != 3) {
                err = line_msg(lineno, "expected a header \"cim W H\" or \"c8 35 35\"");
                return false;
            }
            if (std::strcmp(kind, "cim") == 0) {
                out.kind = KIND_CIM;
                nframes = 1;
                if (w < 1 || h < 1 || w > GFX_W || h > GFX_H) {
                    err = line_msg(lineno, "an image must be 1x1 to 640x480");
                    return false;
                }
                in_frame = true;
                out.frames.push_back(Picture{w, h, {}});
            } else if (std::strcmp(kind, "c8") == 0) {
                out.kind = KIND_C8;
                nframes = SPRITE_FRAMES;
                if (w != SPRITE_PX || h != SPRITE_PX) {
                    err = line_msg(lineno, "a sprite set is 35x35");
                    return false;
                }
            } else {
                err = line_msg(lineno, "unknown kind \"" + std::string(kind) + "\" (cim or c8)");
                return false;
            }
            have_header = true;
            continue;
        }
        if (line.rfind("frame", 0) == 0) {
            int k = -1;
            char extra = 0;
            if (out.kind != KIND_C8 || std::sscanf(line.c_str(), "frame %d %c", &k, &extra) != 1) {
                err = line_msg(lineno, "unexpected \"frame\" line");
                return false;
            }
            if (in_frame && row != h) {
                err = line_msg(lineno, "frame " + std::to_string(out.frames.size() - 1) + " has " +
                                           std::to_string(row) + " rows, expected " + std::to_string(h));
                return false;
            }
            if (k != int(out.frames.size()) || k >= nframes) {
                err = line_msg(lineno, "expected frame " + std::to_string(out.frames.size()));
                return false;
            }
            out.frames.push_back(Picture{w, h, {}});
            in_frame = true;
            row = 0;
            continue;
        }
        if (!in_frame) {
            err = line_msg(lineno, "pixel row before \"frame 0\"");
            return false;
        }
        if (row == h) {
            err = line_msg(lineno, "more than " + std::to_string(h) + " rows");
            return false;
        }
        if (int(line.size()) != w) {
            err = line_msg(lineno, "row has " + std::to_string(line.size()) + " pixels, expected " +
                                       std::to_string(w));
            return false;
        }
        Picture& pic = out.frames.back();
        for (int x = 0; x < w; ++x) {
            int v = hex_value(line[size_t(x)]);
            if (v < 0) {
                err = line_msg(lineno, "column " + std::to_string(x + 1) + ": '" + line[size_t(x)] +
                                           "' is not a colour (0-9, a-f, .)");
                return false;
            }
            pic.px.push_back(uint8_t(v));
        }
        ++row;
    }
    if (!have_header) {
        err = "no header line";
        return false;
    }
    if (int(out.frames.size()) != nframes || row != h) {
        err = "ends early: " + std::to_string(out.frames.size()) + " of " + std::to_string(nframes) +
              " frames, last one with " + std::to_string(row) + " of " + std::to_string(h) + " rows";
        return false;
    }
    return true;
}

std::string format_text_map(const Art& art, const std::string& comment) {
    std::string s;
    std::istringstream c(comment);
    std::string line;
    while (std::getline(c, line)) s += "# " + line + "\n";
    const Picture& first = art.frames.at(0);
    s += std::string(art.kind == KIND_C8 ? "c8 " : "cim ") + std::to_string(first.w) + " " +
         std::to_string(first.h) + "\n";
    for (size_t k = 0; k < art.frames.size(); ++k) {
        if (art.kind == KIND_C8) s += "frame " + std::to_string(k) + "\n";
        const Picture& p = art.frames[k];
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) s += ".123456789abcdef"[p.at(x, y)];
            s += "\n";
        }
    }
    return s;
}

std::vector<uint8_t> make_block(const Picture& pic) {
    gfx_reset();
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) putpixel(x, y, pic.at(x, y));
    unsigned n = imagesize(0, 0, pic.w - 1, pic.h - 1);
    std::vector<uint8_t> block(n == 0xFFFF ? 0 : n);
    if (!block.empty()) getimage(0, 0, pic.w - 1, pic.h - 1, block.data());
    gfx_reset();
    return block;
}

bool read_block(const uint8_t* block, size_t n, Picture& out, std::string& err) {
    if (n < 4) {
        err = "image block shorter than its header";
        return false;
    }
    int w = le_u16(block) + 1, h = le_u16(block + 2) + 1;
    if (w > GFX_W || h > GFX_H) {
        err = "image block of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than the screen";
        return false;
    }
    unsigned want = imagesize(0, 0, w - 1, h - 1);
    if (want != n) {
        err = "image block of " + std::to_string(w) + "x" + std::to_string(h) + " has " + std::to_string(n) +
              " bytes, expected " + std::to_string(want);
        return false;
    }
    gfx_reset();
    putimage(0, 0, block, COPY_PUT);
    out = Picture{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.px[size_t(y) * size_t(w) + size_t(x)] = uint8_t(getpixel(x, y));
    gfx_reset();
    return true;
}

bool encode_file(const Art& art, std::vector<uint8_t>& out, std::string& err) {
    out.clear();
    const size_t want_frames = art.kind == KIND_C8 ? SPRITE_FRAMES : 1;
    if (art.frames.size() != want_frames) {
        err = "expected " + std::to_string(want_frames) + " frames, got " + std::to_string(art.frames.size());
        return false;
    }
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t k = 0; k < art.frames.size(); ++k) {
        const Picture& p = art.frames[k];
        if (!fits_screen(p) || p.px.size() != size_t(p.w) * size_t(p.h)) {
            err = "frame " + std::to_string(k) + " is not a picture of 1x1 to 640x480";
            return false;
        }
        if (art.kind == KIND_C8 && (p.w != SPRITE_PX || p.h != SPRITE_PX)) {
            err = "frame " + std::to_string(k) + " is " + std::to_string(p.w) + "x" + std::to_string(p.h) +
                  ", a sprite set's frames are 35x35";
            return false;
        }
        blocks.push_back(make_block(p));
        if (blocks.back().empty() || blocks.back().size() > BLOCK_MAX) {
            err = "the image block of " + std::to_string(p.w) + "x" + std::to_string(p.h) + " needs " +
                  std::to_string(imagesize(0, 0, p.w - 1, p.h - 1)) + " bytes, more than 32767";
            return false;
        }
    }
    const Picture& first = art.frames[0];
    put16(out, first.w);
    put16(out, first.h);
    put16(out, int(blocks[0].size()));
    if (art.kind == KIND_C8) put16(out, SPRITE_FRAMES);
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return true;
}

bool decode_file(const std::vector<uint8_t>& bytes, Kind kind, Art& out, std::string& err) {
    out = Art{};
    out.kind = kind;
    const size_t head = kind == KIND_C8 ? 8 : 6;
    if (bytes.size() < head) {
        err = "file shorter than its " + std::to_string(head) + "-byte header";
        return false;
    }
    const int size = get16(&bytes[4]);
    int count = 1;
    if (kind == KIND_C8) {
        if (get16(&bytes[0]) != SPRITE_PX || get16(&bytes[2]) != SPRITE_PX) {
            err = "sprite set header says " + std::to_string(get16(&bytes[0])) + "x" +
                  std::to_string(get16(&bytes[2])) + ", must be 35x35";
            return false;
        }
        count = get16(&bytes[6]);
        if (count != SPRITE_FRAMES) {
            err = "sprite set holds " + std::to_string(count) + " images, must be 8";
            return false;
        }
    }
    if (size < 1) {
        err = "block size " + std::to_string(size) + " is outside 1 .. 32767";
        return false;
    }
    if (bytes.size() < head + size_t(size) * size_t(count)) {
        err = "file ends inside image " + std::to_string((bytes.size() - head) / size_t(size)) + ": " +
              std::to_string(bytes.size()) + " bytes, needs " + std::to_string(head + size_t(size) * size_t(count));
        return false;
    }
    for (int k = 0; k < count; ++k) {
        Picture p;
        if (!read_block(&bytes[head + size_t(k) * size_t(size)], size_t(size), p, err)) {
            err = "image " + std::to_string(k) + ": " + err;
            return false;
        }
        if (kind == KIND_C8 && (p.w != SPRITE_PX || p.h != SPRITE_PX)) {
            err = "image " + std::to_string(k) + " is " + std::to_string(p.w) + "x" + std::to_string(p.h);
            return false;
        }
        out.frames.push_back(std::move(p));
    }
    return true;
}

Kind kind_of_path(const std::string& path) {
    return path.size() >= 3 && path.compare(path.size() - 3, 3, ".c8") == 0 ? KIND_C8 : KIND_CIM;
}

Picture join_frames(const Art& art) {
    if (art.frames.size() == 1) return art.frames[0];
    const int w = art.frames[0].w, h = art.frames[0].h;
    Picture out{w * int(art.frames.size()), h, {}};
    out.px.assign(size_t(out.w) * size_t(h), 0);
    for (size_t k = 0; k < art.frames.size(); ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.px[size_t(y) * size_t(out.w) + k * size_t(w) + size_t(x)] = art.frames[k].at(x, y);
    return out;
}

bool split_frames(const Picture& pic, Kind kind, Art& out, std::string& err) {
    out = Art{};
    out.kind = kind;
    if (kind == KIND_CIM) {
        if (!fits_screen(pic)) {
            err = "an image must be 1x1 to 640x480";
            return false;
        }
        out.frames.push_back(pic);
        return true;
    }
    if (pic.w != SPRITE_PX * SPRITE_FRAMES || pic.h != SPRITE_PX) {
        err = "a sprite set's picture is a strip of eight 35x35 frames (280x35), not " + std::to_string(pic.w) +
              "x" + std::to_string(pic.h);
        return false;
    }
    for (int k = 0; k < SPRITE_FRAMES; ++k) {
        Picture f{SPRITE_PX, SPRITE_PX, {}};
        for (int y = 0; y < SPRITE_PX; ++y)
            for (int x = 0; x < SPRITE_PX; ++x) f.px.push_back(pic.at(k * SPRITE_PX + x, y));
        out.frames.push_back(std::move(f));
    }
    return true;
}

bool write_png(const std::string& path, const Picture& pic, int scale) {
    if (scale < 1) scale = 1;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(pic.w * scale);
    img.height = png_uint_32(pic.h * scale);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(img.width) * img.height * 3);
    for (size_t y = 0; y < img.height; ++y)
        for (size_t x = 0; x < img.width; ++x) {
            uint32_t c = gfx_default_rgb[pic.at(int(x) / scale, int(y) / scale) & 15];
            uint8_t* p = &rgb[(y * img.width + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool read_png(const std::string& path, Picture& out, std::string& err) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        err = path + ": " + img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        err = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    out = Picture{int(img.width), int(img.height), std::vector<uint8_t>(size_t(img.width) * img.height)};
    std::string bad;
    size_t nbad = 0;
    for (size_t i = 0; i < out.px.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        if (p[3] == 0) continue;  // transparent: black
        uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        int found = -1;
        for (int k = 0; k < 16; ++k)
            if (gfx_default_rgb[k] == c && p[3] == 255) found = k;
        if (found < 0) {
            if (nbad < 10) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " (%zu,%zu)=#%06X", i % img.width, i / img.width, unsigned(c));
                bad += buf;
            }
            ++nbad;
            continue;
        }
        out.px[i] = uint8_t(found);
    }
    if (nbad) {
        err = path + ": " + std::to_string(nbad) + " pixels are not one of the 16 colours:" + bad +
              (nbad > 10 ? " ..." : "");
        return false;
    }
    return true;
}

Picture contact_sheet(const Art& art, bool directional) {
    // Drawn with the platform itself: a dark grey ground, each frame on black
    // in a light grey frame, its slot number (and direction) under it; the
    // eating or second frame of a direction is labelled in yellow.
    static const char* const dirs[8] = {"R", "R", "D", "D", "L", "L", "U", "U"};
    const int n = int(art.frames.size());
    const int fw = art.frames[0].w, fh = art.frames[0].h;
    const int cell = fw + 8;
    const int W = 4 + n * cell, H = fh + 22;
    // The blocks first: making one uses the screen.
    std::vector<std::vector<uint8_t>> blocks;
    for (const Picture& p : art.frames) blocks.push_back(make_block(p));
    gfx_reset();
    setfillstyle(SOLID_FILL, DARKGRAY);
    bar(0, 0, W - 1, H - 1);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    for (int k = 0; k < n; ++k) {
        const int x = 4 + k * cell + 2, y = 4;
        setcolor(LIGHTGRAY);
        rectangle(x - 1, y - 1, x + fw, y + fh);
        putimage(x, y, blocks[size_t(k)].data(), COPY_PUT);
        std::string label = std::to_string(k);
        if (directional && n == SPRITE_FRAMES) label += dirs[k];
        setcolor(k % 2 && directional ? YELLOW : WHITE);
        outtextxy(x + fw / 2 - textwidth(label.c_str()) / 2, y + fh + 5, label.c_str());
    }
    Picture out{W, H, std::vector<uint8_t>(size_t(W) * size_t(H))};
    const uint8_t* fb = gfx_pixels();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) out.px[size_t(y) * size_t(W) + size_t(x)] = fb[y * GFX_W + x];
    gfx_reset();
    return out;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool write_file(const std::string& path, const void* data, size_t n) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(static_cast<const char*>(data), std::streamsize(n));
    return bool(f);
}

}  // namespace zpimage
