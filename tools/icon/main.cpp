// zumpek-icon SET.c8 FRAME OUT_DIR NAME SIZE...: writes the icon of frame
// FRAME of the sprite set at each size as OUT_DIR/SIZE/NAME.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "icon.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "zumpek-icon: %s\n", what.c_str());
    return 1;
}

bool parse_int(const char* s, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: zumpek-icon SET.c8 FRAME OUT_DIR NAME SIZE...\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!zpimage::read_file(argv[1], bytes)) return fail(std::string("cannot read ") + argv[1]);
    zpimage::Art art;
    std::string err;
    if (!zpimage::decode_file(bytes, zpimage::KIND_C8, art, err)) return fail(std::string(argv[1]) + ": " + err);
    int frame = 0;
    if (!parse_int(argv[2], 0, int(art.frames.size()) - 1, frame))
        return fail(std::string("frame ") + argv[2] + " is not one of 0 .. " + std::to_string(art.frames.size() - 1));
    for (int i = 5; i < argc; i++) {
        int size = 0;
        if (!parse_int(argv[i], 1, 1024, size)) return fail(std::string("bad size ") + argv[i]);
        zpicon::Rgba icon;
        if (!zpicon::make_icon(art.frames[size_t(frame)], size, icon, err)) return fail(err);
        std::filesystem::path dir = std::filesystem::path(argv[3]) / std::to_string(size);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
        std::string out = (dir / (std::string(argv[4]) + ".png")).string();
        if (!zpicon::write_rgba_png(out, icon)) return fail("cannot write " + out);
    }
    return 0;
}
