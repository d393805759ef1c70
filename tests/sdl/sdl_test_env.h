// Drivers and exit handling for the tests of the SDL backend.
#pragma once
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/dos.h"

// The window's state that the backend keeps at every close goes to a
// folder of this test program's own in the build tree, never the player's
// (also when the program is run by hand), and is gone when it ends.
inline std::string test_state_dir()
{
    static const std::string dir = std::string(ZP_BINARY_DIR) + "/test-state/sdl-" + std::to_string(getpid());
    return dir;
}
inline void remove_test_state()
{
    const std::string d = test_state_dir();
    std::remove((d + "/zumpek/window").c_str());
    rmdir((d + "/zumpek").c_str());
    rmdir(d.c_str());
    rmdir((std::string(ZP_BINARY_DIR) + "/test-state").c_str());   // when no other program uses it
}
inline const bool test_state_set = [] {
    setenv("XDG_STATE_HOME", test_state_dir().c_str(), 1);
    std::atexit(remove_test_state);
    return true;
}();

// The file SDL's disk audio driver records into, in a scratch folder of
// this test's own (mkdtemp under $TMPDIR or /tmp): tests running side by
// side never share one, and file and folder are gone when the test ends,
// also when an assertion ends it early. Points SDL_DISKAUDIOFILE at it.
struct AudioCapture {
    std::string dir, path;
    AudioCapture()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zp_sdl_audio_XXXXXX";
        if (mkdtemp(pattern.data())) {
            dir = pattern;
            path = dir + "/capture.raw";
        }
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    ~AudioCapture()
    {
        if (dir.empty()) return;
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
};

// A real X display (Xvfb) when one is set, else SDL's dummy window; sound
// goes to SDL's dummy device unless a test records it. Every window opens
// as on a first start: with no state remembered from an earlier test
// (unless the test put its own XDG_STATE_HOME in place).
inline void use_test_drivers()
{
    if (const char* st = std::getenv("XDG_STATE_HOME"); st && test_state_dir() == st)
        std::remove((test_state_dir() + "/zumpek/window").c_str());
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A fatal error's message box would wait for a click nobody makes.
    setenv("ZUMPEK_NO_ERROR_BOX", "1", 1);
}

// pc_exit in a test ends the test, not the process.
struct ExitCalled : std::runtime_error {
    int status;
    explicit ExitCalled(int s) : std::runtime_error("pc_exit"), status(s) {}
};
inline void throw_on_exit(int status) { throw ExitCalled(status); }

// A game window as initgraph opens it, on the test drivers; closed again
// with every subsystem the backend started.
#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"

inline bool open_test_window(const char* audio_driver = "dummy")
{
    use_test_drivers();
    setenv("SDL_AUDIODRIVER", audio_driver, 1);
    pc_set_exit_hook(throw_on_exit);
    if (gfx_open_vga() != grOk) return false;
    be_pump();   // the first picture shows; sound and pads start after it
    kb_release_all();
    kb_clear();
    return true;
}

// A window event, as the window system would send it, into SDL's queue.
inline void push_window_event(Uint8 what)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl_window());
    e.window.event = what;
    SDL_PushEvent(&e);
}

inline void close_test_window()
{
    closegraph();
    be_shutdown();
    pc_set_exit_hook(nullptr);
}

// The backend on a clock of the test's own for as long as it lives: time
// moves only when the backend sleeps (by as long as it would sleep) or the
// test moves it, so a test sets the time instead of sleeping and holds on
// any machine. Things planned for a time (an event the window system would
// send then) happen when the clock gets there, and wake a sleep, as an
// event does.
class TestClock {
public:
    TestClock()
    {
        now_.store(sdl_real_us() + 1000000);   // ahead of any time read before
        late_.store(0);
        plans().clear();
        sdl_set_clock(SdlClock{&now, &sleep});
    }
    ~TestClock()
    {
        sdl_set_clock(SdlClock{nullptr, nullptr});
        late_.store(0);
        plans().clear();
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static long long now() { return now_.load(); }
    // `what` runs once the clock reaches now() + after_us.
    static void in(long long after_us, std::function<void()> what)
    {
        plans().emplace(now() + after_us, std::move(what));
    }
    // The clock moves on by us, doing what was planned on the way.
    static void advance(long long us)
    {
        const long long end = now() + us;
        while (run_next_before(end)) {
        }
        now_.store(end);
    }

    // From now on every sleep that runs its course ends `us` late, as on a
    // busy machine (one a plan ends is woken on time).
    static void wake_late_by(long long us) { late_.store(us); }

private:
    // A sleep ends at its time (and its lateness) or at the first plan due
    // before it.
    static void sleep(long long us)
    {
        if (!run_next_before(now() + us)) now_.store(now() + us + late_.load());
    }
    static bool run_next_before(long long end)
    {
        auto& p = plans();
        if (p.empty() || p.begin()->first > end) return false;
        auto first = p.begin();
        if (first->first > now()) now_.store(first->first);
        std::function<void()> what = std::move(first->second);
        p.erase(first);
        what();
        return true;
    }
    static std::multimap<long long, std::function<void()>>& plans()
    {
        static std::multimap<long long, std::function<void()>> p;
        return p;
    }
    static inline std::atomic<long long> now_{0};
    static inline std::atomic<long long> late_{0};
};
