// The PC speaker on the sound card: tone changes in emulated time, rendered
// by the audio callback a fixed latency later into a soft square wave.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/backend.h"
#include "platform/sdl/sdl_internal.h"

const double SDL_SPEAKER_PEAK = 0.165;   // about -15.6 dBFS before the filters' overshoot

// ---- Queue ----

bool SpeakerQueue::push(const SpeakerEvent& e)
{
    unsigned h = head.load(std::memory_order_relaxed);
    unsigned t = tail.load(std::memory_order_acquire);
    if (h - t >= (unsigned)SIZE) return false;
    ev[h % SIZE] = e;
    head.store(h + 1, std::memory_order_release);
    return true;
}

bool SpeakerQueue::pop(SpeakerEvent* e)
{
    unsigned t = tail.load(std::memory_order_relaxed);
    unsigned h = head.load(std::memory_order_acquire);
    if (t == h) return false;
    *e = ev[t % SIZE];
    tail.store(t + 1, std::memory_order_release);
    return true;
}

void SpeakerQueue::clear()
{
    head.store(0);
    tail.store(0);
}

// ---- Synthesiser ----

double sdl_speaker_hz(unsigned hz)
{
    if (hz == 0) return 0;
    const unsigned long clock = 1193182;
    unsigned long divisor = (clock / hz) & 0xFFFF;   // the timer's register is 16 bits wide
    if (divisor == 0) divisor = 65536;              // and 0 counts 65536
    return (double)clock / (double)divisor;
}

void SpeakerSynth::init(int sample_rate)
{
    const double pi = 3.14159265358979323846;
    rate = sample_rate > 0 ? sample_rate : 48000;
    phase = inc = 0;
    on = false;
    env = 0;
    ramp = 1.0 / (0.001 * rate);                        // 1 ms fade in and out
    lp = 0;
    lp_k = 1.0 - std::exp(-2.0 * pi * 7000.0 / rate);   // gentle: 7 kHz, one pole
    dc_x = dc_y = 0;
    dc_r = 1.0 - 2.0 * pi * 4.0 / rate;                 // DC blocker at about 4 Hz
    has_next = false;
}

void SpeakerSynth::set_tone(unsigned hz)
{
    double f = sdl_speaker_hz(hz);
    // Tones beyond what the sample rate can carry would only alias; they
    // are above hearing anyway.
    if (f <= 0 || f > 0.45 * rate) {
        on = false;
        return;
    }
    if (!on && env <= 0) phase = 0;   // a tone from silence starts at its edge
    inc = f / rate;
    on = true;
}

namespace {
// Correction of a unit step smoothed over one sample either side of the edge.
inline double blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

void SpeakerSynth::render(SpeakerQueue& q, int16_t* out, int n, double t0_us)
{
    const double us_per_sample = 1e6 / rate;
    // Silence with nothing due in this buffer (most of the time): zeros,
    // without running the filters.
    if (!on && env <= 0 && lp == 0 && dc_x == 0 && dc_y == 0) {
        if (!has_next) has_next = q.pop(&next);
        if (!has_next || (double)next.t_us > t0_us + (n - 1) * us_per_sample) {
            std::memset(out, 0, sizeof(int16_t) * (size_t)n);
            return;
        }
    }
    for (int i = 0; i < n; i++) {
        const double t = t0_us + i * us_per_sample;
        for (;;) {
            if (!has_next) has_next = q.pop(&next);
            if (!has_next || (double)next.t_us > t) break;
            set_tone(next.hz);
            has_next = false;
        }

        double x = 0;
        if (on || env > 0) {
            env = on ? std::fmin(1.0, env + ramp) : std::fmax(0.0, env - ramp);
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += blep(phase, inc);
            double p2 = phase + 0.5;
            if (p2 >= 1.0) p2 -= 1.0;
            v -= blep(p2, inc);
            phase += inc;
            if (phase >= 1.0) phase -= 1.0;
            x = v * env * SDL_SPEAKER_PEAK;
        }
        lp += lp_k * (x - lp);
        double y = lp - dc_x + dc_r * dc_y;
        dc_x = lp;
        dc_y = y;
        if (std::fabs(y) < 1e-12) y = 0;   // no denormals in long silences
        if (!on && env <= 0) {
            // Once the tail has died away far below one step of the
            // output, the filters rest at exactly zero.
            if (std::fabs(lp) < 1e-9) lp = 0;
            if (std::fabs(dc_x) < 1e-9) dc_x = 0;
            if (std::fabs(dc_y) < 1e-9) dc_y = 0;
        }

        double s = y * 32767.0;
        if (s > 32767.0) s = 32767.0;
        if (s < -32768.0) s = -32768.0;
        out[i] = (int16_t)std::lrint(s);
    }
}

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
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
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
    double target = (double)(be_now_us() - SDL_SPEAKER_LATENCY_US);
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
        quiet_since = real_now_us() + (ahead > 0 ? ahead : 0) + SDL_SPEAKER_LATENCY_US + 2000;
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
