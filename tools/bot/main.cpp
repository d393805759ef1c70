// zumpek-bot: plays the real game (game_main on the headless backend) in a
// scratch copy of the data directory: through the menu into a new game, over
// the levels until the lives run out, through the game-over picture and the
// name entry, and into the next game, for as many frames as asked. After
// every frame it checks the world state (check_world); the first broken rule
// ends the run with the frame, the rule and the state.
//
// Usage: zumpek-bot [--frames N] [--seed S] [--data DIR] [--quiet]
//                   [--keep-going] [--strict] [--inject FAULT@FRAME]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bot.h"
#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/pc_core.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/replay_source.h"
#include "shell/shell.h"
#include "state/observer.h"
#include "state/state.h"

namespace fs = std::filesystem;

namespace {

enum { KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32 };

struct Options {
    long frames = 100000;
    unsigned long seed = 1;
    std::string data = ZP_DEFAULT_DATA_DIR;
    bool quiet = false;
    bool keep_going = false; // report broken rules and play on
    bool strict = false;     // accepted for older scripts: nothing is excused
    std::string inject;      // fault name
    long inject_frame = -1;
};

Options opts;
std::mt19937 rng;
std::string scratch;

bool finishing = false;

// ---- Figures ----
struct LevelStats { long plays = 0, won = 0, frames = 0, lives_lost = 0, frames_won = 0, lives_at_start = 0; };
LevelStats per_file[6];
long frames = 0;
long games = 0, levels_won = 0, deaths = 0, names_entered = 0;
long random_keys = 0, drops_asked = 0;
long bars_dropped = 0, chasers_held = 0, prey_held = 0, prey_captured = 0;
int16_t bars_out_before = 0;
int16_t prey_state_before[MAX_MONSTERS];

struct Play {
    bool active = false;
    int level = 0, file = 0;
    long frames = 0;
    int lives_lost = 0;
    int lives_at_start = 0;
};
Play current;

void remove_scratch() {
    if (scratch.empty()) return;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    scratch.clear();
}

void print_summary() {
    std::printf("zumpek-bot: %ld frames, %ld games, %ld levels won, %ld deaths, %ld names entered, "
                "%ld random keys\n",
                frames, games, levels_won, deaths, names_entered, random_keys);
    std::printf("zumpek-bot: %ld drops asked, %ld bars dropped, %ld chasers held, %ld prey held, "
                "%ld prey captured\n",
                drops_asked, bars_dropped, chasers_held, prey_held, prey_captured);
    // Per level file, over the plays that ended (won, or the game lost in it).
    std::printf("level file  plays  won  win%%  lives at start  lives lost/play  frames/play  frames/win\n");
    for (int f = 1; f <= 5; f++) {
        const LevelStats& s = per_file[f];
        if (s.plays == 0) {
            std::printf("nivel%d.bin      0    -     -               -                -            -           -\n", f);
            continue;
        }
        double plays = static_cast<double>(s.plays);
        std::printf("nivel%d.bin  %5ld %4ld %5.1f %15.2f %16.2f %12.0f %11s\n", f, s.plays, s.won,
                    100.0 * static_cast<double>(s.won) / plays, static_cast<double>(s.lives_at_start) / plays,
                    static_cast<double>(s.lives_lost) / plays, static_cast<double>(s.frames) / plays,
                    s.won ? std::to_string(s.frames_won / s.won).c_str() : "-");
    }
    std::fflush(stdout);
}

std::map<std::string, long> violation_kinds;   // kind of broken rule -> frames in which it was seen
long violation_frames = 0;

[[noreturn]] void finish_run(int status) {
    finishing = true;
    if (current.active && !opts.quiet)
        std::printf("level %d nivel%d.bin: unfinished at the end of the run, %ld frames, %d lives lost\n",
                    current.level, current.file, current.frames, current.lives_lost);
    print_summary();
    if (violation_frames) {
        std::printf("zumpek-bot: rules broken in %ld frames:\n", violation_frames);
        for (const auto& [k, n] : violation_kinds) std::printf("  %ld x %s\n", n, k.c_str());
        if (status == 0) status = 1;
    }
    replay_program_exit(status);   // a recorded run is written now
    remove_scratch();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

// A broken rule's kind: its text with every number written as N.
std::string kind_of(const std::string& what) {
    std::string k;
    for (size_t i = 0; i < what.size(); i++) {
        bool digit = what[i] >= '0' && what[i] <= '9';
        if (!digit) k += what[i];
        else if (i == 0 || what[i - 1] < '0' || what[i - 1] > '9') k += 'N';
    }
    return k;
}

void violation(const std::vector<std::string>& what) {
    std::fflush(stdout);
    violation_frames++;
    bool show = !opts.keep_going;
    for (const std::string& w : what) show = show || violation_kinds[kind_of(w)] < 3;
    for (const std::string& w : what) violation_kinds[kind_of(w)]++;
    if (show) {
        std::fprintf(stdout, "zumpek-bot: VIOLATION after frame %ld:\n", frames);
        for (const std::string& w : what) std::fprintf(stdout, "  %s\n", w.c_str());
        std::fputs(describe_world().c_str(), stdout);
    }
    if (!opts.keep_going) finish_run(1);
}

// The game ended the process itself: a fatal error of its own, or the
// headless backend stopped it (a key wait the bot did not answer).
void game_exit_hook(int status) {
    if (finishing) std::exit(status);
    std::fflush(stdout);
    std::printf("zumpek-bot: the game ended by itself with status %d after frame %ld\n", status, frames);
    std::fputs(describe_world().c_str(), stdout);
    finish_run(1);
}

void check_now() {
    std::vector<std::string> what;
    int broken = check_world(&what);
    if (broken) violation(what);
    note_positions();
}

int32_t tick_now() { return pc_ticks_at(be_now_us()); }

void push_key(int ascii, int scan) { kb_push(ascii, scan); }
void push_dir(int16_t dir) { push_key(0, dir); }

// ---- One level played ----
void begin_play() {
    current = Play{};
    current.active = true;
    current.level = level_number;
    current.file = file_number;
    current.lives_at_start = lives;
    brain_reset_level();
}

void end_play(bool won) {
    if (!current.active) return;
    LevelStats& s = per_file[current.file];
    s.plays++;
    s.frames += current.frames;
    s.lives_lost += current.lives_lost;
    s.lives_at_start += current.lives_at_start;
    if (won) {
        s.won++;
        s.frames_won += current.frames;
        levels_won++;
    }
    if (!opts.quiet)
        std::printf("level %d nivel%d.bin: %s, %ld frames, %d lives lost\n", current.level, current.file,
                    won ? "won" : "lost", current.frames, current.lives_lost);
    current.active = false;
}

void count_frame() {
    frames++;
    current.frames++;
}

// What this frame did with bars and monsters, for the figures.
void count_events() {
    if (!maze) return;
    if (bars_out > bars_out_before) bars_dropped += bars_out - bars_out_before;
    bars_out_before = bars_out;
    for (int i = 0; i < n_chasers; i++)
        if (chasers[i].trap_count == 1) chasers_held++;
    for (int i = 0; i < n_prey; i++) {
        if (prey[i].trap_count == 1) prey_held++;
        if (prey[i].trap_state == TRAP_GONE && prey_state_before[i] != TRAP_GONE) prey_captured++;
        prey_state_before[i] = prey[i].trap_state;
    }
}

// A frame of play has ended (its work is done, the clock has moved on):
// check, then choose the keys for the next frame.
void frame_ended() {
    count_frame();
    if (!opts.inject.empty() && frames == opts.inject_frame && !inject_fault(opts.inject)) {
        std::printf("zumpek-bot: cannot inject the fault \"%s\" now\n", opts.inject.c_str());
        finish_run(2);
    }
    check_now();
    count_events();
    if (frames >= opts.frames) finish_run(0);

    BotMove m = brain_decide(frames);
    // A wrong turn now and then, so that each seed plays its own games.
    if (rng() % 150 == 0) {
        static const int16_t dirs[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
        m.dir = dirs[rng() % 4];
    }
    if (m.drop) {
        push_key(KEY_SPACE, 0x39);
        drops_asked++;
    }
    if (m.dir) push_dir(m.dir);
    // Now and then one of the other keys of play, after the arrow so that it
    // is the key that acts: sound, retrace, pause, Esc (answered No).
    if (!m.drop && rng() % 700 == 0) {
        static const int keys[4][2] = {{'s', 0x1F}, {'R', 0x13}, {'w', 0x11}, {KEY_ESC, 0x01}};
        const int* k = keys[rng() % 4];
        push_key(k[0], k[1]);
        random_keys++;
    }
}

// ---- What the game reports (state/observer.h) ----

// A life has begun: a new level's figures start with its first life.
void life_started() {
    if (!current.active || current.level != level_number) begin_play();
    bars_out_before = bars_out;
    for (int i = 0; i < MAX_MONSTERS; i++) prey_state_before[i] = prey[i].trap_state;
}

void life_ended(int32_t result) {
    if (result == PLAY_DIED || result == PLAY_ABANDONED) {
        // The life ended inside a frame: that frame counts, and the state it
        // left is checked as any other.
        count_frame();
        check_now();
    }
    if (result == PLAY_DIED) {
        deaths++;
        current.lives_lost++;
    } else if (result == PLAY_WON) {
        end_play(true);
    }
    if (frames >= opts.frames) finish_run(0);
}

// A screen waits for keys: the keys it wants come now.
void screen_shown(int32_t screen) {
    switch (screen) {
    case SCREEN_MAIN_MENU:
        push_key(KEY_ENTER, 0x1C);   // "New Game" is highlighted
        break;
    case SCREEN_QUESTION:
        if (rng() % 2) {
            push_key('n', 0x31);
        } else {   // over to No and Enter
            push_dir(DIR_RIGHT);
            push_key(KEY_ENTER, 0x1C);
        }
        break;
    case SCREEN_NAME_ENTRY: {
        std::string name = "Bot " + std::to_string(games);
        for (char c : name) push_key(static_cast<unsigned char>(c), 0);
        push_key(KEY_ENTER, 0x1C);
        names_entered++;
        break;
    }
    case SCREEN_PAUSE:   // any key goes on: one comes a few ticks later
        hl_script_add(tick_now() + 1 + static_cast<int32_t>(rng() % 20), 'x', 0x2D);
        break;
    default:             // the game-over picture, the table, a notice
        push_key(KEY_SPACE, 0x39);
        break;
    }
}

void on_game_event(int16_t event, int32_t value) {
    switch (event) {
    case GAME_EVENT_GAME_START:
        games++;
        current.active = false;
        break;
    case GAME_EVENT_GAME_END:
        end_play(false);
        break;
    case GAME_EVENT_LIFE_START:
        life_started();
        break;
    case GAME_EVENT_FRAME_END:
        frame_ended();
        break;
    case GAME_EVENT_LIFE_END:
        life_ended(value);
        break;
    case GAME_EVENT_SCREEN:
        screen_shown(value);
        break;
    default:
        break;
    }
}

}  // namespace

namespace {

const char* usage_text =
    "usage: zumpek-bot [--frames N] [--seed S] [--data DIR] [--quiet] [--keep-going]\n"
    "                  [--strict] [--inject FAULT@FRAME]\n"
    "Plays the game on the headless backend for N frames (default 100000) in a\n"
    "scratch copy of DIR (default: the build's data directory), checks the world\n"
    "state after every frame and reports the levels played. --seed seeds the\n"
    "bot's own random keys and turns (the game's own random numbers stay unseeded).\n"
    "--quiet leaves out the line per level played. --inject breaks a rule of the\n"
    "world state after the given frame (bars, dots, bonus, stray-mark, lost-mark,\n"
    "overlap, lives), to show that the checks see it. --keep-going reports every\n"
    "broken rule and plays on. --strict is accepted and changes nothing: no\n"
    "broken rule is ever excused.\n"
    "Exit status: 0 when every frame kept the rules, 1 on a broken rule or when\n"
    "the game ended by itself, 2 for bad options or data.\n";

bool parse_number(const std::string& s, long* out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

int parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        std::string value;
        auto need = [&](const char* name) {
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                return true;
            }
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zumpek-bot: %s needs a value\n", name);
                return false;
            }
            value = argv[++i];
            return true;
        };
        std::string name = a.substr(0, a.find('='));
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(0);
        } else if (a == "--quiet") {
            opts.quiet = true;
        } else if (a == "--keep-going") {
            opts.keep_going = true;
        } else if (a == "--strict") {
            opts.strict = true;
        } else if (name == "--frames") {
            if (!need("--frames")) return 0;
            if (!parse_number(value, &n) || n < 1) {
                std::fprintf(stderr, "zumpek-bot: --frames wants a positive number, not \"%s\"\n", value.c_str());
                return 0;
            }
            opts.frames = n;
        } else if (name == "--seed") {
            if (!need("--seed")) return 0;
            if (!parse_number(value, &n)) {
                std::fprintf(stderr, "zumpek-bot: --seed wants a number, not \"%s\"\n", value.c_str());
                return 0;
            }
            opts.seed = static_cast<unsigned long>(n);
        } else if (name == "--data") {
            if (!need("--data")) return 0;
            opts.data = value;
        } else if (name == "--inject") {
            if (!need("--inject")) return 0;
            size_t at = value.find('@');
            if (at == std::string::npos || !parse_number(value.substr(at + 1), &n) || n < 1) {
                std::fprintf(stderr, "zumpek-bot: --inject wants FAULT@FRAME, not \"%s\"\n", value.c_str());
                return 0;
            }
            opts.inject = value.substr(0, at);
            opts.inject_frame = n;
        } else {
            std::fprintf(stderr, "zumpek-bot: unknown option \"%s\"\n%s", a.c_str(), usage_text);
            return 0;
        }
    }
    return 1;
}

