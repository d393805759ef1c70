// The keyboard buffer and typematic repeat: what getch and kbhit give for
// the keystrokes put in, a full buffer, and repeats in emulated time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/headless/headless.h"
#include "support/harness.h"

namespace {

// An ascii of 0 marks an extended key, which getch hands out as two bytes: 0, then the scan code.
struct Key { int ascii, scan; };

// Reads every byte waiting, checking that kbhit holds until the last one.
std::vector<int> drain() {
    // getch is called only after kbhit has said yes, since with nothing waiting it would wait for
    // a key.
    std::vector<int> out;
    while (kbhit()) out.push_back(getch());
    return out;
}

// keys counts keystrokes and bytes counts getch results, so the two differ in length when extended
// keys occur: F1, 'x', F10 are three keys but five bytes.
struct BufferCase {
    const char* what;
    std::vector<Key> keys;
    std::vector<int> bytes;
};

// The parameterised cases run as Keys/KeyBuffer, so the plain TEST(KeyBuffer, ...) cases below
// form a separate suite and do not use this class.
class KeyBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(KeyBuffer, GetchGivesTheBytesOfEachKeystroke) {
    hl_reset();
    // kb_push answers 1 for a stored keystroke and 0 for a dropped one, so a case may hold at most
    // KB_CAPACITY keys.
    for (const Key& k : GetParam().keys) ASSERT_EQ(kb_push(k.ascii, k.scan), 1);
    EXPECT_EQ(drain(), GetParam().bytes);
    EXPECT_EQ(kbhit(), 0);
}

// The 0xE9 case guards against sign extension: taken as a signed char it would come back as -23
// instead of 233.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyBuffer,
    ::testing::Values(
        BufferCase{"letters keep their case", {{'a', 0x1E}, {'A', 0x1E}}, {'a', 'A'}},
        BufferCase{"enter esc backspace tab space", {{13, 0x1C}, {27, 1}, {8, 0x0E}, {9, 0x0F}, {32, 0x39}},
                   {13, 27, 8, 9, 32}},
        BufferCase{"arrows are 0 then the scan code", {{0, 72}, {0, 80}, {0, 75}, {0, 77}},
                   {0, 72, 0, 80, 0, 75, 0, 77}},
        BufferCase{"home end pgup pgdn ins del", {{0, 71}, {0, 79}, {0, 73}, {0, 81}, {0, 82}, {0, 83}},
                   {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
        BufferCase{"F1 and F10 among ordinary keys", {{0, 59}, {'x', 0x2D}, {0, 68}}, {0, 59, 'x', 0, 68}},
        BufferCase{"a high byte comes back as 0..255", {{0xE9, 0}}, {0xE9}}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return "Case" + std::to_string(info.index); });

// kb_count counts whole keystrokes and kbhit looks for bytes, so they disagree halfway through an
// extended key. If kbhit said 0 there, a polling program would leave the scan code unread.
TEST(KeyBuffer, KbhitStaysTrueBetweenTheTwoBytesOfAnExtendedKey) {
    hl_reset();
    kb_push(0, 72);
    ASSERT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kb_count(), 0) << "the keystroke has left the buffer";
    EXPECT_EQ(kbhit(), 1) << "but its second byte is still waiting";
    EXPECT_EQ(getch(), 72);
    EXPECT_EQ(kbhit(), 0);
}

TEST(KeyBuffer, AFullBufferDropsNewKeysAndKeepsTheOldOnes) {
    hl_reset();
    for (int i = 0; i < KB_CAPACITY; i++) ASSERT_EQ(kb_push('a' + i, 0), 1) << i;
    EXPECT_EQ(kb_push('!', 0), 0);
    // An extended key is refused as a whole; a lone 0 in the buffer would put later reads out of
    // step.
    EXPECT_EQ(kb_push(0, 72), 0);
    EXPECT_EQ(kb_count(), KB_CAPACITY);
    std::vector<int> want;
    for (int i = 0; i < KB_CAPACITY; i++) want.push_back('a' + i);
    EXPECT_EQ(drain(), want);
    // Room again once read; the ring wraps around correctly.
    for (int i = 0; i < 5; i++) ASSERT_EQ(kb_push('0' + i, 0), 1);
    EXPECT_EQ(drain(), (std::vector<int>{'0', '1', '2', '3', '4'}));
}

TEST(KeyBuffer, ClearDropsWaitingKeysAndAHalfReadExtendedKey) {
    hl_reset();
    kb_push(0, 80);
    kb_push('q', 0x10);
    // Takes the 0 and leaves 80 pending outside the buffer. kb_clear has to drop that as well as
    // the queued 'q', or the last getch would give 80 instead of 'z'.
    ASSERT_EQ(getch(), 0);
    kb_clear();
    EXPECT_EQ(kb_count(), 0);
    EXPECT_EQ(kbhit(), 0);
    kb_push('z', 0x2C);
    EXPECT_EQ(getch(), 'z') << "no stale scan code before the next key";
}

TEST(KeyBuffer, GetchWaitsForTheScriptedKey) {
    hl_reset();
    hl_script_add(5, 'k', 0x25);
    EXPECT_EQ(getch(), 'k');
    long long t = be_now_us();
    // Five ticks are a little over 274625 us, as a tick is slightly longer than 54925. The upper
    // bound allows one millisecond of polling and one microsecond of rounding.
    EXPECT_GE(t, 5 * 54925);
    EXPECT_LT(t, 5 * 54925 + 1000 + 1) << "wakes within a millisecond of the key";
}

TEST(KeyBuffer, GetchAfterTheScriptEndedEndsTheRunWithStatus3) {
    hl_reset();
    hl_script_add(1, 'a', 0);
    ::testing::internal::CaptureStderr();
    // The first getch uses up the scripted 'a'. The second has nothing left to wait for and ends
    // the run, which run_catching turns into a result, so the test program lives on.
    RunResult r = run_catching([] {
        getch();
        getch();
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(err.find("zumpek-headless: waiting for a key after the key script ended"), std::string::npos);
}

// ---- Typematic repeat ----

constexpr long long DELAY = 500000;
constexpr long long PERIOD = 91743;  // about 10.9 per second

TEST(Typematic, FirstRepeatAfterHalfASecondThenAboutElevenPerSecond) {
    hl_reset();
    // The first argument identifies the key and is what kb_key_up matches later; then come ascii,
    // scan code and the time of the press in microseconds.
    kb_key_down(1, 0, 77, 0);
    EXPECT_EQ(kb_count(), 1) << "the press itself is a keystroke at once";
    EXPECT_EQ(kb_next_repeat_us(), DELAY);
    // Each due time is tried one microsecond early and then exactly: nothing at 499999, a repeat
    // at 500000, nothing at 591742, a repeat at 591743.
    kb_update(DELAY - 1);
    EXPECT_EQ(kb_count(), 1);
    kb_update(DELAY);
    EXPECT_EQ(kb_count(), 2);
    kb_update(DELAY + PERIOD - 1);
    EXPECT_EQ(kb_count(), 2);
    kb_update(DELAY + PERIOD);
    EXPECT_EQ(kb_count(), 3);
    kb_clear();
    // One second of holding after the delay gives 10 or 11 repeats.
    long long t = DELAY + PERIOD;
    int got = 0;
    // Counting and clearing every millisecond keeps a full buffer from hiding repeats. The tenth
    // falls 917430 us after t and the eleventh at 1009173, just past the window.
    for (long long now = t + 1000; now <= t + 1000000; now += 1000) {
        kb_update(now);
        got += kb_count();
        kb_clear();
    }
    EXPECT_GE(got, 10);
    EXPECT_LE(got, 11);
}

TEST(Typematic, RepeatsAreWholeExtendedKeys) {
    hl_reset();
    kb_key_down(7, 0, 72, 0);
    // A single late update delivers everything due by then: the press and two repeats, six bytes
    // in all.
    kb_update(DELAY + PERIOD);
    EXPECT_EQ(drain(), (std::vector<int>{0, 72, 0, 72, 0, 72}));
}

TEST(Typematic, ReleaseStopsTheRepeat) {
    struct Case { const char* what; void (*release)(); int repeats; };
    const Case cases[] = {
        {"releasing the key", [] { kb_key_up(1); }, 0},
        {"losing the focus", [] { kb_release_all(); }, 0},
        {"releasing some other key", [] { kb_key_up(2); }, 1},
    };
    for (const Case& c : cases) {
        hl_reset();
        kb_key_down(1, 'a', 0x1E, 0);
        c.release();
        kb_update(DELAY);
        EXPECT_EQ(kb_count(), 1 + c.repeats) << c.what;
        // A negative time from kb_next_repeat_us means that no repeat is pending.
        EXPECT_EQ(kb_next_repeat_us() >= 0, c.repeats > 0) << c.what;
    }
}

TEST(Typematic, OnlyTheKeyPressedLastRepeats) {
    hl_reset();
    kb_key_down(1, 'a', 0x1E, 0);
    kb_key_down(2, 'b', 0x30, 200000);
    kb_update(DELAY);  // 'a' would repeat now, but 'b' took over
    EXPECT_EQ(drain(), (std::vector<int>{'a', 'b'}));
    // The delay runs from the press of 'b' at 200000, so its first repeat is due at 700000.
    kb_update(200000 + DELAY);
    EXPECT_EQ(drain(), (std::vector<int>{'b'}));
    kb_key_up(2);  // 'a' is still held, but does not start again
    kb_update(5000000);
    EXPECT_EQ(kb_count(), 0);
}

TEST(Typematic, ALongStallFillsTheBufferAndKeepsTheRhythm) {
    hl_reset();
    kb_key_down(1, 'r', 0x13, 0);
    // 101 repeats are due here, at DELAY plus 0 to 100 periods. What does not fit in the buffer is
    // dropped, not saved for later.
    kb_update(DELAY + 100 * PERIOD);
    EXPECT_EQ(kb_count(), KB_CAPACITY);
    // The next repeat stays on the grid set by the press, at 9766043 us, and lies one period after
    // the last one due.
    EXPECT_EQ(kb_next_repeat_us(), DELAY + 101 * PERIOD);
}

TEST(Typematic, HeldKeysRepeatWhileTheProgramWaits) {
    hl_reset();
    kb_key_down(1, 0, 75, 0);
    std::vector<int> bytes;
    // No script is set, yet getch must not end the run with status 3, because the held key still
    // has repeats to come.
    RunResult r = run_catching([&] {
        for (int i = 0; i < 3; i++) {
            bytes.push_back(getch());
            bytes.push_back(getch());
        }
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(bytes, (std::vector<int>{0, 75, 0, 75, 0, 75}));
    // The keystrokes come at 0, 500000 and 591743 us, and reading the second byte of each takes no
    // time.
    EXPECT_EQ(be_now_us(), DELAY + PERIOD) << "the third keystroke is the second repeat";
}

}  // namespace
