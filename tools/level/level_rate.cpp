// The difficulty meter: the game's own level loop (setup, lives, rebuild
// after a death) on the headless backend, steered by the soak bot's brain.
#include "level_rate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../bot/bot.h"
#include "files/files.h"
#include "level_format.h"
#include "play/play.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/options.h"
#include "scores/scores.h"
#include "state/observer.h"
#include "state/state.h"
#include "state/world.h"
#include "ui/ui.h"

namespace {

enum { KEY_ESC = 27, SCAN_ESC = 0x01, KEY_SPACE = 32, SCAN_SPACE = 0x39, SCAN_Y = 0x15, SCAN_N = 0x31 };
// Game k starts the game's random numbers (k mod RAND_STARTS) * 97 draws in:
// the game cannot seed them, and a bounded offset keeps every game's start
// cheap however many games are asked for.
enum { WRONG_TURN_ODDS = 150, RAND_DRAWS_PER_GAME = 97, RAND_STARTS = 1024, ESC_AGAIN_FRAMES = 10 };

// The game that is being played, as the observer sees it.
struct RateGame {
    std::mt19937 rng;
    long frames = 0;
    long progress_frame = 0;   // frame at which a dot was last eaten
    int16_t dots = 0;
    long esc_frame = -1;       // frame at which Esc was last pressed to stop the game
    bool stopping = false;     // stalled or too long: Esc and Yes end it
};
RateGame game;

struct RateExit { int status; };
void rate_exit_hook(int status) { throw RateExit{status}; }

// What the game printed (a loader's error line), for the error message.
std::string printed;
void keep_output(const char* bytes, size_t n) { printed.append(bytes, n); }

void push_key(int ascii, int scan) { kb_push(ascii, scan); }

void on_frame_end() {
    game.frames++;
    if (dots_eaten != game.dots) {
        game.dots = dots_eaten;
        game.progress_frame = game.frames;
    }
    if (!game.stopping && (game.frames - game.progress_frame >= LEVEL_RATE_STALL_FRAMES ||
                           game.frames >= LEVEL_RATE_GAME_FRAMES))
        game.stopping = true;
    if (game.stopping) {
        // A death's rebuild drops waiting keys: press Esc again now and then.
        if (game.esc_frame < 0 || game.frames - game.esc_frame >= ESC_AGAIN_FRAMES) {
            push_key(KEY_ESC, SCAN_ESC);
            game.esc_frame = game.frames;
        }
        return;
    }
    BotMove m = brain_decide(game.frames);
    // A wrong turn now and then, as the soak bot makes them, so that each
    // seed plays its own games.
    if (game.rng() % WRONG_TURN_ODDS == 0) {
        static const int16_t dirs[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
        m.dir = dirs[game.rng() % 4];
    }
    if (m.drop) push_key(KEY_SPACE, SCAN_SPACE);
    if (m.dir) push_key(0, m.dir);
}

void on_game_event(int16_t event, int32_t value) {
    if (event == GAME_EVENT_FRAME_END) {
        on_frame_end();
    } else if (event == GAME_EVENT_SCREEN) {
        if (value == SCREEN_QUESTION) {
            if (game.stopping)
                push_key('y', SCAN_Y);
            else
                push_key('n', SCAN_N);
        } else {
            push_key(KEY_SPACE, SCAN_SPACE);
        }
    }
}

void set_error(char* error, size_t error_len, const std::string& text) {
    if (!error || error_len == 0) return;
    size_t n = std::min(text.size(), error_len - 1);
    std::memcpy(error, text.data(), n);
    error[n] = 0;
}

// A regular file of that name in `dir`, found as the game finds it (as
// given, else without regard to case).
bool data_file_present(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string full = dir + "/" + name;
    if (stat(full.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        std::string other = dir + "/" + e->d_name;
        if (stat(other.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found = true;
    }
    closedir(d);
    return found;
}

// A private directory holding only the level, under the name the game
// loads it by; removed by the destructor.
struct Scratch {
    std::string dir, file;
    bool make(const std::string& name, const uint8_t* bytes, size_t len) {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zumpek-rate-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) return false;
        dir = buf.data();
        file = dir + "/" + name;
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(bytes, 1, len, f) == len;
        ok = std::fclose(f) == 0 && ok;
        return ok;
    }
    ~Scratch() {
        if (!file.empty()) std::remove(file.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

// The platform's file options, the exit hook and the observer, as the
// rating needs them, and put back afterwards.
struct GameSetting {
    PcOptions saved = pc_options;
    GameSetting(const char* data_dir, const char* user_dir) {
        pc_options.data_dir = data_dir;
        pc_options.user_dir = user_dir;
        pc_set_exit_hook(rate_exit_hook);
        printed.clear();
        pc_capture_output(keep_output);
        game_observe(on_game_event);
    }
    ~GameSetting() {
        game_observe(nullptr);
        pc_capture_output(nullptr);
        pc_set_exit_hook(nullptr);
        world_reset();
        hl_reset();
        pc_options = saved;
    }
};

// One game: nine lives on level file `number`, as the game's level loop
// plays them. Returns 1 when the level was won.
int play_one(int16_t number, int k, long* frames, int* lives_lost, bool* stalled) {
    hl_reset();
    gfx_open_vga();
    sound_on = 0;   // neither changes play, both only cost time here
    vsync_on = 0;
    for (int i = 0; i < k % RAND_STARTS * RAND_DRAWS_PER_GAME; i++) dos_rand();
    game = RateGame{};
    game.rng.seed(static_cast<std::mt19937::result_type>(k + 1));

    panel_image = load_image("tablero.cim");
    score = 0;
    lives = LEVEL_RATE_LIVES;
    file_number = number;
    level_number = number;
    setup_level(number, number);
    game.dots = dots_eaten;
    int won = 0, lost = 0;
    for (;;) {
        trap_bonus = 0;
        show_lives(lives);
        brain_reset_level();
        int16_t r = play_level();
        if (r == PLAY_DIED) {
            lost++;
            lives--;
            if (lives == 0) break;
            restart_level();
            erase_popups();
            continue;
        }
        if (r == PLAY_WON) won = 1;
        break;
    }
    world_free_level();
    dos_free(panel_image);
    panel_image = nullptr;
    *frames = game.frames;
    *lives_lost = won ? lost : LEVEL_RATE_LIVES;
    *stalled = game.stopping;
    return won;
}

void sum_up(LevelRating* out, std::vector<long>& won_frames) {
    out->median_frames_won = -1;
    if (!won_frames.empty()) {
        std::sort(won_frames.begin(), won_frames.end());
        out->median_frames_won = won_frames[(won_frames.size() - 1) / 2];
    }
    out->share_won = out->share_low = out->share_high = out->lives_lost_per_play = 0;
    if (out->games == 0) return;
    const double n = out->games, p = out->won / n, z = 1.96;
    const double denom = 1 + z * z / n;
    const double centre = (p + z * z / (2 * n)) / denom;
    const double half = z / denom * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    out->share_won = p;
    out->share_low = std::max(0.0, centre - half);
    out->share_high = std::min(1.0, centre + half);
    out->lives_lost_per_play = static_cast<double>(out->lives_lost) / n;
}

}  // namespace

extern "C" int level_rate(const uint8_t* bin, size_t len, const char* data_dir, int games, LevelRating* out,
                          LevelRateProgress progress, void* progress_ctx, char* error, size_t error_len) {
    set_error(error, error_len, "");
    if (!out) return LEVEL_RATE_FAILED;
    *out = LevelRating{};
    out->median_frames_won = -1;
    if (games < 1 || games > LEVEL_RATE_MAX_GAMES) {
        set_error(error, error_len, "the number of games must be 1 .. " + std::to_string(LEVEL_RATE_MAX_GAMES));
        return LEVEL_RATE_FAILED;
    }
    if (!bin) len = 0;
    LevelData level;
    std::string why;
    if (!read_level_bin(std::string(reinterpret_cast<const char*>(bin), len), level, why)) {
        set_error(error, error_len, "not a level file: " + why);
        return LEVEL_RATE_BAD_LEVEL;
    }
    int16_t number = 0;
    for (int16_t n = 1; n <= 5; n++)
        if (level.tag == static_cast<int16_t>(n * LEVEL_TAG_FACTOR)) number = n;
    if (number == 0) {
        set_error(error, error_len, "level tag " + std::to_string(level.tag) + " is not that of a level 1 .. 5");
        return LEVEL_RATE_BAD_LEVEL;
    }

    const std::string dir = data_dir && *data_dir ? data_dir : ".";
    std::vector<std::string> needed = {"tablero.cim", "sprites.c8", level.tile};
    for (const LevelMonster& m : level.chasers) needed.push_back(m.sprite);
    for (const LevelMonster& m : level.prey) needed.push_back(m.sprite);
    for (const std::string& name : needed)
        if (!data_file_present(dir, name)) {
            set_error(error, error_len, name + " is not in " + dir);
            return LEVEL_RATE_MISSING_FILE;
        }

    Scratch scratch;
    if (!scratch.make("nivel" + std::to_string(number) + ".bin", bin, len)) {
        set_error(error, error_len, std::string("cannot write a scratch copy of the level: ") + std::strerror(errno));
        return LEVEL_RATE_FAILED;
    }

    std::vector<long> won_frames;
    int status = LEVEL_RATE_OK;
    {
        GameSetting setting(dir.c_str(), scratch.dir.c_str());
        try {
            world_reset();
            if (!alloc_popup_texts() || !alloc_scores()) throw RateExit{1};
            for (int k = 0; k < games; k++) {
                long frames = 0;
                int lost = 0;
                bool stalled = false;
                int won = play_one(number, k, &frames, &lost, &stalled);
                out->games++;
                out->won += won;
                out->stalled += stalled && !won;
                out->lives_lost += lost;
                out->frames += frames;
                if (won) won_frames.push_back(frames);
                if (progress && progress(progress_ctx, out->games, games)) {
                    status = LEVEL_RATE_CANCELLED;
                    break;
                }
            }
        } catch (const RateExit& e) {
            // The game's loaders end the program on a file they refuse; the
            // headless backend ends it on a key wait nobody answers.
            std::string said = printed;
            while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
            std::string why = out->games == 0 ? "the game refuses the level" : "the game stopped by itself in game " + std::to_string(out->games + 1);
            why += " (status " + std::to_string(e.status) + ")";
            if (!said.empty()) why += ": " + said;
            set_error(error, error_len, why);
            status = out->games == 0 ? LEVEL_RATE_BAD_LEVEL : LEVEL_RATE_FAILED;
        }
    }
    sum_up(out, won_frames);
    return status;
}
