// Reference for bench/window_load.sh: a bare SDL2 window, no platform, that
// presents a whole 640x480 frame scaled 2x every 55 ms through the window
// surface (SDL's software path, no renderer). The game's own figures are
// read as ratios to this one.
//
//   sdl_bare [seconds]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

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
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
    const Uint32 start = SDL_GetTicks();
    Uint32 next = start;
    for (int n = 0; SDL_GetTicks() - start < (Uint32)seconds * 1000u; n++) {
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
        }
        next += 55;
        Uint32 now = SDL_GetTicks();
        if (next > now) SDL_Delay(next - now);
    }
out:
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
