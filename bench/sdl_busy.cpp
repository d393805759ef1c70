// Reference for bench/game_load.sh: the simplest SDL2 loop. A bare window that
// spins on the clock without ever sleeping, polling for events all the
// while, and presents a whole 640x480 frame scaled 2x at each new BIOS tick
// (18.2065 a second), as a game's busy frame loop does when nothing turns
// its polling into waits.
//
//   sdl_busy [seconds]
//
// On standard error: when the window was up, when its first frame was
// shown (ms since the program began) and how many frames it presented.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {
const Uint64 start_counter = SDL_GetPerformanceCounter();   // with the program
double ms_since_start()
{
    return (double)(SDL_GetPerformanceCounter() - start_counter) * 1000.0 / (double)SDL_GetPerformanceFrequency();
}
// BIOS ticks (1193182 / 65536 a second) in `ms` milliseconds.
long long ticks_in(double ms) { return (long long)(ms * 1193182.0 / 65536.0 / 1000.0); }
}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_busy: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("sdl_busy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     1280, 960, 0);
    if (!w) {
        std::fprintf(stderr, "sdl_busy: %s\n", SDL_GetError());
        return 1;
    }
    if (SDL_Surface* s = SDL_GetWindowSurface(w)) {
        SDL_FillRect(s, nullptr, 0);
        SDL_UpdateWindowSurface(w);
    }
    std::fprintf(stderr, "sdl_busy: window at %.1f ms\n", ms_since_start());
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    const double t0 = ms_since_start();
    long frames = 0;
    long long shown = -1;   // tick of the last frame
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) goto out;
        const double now = ms_since_start() - t0;
        if (now >= seconds * 1000.0) break;
        const long long tick = ticks_in(now);
        if (tick == shown) continue;   // spin until the clock moves on
        shown = tick;
        Uint32* p = (Uint32*)frame->pixels;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                p[y * (frame->pitch / 4) + x] = ((x + tick) & 32) ? 0x0000AA : ((y & 16) ? 0xFFFF55 : 0);
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (s) {
            SDL_BlitScaled(frame, nullptr, s, nullptr);
            SDL_UpdateWindowSurface(w);
            if (frames++ == 0) std::fprintf(stderr, "sdl_busy: first present at %.1f ms\n", ms_since_start());
        }
    }
out:
    std::fprintf(stderr, "sdl_busy: frames %ld in %.1f ms\n", frames, ms_since_start() - t0);
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
