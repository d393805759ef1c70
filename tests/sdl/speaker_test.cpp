// The speaker: the synthesiser on its own (frequency, level, clicks, timing)
// and the whole path from the game's effect to the sound card, recorded
// through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/sdl/sdl_internal.h"
#include "sdl_test_env.h"
#include "shell/shell.h"
#include "sound/sfx.h"

namespace {

const int RATE = 48000;

struct Render {
    std::unique_ptr<SpeakerQueue> q = std::make_unique<SpeakerQueue>();
    SpeakerSynth synth;
    Render() { synth.init(RATE); }
    void at(double ms, unsigned hz) { q->push(SpeakerEvent{(long long)std::llround(ms * 1000), hz}); }
    std::vector<int16_t> samples(double ms)
    {
        std::vector<int16_t> out((size_t)(ms * RATE / 1000));
        // In buffers of 512, as the audio callback renders them.
        for (size_t i = 0; i < out.size(); i += 512) {
            int n = (int)std::min<size_t>(512, out.size() - i);
            synth.render(*q, out.data() + i, n, i * 1e6 / RATE);
        }
        return out;
    }
};

size_t at_ms(double ms, int rate = RATE) { return (size_t)(ms * rate / 1000); }

// Upward zero crossings between samples a and b, interpolated, in samples.
std::vector<double> crossings(const std::vector<int16_t>& x, size_t a, size_t b)
{
    std::vector<double> c;
    for (size_t n = std::max<size_t>(a, 1); n < b && n < x.size(); n++)
        if (x[n - 1] < 0 && x[n] >= 0) c.push_back(n - 1 + (double)-x[n - 1] / (x[n] - x[n - 1]));
    return c;
}

// Every zero crossing, up or down.
std::vector<double> all_crossings(const std::vector<int16_t>& x, size_t a, size_t b)
{
    std::vector<double> c;
    for (size_t n = std::max<size_t>(a, 1); n < b && n < x.size(); n++)
        if ((x[n - 1] < 0) != (x[n] < 0)) c.push_back(n - 1 + (double)-x[n - 1] / (x[n] - x[n - 1]));
    return c;
}

double frequency(const std::vector<int16_t>& x, size_t a, size_t b, int rate = RATE)
{
    std::vector<double> c = crossings(x, a, b);
    if (c.size() < 2) return 0;
    return (c.size() - 1) * (double)rate / (c.back() - c.front());
}

int peak(const std::vector<int16_t>& x, size_t a, size_t b)
{
    int p = 0;
    for (size_t n = a; n < b && n < x.size(); n++) p = std::max(p, std::abs((int)x[n]));
    return p;
}

double dbfs(int p) { return 20 * std::log10(p / 32768.0); }

int max_step(const std::vector<int16_t>& x, size_t a, size_t b)
{
    int d = 0;
    for (size_t n = std::max<size_t>(a, 1); n < b && n < x.size(); n++) d = std::max(d, std::abs(x[n] - x[n - 1]));
    return d;
}

TEST(SpeakerHz, TimerDivisorRounding)
{
    struct Row { unsigned hz; double expect; } rows[] = {
        {0, 0},
        {440, 1193182.0 / 2711},
        {1000, 1193182.0 / 1193},
        {12000, 1193182.0 / 99},    // coarse steps at high pitch: 12052 Hz
        {19, 1193182.0 / 62799},
        {18, 1193182.0 / (66287 - 65536)},   // the 16-bit divisor overflows
        {2000000, 1193182.0 / 65536},        // a divisor of 0 counts 65536
    };
    for (const Row& r : rows) EXPECT_NEAR(sdl_speaker_hz(r.hz), r.expect, 1e-9) << r.hz;
}

class SteadyTone : public testing::TestWithParam<unsigned> {};

TEST_P(SteadyTone, PlaysTheTimersFrequencyAtAbout15dBBelowFullScale)
{
    const unsigned hz = GetParam();
    Render r;
    r.at(0, hz);
    std::vector<int16_t> x = r.samples(1000);
    const double f = frequency(x, at_ms(100), x.size());
    EXPECT_NEAR(f, sdl_speaker_hz(hz), sdl_speaker_hz(hz) * 2e-4);
    // The game's tones lie below 2.5 kHz; above, the gentle low-pass takes
    // its share, as a speaker cone does.
    const double level = dbfs(peak(x, at_ms(100), x.size()));
    if (hz <= 2500) {
        EXPECT_GT(level, -20.0);
    }
    EXPECT_LT(level, -12.0);
}

INSTANTIATE_TEST_SUITE_P(Speaker, SteadyTone, testing::Values(200u, 440u, 1000u, 2000u, 12000u));

TEST(SpeakerSynth, ToneChangesKeepThePhaseAndStartAndStopWithoutClicks)
{
    Render r;
    r.at(10, 1000);
    r.at(50.25, 1300);    // a quarter into a cycle
    r.at(100, 0);
    r.at(100.2, 700);     // off and on again at once, as between two notes
    r.at(150, 0);
    std::vector<int16_t> x = r.samples(200);
    const int full = peak(x, at_ms(20), at_ms(45));

    // A steady edge is the largest step there is; changes add none.
    int edge = std::max({max_step(x, at_ms(20), at_ms(45)), max_step(x, at_ms(60), at_ms(95)),
                         max_step(x, at_ms(110), at_ms(145))});
    EXPECT_LE(max_step(x, 0, x.size()), edge * 105 / 100);

    // The half cycle across the change lies between the old and the new one:
    // the phase goes on instead of restarting.
    std::vector<double> c = all_crossings(x, at_ms(47), at_ms(53));
    const double half_old = RATE / sdl_speaker_hz(1000) / 2, half_new = RATE / sdl_speaker_hz(1300) / 2;
    for (size_t i = 1; i < c.size(); i++) {
        EXPECT_GT(c[i] - c[i - 1], half_new * 0.9) << i;
        EXPECT_LT(c[i] - c[i - 1], half_old * 1.1) << i;
    }

    // From silence the tone fades in over about a millisecond, and out the same.
    EXPECT_LT(peak(x, at_ms(10), at_ms(10.25)), full / 2);
    EXPECT_GT(peak(x, at_ms(11.5), at_ms(13)), full * 9 / 10);
    EXPECT_LT(peak(x, at_ms(153), at_ms(200)), full / 100);
    // A note that follows at once carries on at full level.
    EXPECT_GT(peak(x, at_ms(100), at_ms(101)), full * 8 / 10);
}

TEST(SpeakerSynth, ChangesSoundAtTheirTimesInTheirOrder)
{
    Render r;
    r.at(10, 1000);
    r.at(30, 0);
    r.at(50, 500);   // both at 50 ms: the last one counts
    r.at(50, 0);
    r.at(70, 0);
    r.at(70, 800);
    r.at(90, 0);
    std::vector<int16_t> x = r.samples(120);
    const int full = peak(x, at_ms(15), at_ms(25));
    auto first_loud = [&](double from_ms) {
        for (size_t n = at_ms(from_ms); n < x.size(); n++)
            if (std::abs(x[n]) > full / 20) return n * 1000.0 / RATE;
        return -1.0;
    };
    auto last_loud = [&](double before_ms) {
        for (size_t n = at_ms(before_ms); n-- > 0;)
            if (std::abs(x[n]) > full / 20) return n * 1000.0 / RATE;
        return -1.0;
    };
    EXPECT_EQ(peak(x, 0, at_ms(10)), 0);
    EXPECT_NEAR(first_loud(0), 10.0, 0.2);
    EXPECT_NEAR(last_loud(45), 31.0, 1.0);   // the fade out after 30 ms
    EXPECT_LT(peak(x, at_ms(33), at_ms(70)), full / 100);
    EXPECT_NEAR(first_loud(60), 70.0, 0.2);
    EXPECT_NEAR(frequency(x, at_ms(72), at_ms(89)), sdl_speaker_hz(800), 5.0);
}

// The game's death sweep through the real audio path: effect -> platform
// timeline -> queue -> callback -> SDL's disk driver.
TEST(SpeakerCapture, DeathSweepFallsFrom2000To200Hz)
{
    const AudioCapture capture;
    ASSERT_FALSE(capture.dir.empty()) << "no scratch folder for the sound";
    const std::string& path = capture.path;
    pc_set_exit_hook(throw_on_exit);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    sdl_audio_open();
    const int rate = sdl_audio_rate();
    ASSERT_GT(rate, 0) << "the disk audio driver did not open: " << SDL_GetError();
    delay(150);   // the audio thread settles into its pace
    sound_on = 1;
    // How long the game took for the sweep by its own clock: a machine too
    // busy to wake the game on time stretches the notes, and the sound with
    // them (37 notes of 5 ms and a reprogramming, twice, 100 ms between).
    const long long t_sweep = be_now_us();
    sfx_death();
    const double stretch = std::max(0.0, (be_now_us() - t_sweep) / 1000.0 - (2 * 37 * (5 + int(SOUND_CALL_US) / 1000.0) + 100));
    delay(300);   // the latency, then some silence
    be_shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pc_set_exit_hook(nullptr);

    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> x;
    int16_t s;
    while (in.read((char*)&s, sizeof s)) x.push_back(s);
    ASSERT_GT(x.size(), (size_t)rate / 2);

    // The two passes: stretches of sound with short quiet spots (zero
    // crossings) merged, the 100 ms gap between them kept.
    const int p = peak(x, 0, x.size());
    ASSERT_GT(p, 0) << "nothing was heard";
    struct Seg { size_t a, b; };
    std::vector<Seg> segs;
    const size_t merge = at_ms(3, rate);
    for (size_t n = 0; n < x.size(); n++) {
        if (std::abs(x[n]) <= p / 10) continue;
        if (!segs.empty() && n - segs.back().b <= merge) segs.back().b = n;
        else segs.push_back(Seg{n, n});
    }
    ASSERT_EQ(segs.size(), 2u);
    const double ms = 1000.0 / rate;
    // 37 notes of 5 ms (and the time each reprogramming costs; a busy
    // machine wakes the game a little late after each note), measured in
    // samples of the sound card's own clock.
    for (const Seg& g : segs) {
        EXPECT_GT((g.b - g.a) * ms, 37 * 5.0 - 2);
        EXPECT_LT((g.b - g.a) * ms, 37 * 6.0 + stretch) << "the game's clock stretched the sweep by " << stretch << " ms";
    }
    EXPECT_GT((segs[1].a - segs[0].b) * ms, 97.0);
    EXPECT_LT((segs[1].a - segs[0].b) * ms, 110.0 + stretch);

    // In 10 ms windows along each pass the frequency falls steadily from
    // 2000 Hz to 200 Hz.
    for (const Seg& g : segs) {
        const double len = (g.b - g.a) * ms;
        double prev = 1e9;
        for (int w = 0; 10.0 * (w + 1) <= len; w++) {
            size_t a = g.a + at_ms(10.0 * w, rate), b = a + at_ms(10, rate);
            double f = frequency(x, a, b, rate);
            double expect = 2000 - 1800 * (10.0 * w + 5) / len;
            EXPECT_NEAR(f, expect, 120.0 + 1800 * stretch / len) << "window " << w;
            EXPECT_LT(f, prev + 60) << "window " << w;
            prev = f;
        }
        EXPECT_GT(frequency(x, g.a, g.a + at_ms(10, rate), rate), 1850.0);
        EXPECT_LT(frequency(x, g.b - at_ms(10, rate), g.b, rate), 320.0);
    }

    // Level and smoothness: about -15 dBFS; no step beyond a normal edge
    // at the 72 note changes.
    EXPECT_GT(dbfs(p), -20.0);
    EXPECT_LT(dbfs(p), -12.0);
    // A band-limited edge moves by about the peak in one sample; a click
    // (a cut or a jump of phase across the swing) by up to twice that.
    EXPECT_LT(max_step(x, 0, x.size()), p + p / 10);
}

// A minimised window is silent while it stays minimised, and the game's
// time stands still: a tone held when the window went sounds on when it is
// back, for the rest of its length.
TEST(SpeakerCapture, MinimisedWindowIsSilentUntilRestored)
{
    const AudioCapture capture;
    ASSERT_FALSE(capture.dir.empty()) << "no scratch folder for the sound";
    const std::string& path = capture.path;
    ASSERT_TRUE(open_test_window("disk"));
    const int rate = sdl_audio_rate();
    ASSERT_GT(rate, 0) << "the disk audio driver did not open: " << SDL_GetError();
    auto window_event = [](Uint8 what) {
        push_window_event(what);
        be_pump();
    };
    // The times of the steps by the game's own clock: on a busy machine a
    // delay may end late, and the sound follows the game's clock, not the
    // delays asked for.
    delay(150);
    const long long t_tone = be_now_us();
    sound(1000);
    delay(250);
    window_event(SDL_WINDOWEVENT_MINIMIZED);
    const long long t_min = be_now_us();
    const auto away_from = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; i++) {   // 300 ms of real time out of sight
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        be_pump();
    }
    EXPECT_EQ(be_now_us(), t_min) << "the game's clock went on while minimised";
    window_event(SDL_WINDOWEVENT_RESTORED);
    const auto t_restored = std::chrono::steady_clock::now();
    delay(250);
    const long long t_quiet = be_now_us();
    nosound();
    delay(200);
    close_test_window();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> x;
    int16_t s;
    while (in.read((char*)&s, sizeof s)) x.push_back(s);
    const int p = peak(x, 0, x.size());
    ASSERT_GT(p, 0) << "nothing was heard";
    struct Seg { size_t a, b; };
    std::vector<Seg> segs;
    const size_t merge = at_ms(3, rate);
    for (size_t n = 0; n < x.size(); n++) {
        if (std::abs(x[n]) <= p / 10) continue;
        if (!segs.empty() && n - segs.back().b <= merge) segs.back().b = n;
        else segs.push_back(Seg{n, n});
    }
    ASSERT_EQ(segs.size(), 2u) << "sound, silence while minimised, sound";
    const double ms = 1000.0 / rate;
    // The tone sounds until the window goes, is silent while the window is
    // away (real time: the game's clock stood still), and sounds on when it
    // is back, the two parts together as long as the game's own clock says
    // the tone lasted. Against times measured in the run, so a busy machine
    // that stretches the waits stretches the expectations alike.
    const double away = std::chrono::duration<double, std::milli>(t_restored - away_from).count();
    const double tone = (t_quiet - t_tone) / 1000.0;
    EXPECT_GT((segs[1].a - segs[0].b) * ms, away - 60);
    EXPECT_LT((segs[1].a - segs[0].b) * ms, away + 90);
    EXPECT_GT((segs[0].b - segs[0].a + segs[1].b - segs[1].a) * ms, tone - 40);
    EXPECT_LT((segs[0].b - segs[0].a + segs[1].b - segs[1].a) * ms, tone + 60);
    EXPECT_NEAR(frequency(x, segs[0].a + at_ms(20, rate), segs[0].b - at_ms(20, rate), rate), sdl_speaker_hz(1000), 5.0);
    EXPECT_NEAR(frequency(x, segs[1].a + at_ms(20, rate), segs[1].b - at_ms(20, rate), rate), sdl_speaker_hz(1000), 5.0);
    // Faded, not cut: from full level to the silence (and back) takes
    // milliseconds, not the sample or two of a cut.
    auto last_above = [&](size_t a, size_t b, int level) {
        size_t k = a;
        for (size_t n = a; n <= b; n++)
            if (std::abs(x[n]) > level) k = n;
        return k;
    };
    auto first_above = [&](size_t a, size_t b, int level) {
        for (size_t n = a; n <= b; n++)
            if (std::abs(x[n]) > level) return n;
        return b;
    };
    const int high = p * 9 / 10, low = p / 10;
    EXPECT_GT((last_above(segs[0].a, segs[0].b, low) - last_above(segs[0].a, segs[0].b, high)) * ms, 2.0)
        << "cut off when minimised";
    EXPECT_GT((first_above(segs[1].a, segs[1].b, high) - first_above(segs[1].a, segs[1].b, low)) * ms, 2.0)
        << "cut in when restored";
}

}  // namespace
