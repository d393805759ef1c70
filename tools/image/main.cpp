// zumpek-image: builds the game's pictures from text pixel maps, converts
// between them, image files, sprite-set files and PNG, draws contact sheets
// and previews a level as it looks when it starts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/actors.h"
#include "files/files.h"
#include "image_tool.h"
#include "play/play.h"
#include "state/world.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"

using namespace zpimage;

namespace {

// The usage on standard error with status 2 after a mistake; on standard
// output with status 0 when asked for with --help.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: zumpek-image build SRC.txt OUT.cim|OUT.c8\n"
                 "       zumpek-image to-png IN.cim|IN.c8 OUT.png [SCALE]\n"
                 "       zumpek-image to-txt IN.cim|IN.c8 OUT.txt\n"
                 "       zumpek-image from-png IN.png OUT.txt [cim|c8]\n"
                 "       zumpek-image sheet IN.c8 OUT.png [SCALE]\n"
                 "       zumpek-image info IN.cim|IN.c8\n"
                 "       zumpek-image preview-level DATA_DIR NUMBER OUT.png\n"
                 "A sprite set as PNG is a strip of its eight frames, 280x35.\n");
    return asked ? 0 : 2;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "zumpek-image: %s\n", what.c_str());
    return 1;
}

bool load_art(const std::string& path, Art& art, std::string& err) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) {
        err = "cannot read " + path;
        return false;
    }
    if (!decode_file(bytes, kind_of_path(path), art, err)) {
        err = path + ": " + err;
        return false;
    }
    return true;
}

bool load_text(const std::string& path, Art& art, std::string& err) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) {
        err = "cannot read " + path;
        return false;
    }
    if (!parse_text_map(std::string(bytes.begin(), bytes.end()), art, err)) {
        err = path + ": " + err;
        return false;
    }
    return true;
}

int scale_arg(int argc, char** argv, int i, int fallback) {
    if (argc <= i) return fallback;
    int s = std::atoi(argv[i]);
    return s >= 1 && s <= 16 ? s : fallback;
}

int cmd_build(const std::string& src, const std::string& out) {
    Art art;
    std::string err;
    if (!load_text(src, art, err)) return fail(err);
    if (art.kind != kind_of_path(out))
        return fail(src + " is " + (art.kind == KIND_C8 ? "a sprite set" : "an image") + ", but " + out +
                    (kind_of_path(out) == KIND_C8 ? " names a sprite set (.c8)" : " does not end in .c8"));
    std::vector<uint8_t> bytes;
    if (!encode_file(art, bytes, err)) return fail(src + ": " + err);
    if (!write_file(out, bytes.data(), bytes.size())) return fail("cannot write " + out);
    return 0;
}

int cmd_to_png(const std::string& in, const std::string& out, int scale) {
    Art art;
    std::string err;
    if (!load_art(in, art, err)) return fail(err);
    if (!write_png(out, join_frames(art), scale)) return fail("cannot write " + out);
    return 0;
}

int cmd_to_txt(const std::string& in, const std::string& out) {
    Art art;
    std::string err;
    if (!load_art(in, art, err)) return fail(err);
    std::string text = format_text_map(art, "from " + in);
    if (!write_file(out, text.data(), text.size())) return fail("cannot write " + out);
    return 0;
}

int cmd_from_png(const std::string& in, const std::string& out, const std::string& kind_name) {
    Picture pic;
    std::string err;
    if (!read_png(in, pic, err)) return fail(err);
    Kind kind = KIND_CIM;
    if (kind_name == "c8")
        kind = KIND_C8;
    else if (kind_name.empty() && pic.w == SPRITE_PX * SPRITE_FRAMES && pic.h == SPRITE_PX)
        kind = KIND_C8;
    else if (!kind_name.empty() && kind_name != "cim")
        return fail("kind must be cim or c8");
    Art art;
    if (!split_frames(pic, kind, art, err)) return fail(in + ": " + err);
    std::string text = format_text_map(art, "from " + in);
    if (!write_file(out, text.data(), text.size())) return fail("cannot write " + out);
    return 0;
}

