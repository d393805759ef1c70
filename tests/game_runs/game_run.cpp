/*
 * Runs the headless game as a child process on a fixture level with a key script, and turns what
 * it leaves behind into values that tests can compare. run_game prepares a scratch directory,
 * builds the level, spawns the game and parses one dump per tick. Screenshots stay on disk until
 * GameRun::shot decodes one into palette indices. The files live as long as the GameRun that owns
 * the directory, so a comparison of two runs needs both objects alive.
 */
#include "game_runs/game_run.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/graphics.h"
#include "support/harness.h"

extern char** environ;

namespace fs = std::filesystem;

// ------------------------------------------------------------------ JSON

namespace {

// A recursive descent parser over a borrowed string: `pos` moves forward only, and each step
// returns false as soon as something does not fit. It covers objects, arrays and whole numbers; a
// string is taken only as a member name, so one in a value's place fails with "expected a value".
struct JsonParser {
    const std::string& s;
    size_t pos = 0;
    std::string error;

    void skip() {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) pos++;
    }
    // Keeps the first error, which is the one nearest the cause, and returns false so that callers
    // can return its result directly.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at byte " + std::to_string(pos);
        return false;
    }
    bool expect(char c) {
        skip();
        if (pos >= s.size() || s[pos] != c) return fail(std::string("expected '") + c + "'");
        pos++;
        return true;
    }
    // Backslashes are not treated specially: the name ends at the very next quote.
    bool string(std::string* out) {
        if (!expect('"')) return false;
        size_t end = s.find('"', pos);
        if (end == std::string::npos) return fail("unterminated string");
        *out = s.substr(pos, end - pos);
        pos = end + 1;
        return true;
    }
    bool value(Json* out) {
        skip();
        if (pos >= s.size()) return fail("unexpected end");
        char c = s[pos];
        if (c == '{') {
            pos++;
            out->kind = Json::OBJECT;
            skip();
            if (pos < s.size() && s[pos] == '}') { pos++; return true; }
            for (;;) {
                std::string name;
                // The operands run left to right, so the name is complete before it is used as a
                // key. The value is parsed straight into the map's entry, which a repeated name
                // would reuse.
                if (!string(&name) || !expect(':') || !value(&out->members[name])) return false;
                skip();
                // After a comma the loop demands another name, so {"a":1,} fails at the closing
                // brace.
                if (pos < s.size() && s[pos] == ',') { pos++; continue; }
                return expect('}');
            }
        }
        if (c == '[') {
            pos++;
            out->kind = Json::ARRAY;
            skip();
            if (pos < s.size() && s[pos] == ']') { pos++; return true; }
            for (;;) {
                out->items.emplace_back();
                if (!value(&out->items.back())) return false;
                skip();
                if (pos < s.size() && s[pos] == ',') { pos++; continue; }
                return expect(']');
            }
        }
        size_t start = pos;
        if (c == '-') pos++;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) pos++;
        // Rejects both an empty run of digits and a minus sign standing alone.
        if (pos == start || (c == '-' && pos == start + 1)) return fail("expected a value");
        out->kind = Json::NUMBER;
        // Only digits were consumed, so for 1.5 the number is 1 and the point is left for the
        // caller, which then fails on it.
        out->number = std::strtol(s.substr(start, pos - start).c_str(), nullptr, 10);
        return true;
    }
};

// Walks a dotted path from the root, taking each part as a member name in an object or an index in
// an array: "a.2.col" is member col of the third item of a. Yields null when a step is missing or
// the end is not a number.
const Json* find(const Json& j, const std::string& path) {
    const Json* cur = &j;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (cur->kind == Json::OBJECT) {
            auto it = cur->members.find(part);
            if (it == cur->members.end()) return nullptr;
            cur = &it->second;
        } else if (cur->kind == Json::ARRAY) {
            // std::stoul throws on text without a number, so the part must start with a digit
            // before it is converted.
            if (part.empty() || !std::isdigit(static_cast<unsigned char>(part[0]))) return nullptr;
            size_t i = std::stoul(part);
            if (i >= cur->items.size()) return nullptr;
            cur = &cur->items[i];
        } else {
            return nullptr;
        }
    }
    return cur->kind == Json::NUMBER ? cur : nullptr;
}

}  // namespace

