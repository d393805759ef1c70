// zumpek-level: the level compiler.
//   zumpek-level build SRC.txt OUT.bin    text source -> level file
//   zumpek-level dump FILE.bin            level file -> canonical source on stdout
//   zumpek-level check FILE.bin [DIR]     proves the level can be played
//   zumpek-level rate FILE.bin [DIR] [--games N]   how often the soak bot wins it
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "level_check.h"
#include "level_format.h"
#include "level_rate.h"
#include "platform/headless/headless.h"

namespace {

// The usage on standard error with status 2 after a mistake; on standard
// output with status 0 when asked for with --help.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: zumpek-level build SRC.txt OUT.bin\n"
                 "       zumpek-level dump FILE.bin\n"
                 "       zumpek-level check FILE.bin [DATA_DIR]\n"
                 "       zumpek-level rate FILE.bin [DATA_DIR] [--games N]\n");
    return asked ? 0 : 2;
}

// Reads the whole file in binary mode, so the bytes arrive unchanged. An empty file still gives
// true with an empty `out`, which leaves it to the caller's parser to judge; `out` is untouched
// when the file cannot be opened.
bool read_all(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Returns 1 so that a command can report and leave in one statement; usage mistakes give 2
// instead, which lets a script tell the two apart.
int fail(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "zumpek-level: %s: %s\n", path.c_str(), what.c_str());
    return 1;
}

// The source is parsed and encoded in memory before OUT is opened: opening truncates it, so a
// source with an error leaves an earlier level file as it was.
int build(const std::string& src, const std::string& out) {
    std::string text, error;
    if (!read_all(src, text)) return fail(src, "cannot be read");
    LevelData level;
    if (!parse_level_source(text, level, error)) return fail(src, error);
    std::string bytes = write_level_bin(level);
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    if (!f) return fail(out, "cannot be written");
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards: this one
    // test catches a failed write as well as a failed flush.
    f.close();
    if (!f) return fail(out, "cannot be written");
    return 0;
}

// The text is complete before any of it is printed, so a level that cannot be decoded or expressed
// as source leaves standard output empty.
int dump(const std::string& path) {
    std::string bytes, error, text;
    if (!read_all(path, bytes)) return fail(path, "cannot be read");
    LevelData level;
    if (!read_level_bin(bytes, level, error)) return fail(path, error);
    if (!write_level_source(level, text, error)) return fail(path, error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A note, not a failure: it goes to standard error so that redirected output holds only the
    // source, and the status stays 0.
    if (level.trailing)
        std::fprintf(stderr, "zumpek-level: %s: %zu bytes after the grid are ignored\n", path.c_str(), level.trailing);
    return 0;
}

// The difficulty meter's figures, on one line.
int rate(int argc, char** argv) {
    std::string path, data_dir;
    long games = LEVEL_RATE_DEFAULT_GAMES;
    int plain = 0;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        // As the last argument, --games has no value to take; it then falls through to the dash
        // test below and gives the usage.
        if (a == "--games" && i + 1 < argc) {
            std::string v = argv[++i];
            char* end = nullptr;
            games = std::strtol(v.c_str(), &end, 10);
            // `*end` refuses trailing characters, as in "20x". A number too big for long comes
            // back clamped to its limit, so the range test refuses it too.
            if (v.empty() || *end || games < 1 || games > LEVEL_RATE_MAX_GAMES) {
                std::fprintf(stderr, "zumpek-level: --games wants 1 .. %d, not \"%s\"\n", LEVEL_RATE_MAX_GAMES,
                             v.c_str());
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (plain == 0) {
            path = a;
            plain++;
        } else if (plain == 1) {
            data_dir = a;
            plain++;
        } else {
            return usage();
        }
    }
    if (plain == 0) return usage();
    std::string bytes;
    if (!read_all(path, bytes)) return fail(path, "cannot be read");
    // Without a directory the level's own is used: "a/b.bin" gives "a", "b.bin" gives ".".
    // "/b.bin" needs its own case, since the text before its slash is empty and level_rate takes
    // an empty directory as ".".
    if (data_dir.empty()) {
        size_t slash = path.rfind('/');
        data_dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }
    LevelRating r;
    char error[512];
    // The range test above makes the cast to int lossless. `error` needs no initial value, because
    // level_rate empties it before anything else.
    int status = level_rate(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data_dir.c_str(),
                            static_cast<int>(games), &r, nullptr, nullptr, error, sizeof error);
    if (status != LEVEL_RATE_OK) return fail(path, error);
    std::printf("%s: %d games, %d won: %.1f %% (95 %% interval %.1f .. %.1f %%), %.2f lives lost per play, ",
                path.c_str(), r.games, r.won, 100 * r.share_won, 100 * r.share_low, 100 * r.share_high,
                r.lives_lost_per_play);
    // A median of -1 means that no game was won.
    if (r.median_frames_won >= 0)
        std::printf("median %ld frames to win", r.median_frames_won);
    else
        std::printf("none won");
    if (r.stalled) std::printf(", %d stopped with no dot eaten for %d frames", r.stalled, LEVEL_RATE_STALL_FRAMES);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first, as the lines below read argv[1].
    if (argc < 2) return usage();
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return usage(true);
    hl_reset();   // the game's loader runs on the headless platform
    std::string cmd = argv[1];
    if (cmd == "build" && argc == 4) return build(argv[2], argv[3]);
    if (cmd == "dump" && argc == 3) return dump(argv[2]);
    if (cmd == "check" && (argc == 3 || argc == 4)) return check_level(argv[2], argc == 4 ? argv[3] : "");
    // Takes any argument count, because rate sorts out its own options; the other commands with a
    // wrong count drop to the usage below.
    if (cmd == "rate") return rate(argc, argv);
    return usage();
}