int cmd_sheet(const std::string& in, const std::string& out, int scale) {
    Art art;
    std::string err;
    if (!load_art(in, art, err)) return fail(err);
    // The player's and the chasers' sets have two frames per direction; a
    // prey's set is one loop. Only the name tells them apart.
    const std::string base = in.substr(in.find_last_of('/') + 1);
    const bool directional = base.rfind("prey", 0) != 0;
    if (!write_png(out, contact_sheet(art, directional), scale)) return fail("cannot write " + out);
    return 0;
}

int cmd_info(const std::string& in) {
    std::vector<uint8_t> bytes;
    Art art;
    std::string err;
    if (!read_file(in, bytes)) return fail("cannot read " + in);
    if (!decode_file(bytes, kind_of_path(in), art, err)) return fail(in + ": " + err);
    const Picture& p = art.frames[0];
    std::printf("%s: %s, %zu x %dx%d, block %u bytes, file %zu bytes\n", in.c_str(),
                art.kind == KIND_C8 ? "sprite set" : "image", art.frames.size(), p.w, p.h,
                imagesize(0, 0, p.w - 1, p.h - 1), bytes.size());
    return 0;
}

// The screen at the start of a level's first life, drawn by the game's own
// routines: the board, the side panel with its fields, the stock strip and
// every actor at its start. Failures end the program through the game's
// loaders, with their own messages.
int cmd_preview(const std::string& dir, int number, const std::string& out) {
    if (chdir(dir.c_str()) != 0) return fail("cannot enter " + dir);
    gfx_reset();
    max_x = int16_t(getmaxx());
    max_y = int16_t(getmaxy());
    panel_image = load_image("tablero.cim");
    load_level(int16_t(number));
    load_sprite_set(player.images, player.sprite_file);
    for (int16_t i = 0; i < n_chasers; i++) load_sprite_set(chasers[i].images, chasers[i].sprite_file);
    for (int16_t i = 0; i < n_prey; i++) load_sprite_set(prey[i].images, prey[i].sprite_file);
    draw_board();
    putimage(max_x - 80, 0, panel_image, COPY_PUT);
    show_level_number(int16_t(number));
    show_score(0);
    show_top_score(0);
    show_lives(9);
    for (int16_t i = 0; i < bar_stock - bars_out; i++) draw_stock_bar(1, int16_t(bar_stock - i));
    place_actor(&player);
    place_chasers();
    place_prey();
    Picture shot{GFX_W, GFX_H, std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H)};
    if (!write_png(out, shot, 1)) return fail("cannot write " + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return usage(true);
    // The tool runs on the headless platform: no window, no sound, no wait.
    hl_reset();
    const std::string cmd = argv[1];
    if (cmd == "build" && argc == 4) return cmd_build(argv[2], argv[3]);
    if (cmd == "to-png" && (argc == 4 || argc == 5)) return cmd_to_png(argv[2], argv[3], scale_arg(argc, argv, 4, 1));
    if (cmd == "to-txt" && argc == 4) return cmd_to_txt(argv[2], argv[3]);
    if (cmd == "from-png" && (argc == 4 || argc == 5)) return cmd_from_png(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (cmd == "sheet" && (argc == 4 || argc == 5)) return cmd_sheet(argv[2], argv[3], scale_arg(argc, argv, 4, 3));
    if (cmd == "info" && argc == 3) return cmd_info(argv[2]);
    if (cmd == "preview-level" && argc == 5) {
        // The preview's path is relative to where the tool was started.
        std::string out = argv[4];
        if (!out.empty() && out[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) out = std::string(cwd) + "/" + out;
        }
        return cmd_preview(argv[2], std::atoi(argv[3]), out);
    }
    return usage();
}
