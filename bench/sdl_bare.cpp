// Reference for bench/window_load.sh and bench/game_load.sh: a bare SDL2
// window, no platform, that presents a whole 640x480 frame scaled 2x at
// every BIOS tick (18.2065 a second) through the window surface (SDL's
// software path, no renderer), sleeping in between. The game's own figures
// are read as ratios to this one.
//
//   sdl_bare [seconds]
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
// First millisecond of BIOS tick n (1193182 / 65536 ticks a second).
double tick_ms(long long n) { return (double)n * 65536.0 * 1000.0 / 1193182.0; }
}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_bare: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("sdl_bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     1280, 960, 0);
    if (!w) {
        std::fprintf(stderr, "sdl_bare: %s\n", SDL_GetError());
        return 1;
    }
    if (SDL_Surface* s = SDL_GetWindowSurface(w)) {
        SDL_FillRect(s, nullptr, 0);
        SDL_UpdateWindowSurface(w);
    }
    std::fprintf(stderr, "sdl_bare: window at %.1f ms\n", ms_since_start());
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    const double t0 = ms_since_start();
    long frames = 0;
    for (long long n = 0; ms_since_start() - t0 < seconds * 1000.0; n++) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) goto out;
        // A new frame: a pattern that moves, so every pixel changes.
        Uint32* p = (Uint32*)frame->pixels;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                p[y * (frame->pitch / 4) + x] = ((x + n) & 32) ? 0x0000AA : ((y & 16) ? 0xFFFF55 : 0);
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (s) {
            SDL_BlitScaled(frame, nullptr, s, nullptr);
            SDL_UpdateWindowSurface(w);
            if (frames++ == 0) std::fprintf(stderr, "sdl_bare: first present at %.1f ms\n", ms_since_start());
        }
        const double wake = t0 + tick_ms(n + 1);
        const double now = ms_since_start();
        if (wake > now) SDL_Delay((Uint32)(wake - now + 0.999));
    }
out:
    std::fprintf(stderr, "sdl_bare: frames %ld in %.1f ms\n", frames, ms_since_start() - t0);
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
