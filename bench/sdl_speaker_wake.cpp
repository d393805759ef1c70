// The first note after a silence, recorded through SDL's disk audio driver:
// with the device kept open all the time, and with it resting in silence
// and woken by the note. Prints, for each, when the note starts after the
// game played it (the latency), how long it lasts, the largest step between
// two samples before it (a click would show there) and how long waking the
// device took.
//
//   sdl_speaker_wake [runs]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/sdl/sdl_internal.h"

namespace {

struct Figures { double onset_ms, length_ms, wake_ms; int step_before, peak; };

Figures one(bool rest, const std::string& path)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    sdl_audio_set_rest_after(rest ? 1000000 : -1);
    sdl_audio_open();
    delay(1500);   // silence: long enough to rest
    const long long t0 = be_now_us();
    auto r0 = std::chrono::steady_clock::now();
    sound(440);
    const double wake_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
    const long long opened = sdl_audio_opened_at_us();
    delay(200);
    nosound();
    delay(300);
    const int rate = sdl_audio_rate();
    sdl_audio_close();

    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> x;
    int16_t s;
    while (in.read((char*)&s, sizeof s)) x.push_back(s);
    std::remove(path.c_str());
    Figures f{-1, -1, wake_ms, 0, 0};
    for (int16_t v : x) f.peak = std::max(f.peak, std::abs((int)v));
    if (f.peak == 0 || rate <= 0) return f;
    size_t on = 0, off = 0;
    bool seen = false;
    for (size_t n = 0; n < x.size(); n++)
        if (std::abs(x[n]) > f.peak / 10) {
            if (!seen) on = n;
            seen = true;
            off = n;
        }
    const double ms = 1000.0 / rate;
    f.onset_ms = on * ms + (opened - t0) / 1000.0;   // the file starts when the device opened
    f.length_ms = (off - on) * ms;
    for (size_t n = 1; n + 48 < on; n++) f.step_before = std::max(f.step_before, std::abs(x[n] - x[n - 1]));
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string path = "/tmp/sdl_speaker_wake_" + std::to_string(getpid()) + ".raw";
    std::printf("first 200 ms note at 440 Hz after 1.5 s of silence (disk audio, latency %d ms)\n",
                SPEAKER_LATENCY_US / 1000);
    std::printf("%-12s %4s %10s %10s %10s %12s %6s\n", "device", "run", "onset ms", "length ms", "wake ms",
                "step before", "peak");
    for (int rest = 0; rest <= 1; rest++)
        for (int i = 0; i < runs; i++) {
            Figures f = one(rest != 0, path);
            std::printf("%-12s %4d %10.2f %10.2f %10.3f %12d %6d\n", rest ? "resting" : "always open", i + 1,
                        f.onset_ms, f.length_ms, f.wake_ms, f.step_before, f.peak);
        }
    be_shutdown();
    return 0;
}