// The whole text must be one value, with nothing but white space after it. On failure `out` may
// hold the part parsed so far.
bool parse_json(const std::string& text, Json* out, std::string* error) {
    JsonParser p{text, 0, {}};
    *out = Json();
    bool ok = p.value(out);
    if (ok) {
        p.skip();
        if (p.pos != text.size()) ok = p.fail("text after the value");
    }
    if (!ok && error) *error = p.error;
    return ok;
}

// A missing path reads as -9999, the same as a stored -9999; has() tells the two apart.
long Json::at(const std::string& path) const {
    const Json* j = find(*this, path);
    return j ? j->number : -9999;
}

bool Json::has(const std::string& path) const { return find(*this, path) != nullptr; }

// Steps along columns plus steps along rows: (3, 3) and (5, 9) are 2 + 6 = 8 apart.
long distance(const Json& dump, const std::string& a, const std::string& b) {
    return std::labs(dump.at(a + ".col") - dump.at(b + ".col")) +
           std::labs(dump.at(a + ".row") - dump.at(b + ".row"));
}

// ------------------------------------------------------------------- PNG

bool read_shot(const std::string& path, Shot* out, std::string* error) {
    // The palette is fetched on the first call and kept for the rest of the process, so later
    // calls leave the graphics state alone.
    static uint32_t palette[16];
    static bool have_palette = false;
    if (!have_palette) {
        fresh_graphics();
        gfx_palette(palette);
        have_palette = true;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on the format, so the format is set first; RGB gives three bytes per
    // pixel with no row padding, which the indexing below relies on.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
    out->w = static_cast<int>(img.width);
    out->h = static_cast<int>(img.height);
    png_image_free(&img);
    if (!ok) {
        if (error) *error = "cannot decode " + path;
        return false;
    }
    // A pixel whose colour is not in the palette stays -1 and so equals no colour index.
    out->colour.assign(static_cast<size_t>(out->w) * out->h, -1);
    for (size_t i = 0; i < out->colour.size(); i++) {
        uint32_t c = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
        for (int k = 0; k < 16; k++)
            if ((palette[k] & 0xFFFFFF) == c) {
                out->colour[i] = static_cast<int8_t>(k);
                break;
            }
    }
    return true;
}

// Draws the text at the origin of a fresh screen and reads it back, so the pairs are offsets from
// the text's top left corner, row by row.
std::vector<std::pair<int, int>> text_pixels(const char* text) {
    fresh_graphics();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(WHITE);
    outtextxy(0, 0, text);
    std::vector<std::pair<int, int>> px;
    for (int y = 0; y < textheight(text); y++)
        for (int x = 0; x < textwidth(text); x++)
            if (getpixel(x, y) == WHITE) px.emplace_back(x, y);
    return px;
}

// ------------------------------------------------------------------- runs

std::string file_bytes(const std::string& path) {
    // A file that cannot be opened gives an empty string, which callers use as the sign that it is
    // missing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Runs a program with its output going to `log`; returns its exit status,
// or -1 when it could not be started or ended by a signal.
int spawn(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    // The pointers borrow from `args`, which outlives the call; the list must end in a null
    // pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must come after descriptor 1 is opened on the log, since it makes standard error a copy of
    // it.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// The directory name is empty if run_game never got as far as making one. The error_code form
// keeps a failed removal from throwing out of the destructor.
GameRun::~GameRun() {
    if (!dir.empty()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

std::string GameRun::shot_path(int32_t tick) const { return dir + "/shot" + std::to_string(tick) + ".png"; }
std::string GameRun::dump_path(int32_t tick) const { return dir + "/dump" + std::to_string(tick) + ".json"; }

Shot GameRun::shot(int32_t tick) const {
    Shot s;
    // A failed decode can leave a size without pixels, so the shot is reset and callers can test
    // its width.
    if (!read_shot(shot_path(tick), &s, nullptr)) s = Shot();
    return s;
}

// `error` must not be null here. The directory is recorded in `run` before anything else can fail,
// so its destructor cleans up after a failed run too.
bool run_game(const RunPlan& plan, GameRun* run, std::string* error) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zp_game_run_XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "cannot make a scratch directory";
        return false;
    }
    run->dir = tmpl;
    const std::string data = run->dir + "/data";
    std::error_code ec;
    // Each run gets its own copy of the data, so the level and score file written below never
    // reach the build tree or another run.
    fs::copy(std::string(ZP_BINARY_DIR) + "/data", data, fs::copy_options::recursive, ec);
    if (ec) {
        *error = "cannot copy the data directory: " + ec.message();
        return false;
    }
    // The game writes its score file beside the data; start without one so
    // that every run starts from the default table.
    fs::remove(data + "/score.scr", ec);

    const std::string fixture = std::string(ZP_SOURCE_DIR) + "/tests/fixtures/" + plan.fixture;
    if (spawn({ZP_LEVEL_EXE, "build", fixture, data + "/nivel1.bin"}, run->dir + "/level.log") != 0) {
        *error = "zumpek-level cannot build " + fixture + ": " + file_bytes(run->dir + "/level.log");
        return false;
    }
    {
        // The enclosing block closes the stream, so the keys are on disk before the game starts.
        std::ofstream keys(run->dir + "/keys.txt");
        keys << plan.keys;
    }
    std::vector<std::string> args = {ZP_HEADLESS_EXE, "--dir", data, "--keys", run->dir + "/keys.txt",
                                     "--sound-log", run->dir + "/sound.txt",
                                     "--max-ticks", std::to_string(plan.max_ticks)};
    // Both ends are included: ticks 44 to 106 ask for 63 dumps and 63 screenshots.
    for (int32_t t = plan.first_tick; t <= plan.last_tick; t++) {
        args.push_back("--dump");
        args.push_back(std::to_string(t) + ":" + run->dump_path(t));
        args.push_back("--shot");
        args.push_back(std::to_string(t) + ":" + run->shot_path(t));
    }
    // The exit status is only recorded; judging it is left to the test.
    run->status = spawn(args, run->dir + "/run.log");
    run->output = file_bytes(run->dir + "/run.log");
    run->sound_log = file_bytes(run->dir + "/sound.txt");
    for (int32_t t = plan.first_tick; t <= plan.last_tick; t++) {
        std::string text = file_bytes(run->dump_path(t));
        std::string why;
        // A missing dump fails the run here, while a missing screenshot shows up only when it is
        // read.
        if (text.empty() || !parse_json(text, &run->dumps[t], &why)) {
            *error = "no readable dump at tick " + std::to_string(t) + " (" + why + "); the run said: " + run->output;
            return false;
        }
    }
    return true;
}

std::vector<Tone> parse_sound_log(const std::string& text) {
    std::vector<Tone> tones;
    std::istringstream in(text);
    double ms = 0;
    unsigned hz = 0;
    while (in >> ms >> hz) tones.push_back({ms, hz});
    return tones;
}

// The rows strictly between the "map" and "end" lines; testing for "map" last keeps that line
// itself out of the result.
std::vector<std::string> fixture_map(const std::string& fixture) {
    std::istringstream in(file_bytes(std::string(ZP_SOURCE_DIR) + "/tests/fixtures/" + fixture));
    std::vector<std::string> rows;
    std::string line;
    bool in_map = false;
    while (std::getline(in, line)) {
        if (in_map && line == "end") break;
        if (in_map) rows.push_back(line);
        if (line == "map") in_map = true;
    }
    return rows;
}

void expect_same_run(const GameRun& first, const RunPlan& plan) {
    GameRun again;
    std::string error;
    ASSERT_TRUE(run_game(plan, &again, &error)) << error;
    EXPECT_EQ(again.status, first.status);
    EXPECT_EQ(again.output, first.output);
    // Two empty logs would compare equal, so the first must hold something.
    ASSERT_FALSE(first.sound_log.empty());
    EXPECT_TRUE(again.sound_log == first.sound_log) << "the sound logs differ";
    int differing_dumps = 0, differing_shots = 0;
    for (int32_t t = plan.first_tick; t <= plan.last_tick; t++) {
        if (file_bytes(again.dump_path(t)) != file_bytes(first.dump_path(t)))
            ADD_FAILURE() << "dump at tick " << t << " differs (" << ++differing_dumps << ")";
        std::string a = file_bytes(again.shot_path(t)), b = file_bytes(first.shot_path(t));
        // run_game has already proved that the new dumps are not empty, but not the screenshots,
        // hence the extra check.
        if (a.empty() || a != b) ADD_FAILURE() << "screenshot at tick " << t << " differs (" << ++differing_shots << ")";
        // Stops at the sixth difference, to keep the report short.
        if (differing_dumps + differing_shots > 5) break;
    }
}
