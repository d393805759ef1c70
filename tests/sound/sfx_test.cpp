// Speaker effects, read back from the headless speaker log: the tones in
// order, their lengths, silence at the end, and nothing at all with sound off.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "sound/sfx.h"
#include "support/harness.h"

namespace {

// The frequencies sounded, in order, with silences dropped and repeats of
// the same frequency merged (reprogramming a tone to itself is no change).
std::vector<unsigned> tones() {
    std::vector<unsigned> out;
    unsigned last = 0;
    for (const HlTone& t : hl_sound_log()) {
        if (t.hz != 0 && t.hz != last) out.push_back(t.hz);
        last = t.hz;
    }
    return out;
}

std::vector<unsigned> merged(const std::vector<unsigned>& in) {
    std::vector<unsigned> out;
    for (unsigned v : in)
        if (out.empty() || out.back() != v) out.push_back(v);
    return out;
}

std::vector<unsigned> run(const std::function<void()>& fn) {
    hl_reset();
    hl_sound_log_keep(1);
    sound_on = 1;
    fn();
    EXPECT_FALSE(hl_sound_log().empty());
    if (!hl_sound_log().empty()) {
        EXPECT_EQ(hl_sound_log().back().hz, 0u) << "speaker left sounding";
    }
    return tones();
}

std::vector<unsigned> range(int from, int to, int step) {
    std::vector<unsigned> v;
    for (int f = from; step > 0 ? f <= to : f >= to; f += step) v.push_back(static_cast<unsigned>(f));
    return v;
}

std::vector<unsigned> chirp(int last) {
    std::vector<unsigned> v;
    for (int i = 20; i <= last; ++i) {
        v.push_back(static_cast<unsigned>(i + 100));
        v.push_back(static_cast<unsigned>(2 * i));
    }
    return merged(v);
}

struct SweepCase {
    int16_t start, end, step, tone_ms, repeats, gap_ms;
    std::vector<unsigned> pass;  // the notes of one pass
};

class Sweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, NotesOfEachPassAndTheirLengths) {
    const SweepCase& c = GetParam();
    hl_reset();
    hl_sound_log_keep(1);
    sound_on = 1;
    long long t0 = be_now_us();
    sfx_sweep(c.start, c.end, c.step, c.tone_ms, c.repeats, c.gap_ms);
    long long total = be_now_us() - t0;

    std::vector<unsigned> want;
    for (int i = 0; i < c.repeats; ++i) want.insert(want.end(), c.pass.begin(), c.pass.end());
    EXPECT_EQ(tones(), want);

