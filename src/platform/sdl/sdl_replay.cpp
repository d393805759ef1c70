// Replays in the window: recording every game (to --record FILE, or kept as
// replays/last.zrp and replays/best-RANK.zrp beside the scores), and
// playing one back at the game's own speed with the player's controls:
// Space pauses, Right arrow runs eight times as fast while held, Esc stops.
// While a replay plays, the keyboard and the pads are not the game's.
#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/dos.h"
#include "platform/options.h"
#include "platform/replay.h"
#include "platform/sdl/sdl_internal.h"

void be_present_now();

namespace {

bool started = false;
bool paused = false;
bool fast = false;
bool stopped = false;   // Esc: the player left the replay

// Emulated time during a playback: it stands still while paused and runs
// eight times as fast while Right is held. Read by the audio thread too.
std::mutex clock_lock;
long long base_real = 0, base_emul = 0;
int speed = 1;

long long emul_at(long long real) {
    return base_emul + (real - base_real) * speed;
}

void set_speed(long long real, int s) {
    std::lock_guard<std::mutex> g(clock_lock);
    base_emul = emul_at(real);
    base_real = real;
    speed = s;
}

void update_speed(long long real) {
    int s = paused ? 0 : fast ? 8 : 1;
    if (s != speed) set_speed(real, s);
    // Sound only at the game's own speed.
    sdl_audio_set_muted(s != 1);
}

void finished(int status, const std::string& line, int at_exit) {
    if (stopped) return;
    if (status == 0) {
        std::fprintf(stderr, "zumpek: the replay ends as recorded\n");
    } else {
        // Said in the window too, over the last picture: whoever opened a
        // shared replay learns why it stopped. Then the program ends with
        // the verdict's status, as the headless runner does.
        std::fprintf(stderr, "zumpek: the replay differs from its recording: %s\n", line.c_str());
        std::fflush(stderr);
        sdl_audio_set_muted(1);
        be_present_now();
        sdl_show_error(("zumpek: the replay differs from its recording:\n" + line).c_str());
        pc_exit(status);
    }
    if (at_exit) return;
    // The last picture stays until the player leaves (Esc or the window closed).
    std::fprintf(stderr, "zumpek: the replay is over; Esc leaves\n");
    sdl_audio_set_muted(1);
    paused = true;
    for (;;) {
        be_present_now();
        SDL_Delay(15);
    }
}

}  // namespace

// Chooses, once, what this run does: play the replay asked for, record to
// the file asked for, or (in the game, which registers its state) keep the
// run beside the scores.
void sdl_replay_start() {
    if (started) return;
    started = true;
    if (pc_options.replay_path) {
        std::string error;
        if (!replay_play(pc_options.replay_path, &error)) {
            const std::string text = "zumpek: " + error;
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
            sdl_show_error(text.c_str());   // no window yet: the box stands alone
            pc_exit(1);
        }
        replay_set_finish_handler(finished);
    } else if (pc_options.record_path) {
        replay_record_to(pc_options.record_path);
    } else if (replay_has_state_source()) {
        replay_keep_in(pc_options.user_dir ? pc_options.user_dir : ".");
    }
}

long long sdl_replay_clock(long long real_us) {
    if (!replay_playing()) return real_us;
    std::lock_guard<std::mutex> g(clock_lock);
    return emul_at(real_us);
}

long long sdl_replay_sleep_us(long long emul_us) {
    if (!replay_playing()) return emul_us;
    if (paused) return 20000;   // events wake the wait; nothing else can end it
    return emul_us / (fast ? 8 : 1);
}

// The player's controls during a playback. Returns 1 when the event was
// taken (every key and pad event is: the game hears only the replay).
int sdl_replay_event(const SDL_Event& e, long long real_us) {
    if (!replay_playing()) return 0;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        if (sdl_is_platform_hotkey(k.sym, k.scancode, k.mod)) return 0;   // full screen, screenshot
        const bool down = e.type == SDL_KEYDOWN;
        if (k.scancode == SDL_SCANCODE_SPACE && down && !e.key.repeat) {
            paused = !paused;
        } else if (k.scancode == SDL_SCANCODE_RIGHT) {
            fast = down;
        } else if (k.scancode == SDL_SCANCODE_ESCAPE && down) {
            stopped = true;
            pc_exit(0);
        }
        update_speed(real_us);
        return 1;
    }
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        return 1;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) fast = false;   // its release would not come
        update_speed(real_us);
        return 0;
    default:
        return 0;
    }
}