// A fresh directory holding a copy of every file of the data directory; the
// game writes its score file there.
bool make_scratch(std::string* error) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(opts.data) / "nivel1.bin", ec)) {
        *error = "no nivel1.bin in the data directory " + opts.data;
        return false;
    }
    char tmpl[] = "/tmp/zumpek-bot-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = std::string("cannot make a scratch directory: ") + std::strerror(errno);
        return false;
    }
    scratch = tmpl;
    for (const auto& e : fs::directory_iterator(opts.data, ec)) {
        if (!e.is_regular_file(ec)) continue;
        fs::copy_file(e.path(), fs::path(scratch) / e.path().filename(), ec);
        if (ec) {
            *error = "cannot copy " + e.path().string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse_options(argc, argv)) return 2;
    rng.seed(static_cast<std::mt19937::result_type>(opts.seed));
    std::string error;
    if (!make_scratch(&error)) {
        std::fprintf(stderr, "zumpek-bot: %s\n", error.c_str());
        remove_scratch();
        return 2;
    }
    if (chdir(scratch.c_str()) != 0) {
        std::fprintf(stderr, "zumpek-bot: cannot enter %s\n", scratch.c_str());
        remove_scratch();
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    hl_reset();
    world_reset();
    game_observe(on_game_event);
    // ZUMPEK_BOT_RECORD=FILE (an absolute path): the bot's game as a replay.
    game_replay_register();
    if (const char* path = std::getenv("ZUMPEK_BOT_RECORD")) replay_record_to(path);
    pc_set_exit_hook(game_exit_hook);
    game_main();
    // The game only returns through its exit box, which the bot never asks for.
    std::printf("zumpek-bot: the game left its main loop after frame %ld\n", frames);
    finish_run(1);
}