    // Every note sounds tone_ms and is followed by silence.
    const auto& log = hl_sound_log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].hz == 0) continue;
        EXPECT_EQ(log[i + 1].hz, 0u);
        long long len = log[i + 1].t_us - log[i].t_us;
        EXPECT_GE(len, c.tone_ms * 1000LL);
        EXPECT_LE(len, c.tone_ms * 1000LL + SOUND_CALL_US);
    }
    long long expect = static_cast<long long>(c.repeats > 0 ? c.repeats : 0) *
                       (static_cast<long long>(c.pass.size()) * c.tone_ms + c.gap_ms) * 1000LL;
    EXPECT_GE(total, expect);
    EXPECT_LE(total, expect + 200LL * static_cast<long long>(want.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Sweep,
    ::testing::Values(
        SweepCase{2000, 250, 50, 5, 1, 0, range(2000, 200, -50)},  // down to 250, then 200
        SweepCase{100, 300, 100, 3, 1, 0, {100, 200, 300, 400}},
        SweepCase{500, 500, 10, 2, 1, 0, {500, 510}},               // start = end: two notes
        SweepCase{1000, 940, 25, 4, 1, 7, {1000, 975, 950, 925}},   // no step lands on end
        SweepCase{300, 400, 60, 1, 3, 20, {300, 360, 420}},         // three passes with gaps
        SweepCase{300, 400, 60, 1, 0, 20, {}},                      // no pass at all
        SweepCase{300, 400, 60, 1, -2, 20, {}},
        SweepCase{300, 400, 0, 1, 1, 0, {}}));                      // a step that never gets there

// A sweep run down past zero: the note below 1 Hz is a silent one of the
// same length, never a wild frequency.
TEST(Sweep, PastZeroEndsInSilence) {
    hl_reset();
    hl_sound_log_keep(1);
    sound_on = 1;
    sfx_sweep(100, 0, 60, 2, 1, 0);
    EXPECT_EQ(tones(), (std::vector<unsigned>{100, 40}));
    EXPECT_GE(be_now_us(), 3 * 2000);
    EXPECT_EQ(hl_sound_log().back().hz, 0u);
}

TEST(Sweep, GapIsSilenceBetweenPasses) {
    hl_reset();
    hl_sound_log_keep(1);
    sound_on = 1;
    sfx_sweep(300, 400, 60, 1, 2, 20);
    const auto& log = hl_sound_log();
    // Find the silence between the last note of pass 1 and the first of pass 2.
    size_t second = 0;
    for (size_t i = 0, notes = 0; i < log.size(); ++i)
        if (log[i].hz != 0 && ++notes == 4) second = i;
    ASSERT_GT(second, 0u);
    EXPECT_EQ(log[second].hz, 300u);
    EXPECT_EQ(log[second - 1].hz, 0u);
    EXPECT_GE(log[second].t_us - log[second - 1].t_us, 20000);
}

TEST(Effects, DeathIsTwoPassesDownFrom2000) {
    std::vector<unsigned> got = run(sfx_death);
    std::vector<unsigned> pass = range(2000, 200, -50);
    ASSERT_EQ(pass.size(), 37u);
    std::vector<unsigned> want = pass;
    want.insert(want.end(), pass.begin(), pass.end());
    EXPECT_EQ(got, want);
    long long total = be_now_us();
    EXPECT_GE(total, 2 * (37 * 5 + 100) * 1000LL);
    EXPECT_LE(total, 2 * (37 * 5 + 100) * 1000LL + 20000);
}

TEST(Effects, ChompAndBarDropChirps) {
    EXPECT_EQ(run(sfx_chomp), chirp(295));
    EXPECT_EQ(run(sfx_bar_drop), chirp(799));
}

TEST(Effects, RestartIsFourChompsBackToBack) {
    std::vector<unsigned> one = run(sfx_chomp);
    std::vector<unsigned> four;
    for (int i = 0; i < 4; ++i) four.insert(four.end(), one.begin(), one.end());
    EXPECT_EQ(run(sfx_restart), four);
    // Silence between the chomps, as each one ends by switching off.
    int silences = 0;
    for (const HlTone& t : hl_sound_log()) silences += t.hz == 0;
    EXPECT_EQ(silences, 4);
}

TEST(Effects, NothingAtAllWithSoundOff) {
    const std::function<void()> effects[] = {
        sfx_death, sfx_chomp, sfx_bar_drop, sfx_restart, [] { sfx_sweep(2000, 250, 50, 5, 2, 100); }};
    for (const auto& fx : effects) {
        hl_reset();
        hl_sound_log_keep(1);
        sound_on = 0;
        fx();
        EXPECT_TRUE(hl_sound_log().empty());
        EXPECT_EQ(be_now_us(), 0);  // returns at once: no wait either
    }
    sound_on = 1;
}

}  // namespace

// The pass counter must reach the largest 16-bit repeat count and stop there,
// never wrap around and play on for ever.
TEST(Sweep, LargestRepeatCountEnds) {
    hl_reset();
    hl_sound_log_keep(1);
    sound_on = 1;
    hl_set_max_ticks(400);   // a sweep that never ends is stopped here
    RunResult r = run_catching([] { sfx_sweep(500, 500, 10, 0, 32767, 0); });
    hl_set_max_ticks(0);
    ASSERT_FALSE(r.exited) << "still sweeping at the tick limit";
    std::vector<unsigned> notes;
    for (const HlTone& t : hl_sound_log())
        if (t.hz != 0) notes.push_back(t.hz);
    ASSERT_EQ(notes.size(), 2u * 32767u);
    EXPECT_EQ(notes.front(), 500u);
    EXPECT_EQ(notes.back(), 510u);
    EXPECT_EQ(hl_sound_log().back().hz, 0u);
}
