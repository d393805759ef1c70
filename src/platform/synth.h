// The PC speaker as a sound card hears it: tone changes in emulated time,
// rendered into a soft square wave. Shared by the backends that make sound;
// knows nothing of any audio device.
#pragma once
#include <atomic>
#include <cstdint>

// Tone changes travel from the game thread to whoever renders them through
// a single-producer single-consumer ring.
struct SpeakerEvent { long long t_us; unsigned hz; };
struct SpeakerQueue {
    enum { SIZE = 16384 };
    SpeakerEvent ev[SIZE];
    std::atomic<unsigned> head{0};   // next slot the producer writes
    std::atomic<unsigned> tail{0};   // next slot the consumer reads
    bool push(const SpeakerEvent& e);
    bool pop(SpeakerEvent* e);
    void clear();                    // only while the consumer is stopped
};

// The frequency a PC speaker really plays for a request of `hz` (the timer
// divides 1193182 Hz by a 16-bit integer); 0 for hz == 0.
double speaker_hz(unsigned hz);

// Linear peak level of a steady tone: about -15.6 dBFS before the filters'
// overshoot.
inline constexpr double SPEAKER_PEAK = 0.165;

// Square-wave synthesiser: band-limited (polyBLEP), phase-continuous across
// tone changes, short ramps when the tone starts and stops, a gentle
// low-pass and a DC blocker; peaks around -15 dBFS.
struct SpeakerSynth {
    int rate = 48000;
    double phase = 0, inc = 0;      // oscillator, cycles and cycles per sample
    bool on = false;                // the speaker is programmed to sound
    double env = 0, ramp = 0;       // amplitude envelope and its step per sample
    double lp = 0, lp_k = 0;        // one-pole low-pass
    double dc_x = 0, dc_y = 0, dc_r = 0;  // DC blocker
    bool has_next = false;          // next tone change, already taken from the queue
    SpeakerEvent next{};

    void init(int sample_rate);
    void set_tone(unsigned hz);
    // Renders n samples; sample i belongs to emulated time t0_us + i * 1e6 / rate.
    // Tone changes due by a sample's time are applied before it, in order.
    void render(SpeakerQueue& q, int16_t* out, int n, double t0_us);
};
