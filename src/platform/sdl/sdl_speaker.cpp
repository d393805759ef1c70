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
bool tried = false;       // the audio subsystem was asked for
bool available = false;   // a device opened: it may rest and be woken again
bool resting = false;     // closed after a silence, to be opened by the next tone
long opens = 0;
long long opened_at = 0;
// Emulated time of the next sample to render. It follows the clock minus
// the latency, with small corrections so that the sound card's clock and
// ours may drift apart without a click.
double cursor_us = 0;
bool cursor_set = false;
// The tone that woke a resting device: the stream starts no later than it,
// should the opening take longer than the latency.
std::atomic<long long> wake_tone_us{-1};

// Silence on request (muted) and while the game's clock stands still
// (paused): a short fade, so that neither going quiet nor coming back
// clicks. Paused, the stream stops once faded, and goes on from there.
std::atomic<int> muted{0};
std::atomic<int> paused{0};
std::atomic<bool> resync{false};
double gain = 1.0;   // audio thread only

// The game thread's view, for resting: the last tone asked for and the real
// time from which the sound card has been playing silence.
unsigned last_hz = 0;
long long quiet_since = -1;   // real us; -1 while a tone sounds
long long rest_after = 1000000;

long long real_now_us()
{
    return sdl_real_us();
}

void apply_gain(int16_t* out, int n, int rate)
{
    const double target = (muted.load(std::memory_order_relaxed) || paused.load(std::memory_order_relaxed)) ? 0.0 : 1.0;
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
    if (paused.load(std::memory_order_relaxed) && gain == 0.0) {
        std::memset(stream, 0, (size_t)len);   // time stands still: so does the stream
        return;
    }
    if (resync.exchange(false) && gain == 0.0) cursor_set = false;
    double target = (double)(be_now_us() - SPEAKER_LATENCY_US);
    double err = target - cursor_us;
    if (!cursor_set || std::fabs(err) > 200000.0) {
        cursor_us = target;        // first buffer, or after a long stall
        const long long w = wake_tone_us.exchange(-1);
        if (w >= 0 && (double)w < cursor_us) cursor_us = (double)w;
        cursor_set = true;
    } else {
        cursor_us += err * 0.05;   // at most a few hundred microseconds a buffer
    }
    synth.render(queue, (int16_t*)stream, n, cursor_us);
    apply_gain((int16_t*)stream, n, synth.rate);
    cursor_us += n * 1e6 / synth.rate;
}

void no_sound_line(const char* why)
{
    std::fprintf(stderr, "zumpek: no sound device (%s); the game runs without sound\n", why);
}

// Opens the device (first time, or woken from a rest); 0 when none opens.
bool open_device()
{
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;   // about 21 ms: half the wake-ups of 512, well inside the latency
    want.callback = audio_callback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) return false;
    if (!available || have.freq != synth.rate) {
        queue.clear();
        synth.init(have.freq);
    }
    // Otherwise the synthesiser goes on as it was: a tone held while the
    // device rested (time stood still) carries on, faded in.
    available = true;
    resting = false;
    device_rate = synth.rate;
    cursor_set = false;
    gain = (muted.load() || paused.load() || synth.on) ? 0.0 : 1.0;
    opens++;
    opened_at = be_now_us();
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void wake(long long tone_us)
{
    if (!resting) return;
    wake_tone_us.store(tone_us);
    if (!open_device()) {
        // The sound card went away meanwhile: carry on silently.
        available = false;
        resting = false;
        device_rate = 0;
    }
}

}  // namespace

void sdl_audio_open()
{
    if (tried) return;
    tried = true;
    sdl_quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        no_sound_line(SDL_GetError());
        return;
    }
    last_hz = 0;
    quiet_since = real_now_us();
    if (!open_device()) {
        no_sound_line(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void sdl_audio_close()
{
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (available) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    available = resting = false;
    device_rate = 0;
    tried = false;
    last_hz = 0;
    quiet_since = -1;
    wake_tone_us.store(-1);
}

int sdl_audio_rate()
{
    return device_rate;
}

void sdl_audio_push(long long t_us, unsigned hz)
{
    if (!available) return;
    if (resting && hz != 0) wake(t_us);
    if (device == 0) {
        last_hz = hz;
        return;   // silence asked of a resting device: nothing to play
    }
    // The ring holds several seconds of the busiest effect; should the audio
    // thread ever stall that long, wait for it rather than lose the order.
    for (int tries = 0; !queue.push(SpeakerEvent{t_us, hz}); tries++) {
        if (tries >= 500) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    last_hz = hz;
    if (hz != 0) {
        quiet_since = -1;
    } else {
        // Heard the latency after its time (and a tone fades in a
        // millisecond).
        const long long ahead = t_us - be_now_us();
        quiet_since = real_now_us() + (ahead > 0 ? ahead : 0) + SPEAKER_LATENCY_US + 2000;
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

void sdl_audio_set_paused(int p)
{
    const int was = paused.exchange(p ? 1 : 0);
    if (was == (p ? 1 : 0)) return;
    if (p) {
        // Faded out within a buffer; silent from then on.
        quiet_since = real_now_us() + 30000;
    } else {
        resync.store(true);
        if (last_hz != 0) {
            quiet_since = -1;
            wake(be_now_us());   // the tone held when time stopped sounds again
        } else if (quiet_since >= 0) {
            quiet_since = real_now_us();
        }
    }
}

void sdl_audio_set_rest_after(long long rest_us)
{
    rest_after = rest_us;
}

long long sdl_audio_rest_in_us()
{
    if (device == 0 || rest_after < 0) return -1;
    if (last_hz != 0 && !paused.load()) return -1;
    if (quiet_since < 0) return -1;
    const long long left = quiet_since + rest_after - real_now_us();
    return left > 0 ? left : 0;
}

void sdl_audio_tend()
{
    if (sdl_audio_rest_in_us() != 0) return;
    SDL_CloseAudioDevice(device);   // its thread ends with it
    device = 0;
    resting = true;
}

int sdl_audio_resting()
{
    return resting ? 1 : 0;
}

long sdl_audio_opens()
{
    return opens;
}

long long sdl_audio_opened_at_us()
{
    return opened_at;
}
