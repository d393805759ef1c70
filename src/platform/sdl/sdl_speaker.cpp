// The PC speaker on the sound card: tone changes in emulated time, rendered
// by the audio callback a fixed latency later into a soft square wave.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backend.h"
#include "platform/sdl/sdl_internal.h"

// ---- Device ----

namespace {

SpeakerQueue queue;
SpeakerSynth synth;
SDL_AudioDeviceID device = 0;
int device_rate = 0;
bool tried = false;
// Emulated time of the next sample to render. It follows the clock minus
// the latency, with small corrections so that the sound card's clock and
// ours may drift apart without a click.
double cursor_us = 0;
bool cursor_set = false;

// Silence while the window is minimised: a short fade, so that neither
// going quiet nor coming back clicks.
std::atomic<int> muted{0};
double gain = 1.0;   // audio thread only

void apply_gain(int16_t* out, int n, int rate)
{
    const double target = muted.load(std::memory_order_relaxed) ? 0.0 : 1.0;
    if (gain == target && target == 1.0) return;
    const double step = 1.0 / (0.005 * rate);   // 5 ms fade
    for (int i = 0; i < n; i++) {
        if (gain < target) gain = std::fmin(target, gain + step);
        else if (gain > target) gain = std::fmax(target, gain - step);
        out[i] = (int16_t)std::lrint(out[i] * gain);
    }
}

void SDLCALL audio_callback(void*, Uint8* stream, int len)
{
    int n = len / (int)sizeof(int16_t);
    double target = (double)(be_now_us() - SPEAKER_LATENCY_US);
    double err = target - cursor_us;
    if (!cursor_set || std::fabs(err) > 200000.0) {
        cursor_us = target;        // first buffer, or after a long stall
        cursor_set = true;
    } else {
        cursor_us += err * 0.05;   // at most a few hundred microseconds a buffer
    }
    synth.render(queue, (int16_t*)stream, n, cursor_us);
    apply_gain((int16_t*)stream, n, synth.rate);
    cursor_us += n * 1e6 / synth.rate;
}

}  // namespace

void sdl_audio_open()
{
    if (tried) return;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // No sound; the game goes on silently.
        std::fprintf(stderr, "zumpek: no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;   // about 21 ms: half the wake-ups of 512, well inside the latency
    want.callback = audio_callback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        std::fprintf(stderr, "zumpek: no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    queue.clear();
    synth.init(have.freq);
    device_rate = synth.rate;
    cursor_set = false;
    gain = muted.load() ? 0.0 : 1.0;
    SDL_PauseAudioDevice(device, 0);
}

void sdl_audio_close()
{
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device_rate = 0;
    tried = false;
}

int sdl_audio_rate()
{
    return device_rate;
}

void sdl_audio_push(long long t_us, unsigned hz)
{
    if (device == 0) return;
    // The ring holds several seconds of the busiest effect; should the audio
    // thread ever stall that long, wait for it rather than lose the order.
    for (int tries = 0; !queue.push(SpeakerEvent{t_us, hz}); tries++) {
        if (tries >= 500) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void sdl_audio_set_muted(int m)
{
    muted.store(m ? 1 : 0);
}

int sdl_audio_muted()
{
    return muted.load();
}
