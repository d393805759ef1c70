// The speaker's tone timeline rendered into a band-limited, filtered square
// wave; shared by the backends that make sound.
#include "platform/synth.h"

#include <cmath>
#include <cstring>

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

double speaker_hz(unsigned hz)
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
    double f = speaker_hz(hz);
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
            x = v * env * SPEAKER_PEAK;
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
