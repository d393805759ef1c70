// The key reader, the flush, the pause and the retrace wait, driven through
// the real key buffer and the emulated retrace port.
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

struct KeyCase {
    const char* name;
    int ascii, scan;
    int expected;
};

class ReadKeyFolding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReadKeyFolding, OneCodePerKeystroke) {
    const KeyCase& k = GetParam();
    hl_reset();
    ASSERT_EQ(kb_push(k.ascii, k.scan), 1);
    kb_push('z', 0x2C);  // the next key must still be there, untouched
    EXPECT_EQ(read_key(), k.expected);
    EXPECT_EQ(read_key(), 'Z');
    EXPECT_EQ(kbhit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadKeyFolding,
    ::testing::Values(
        KeyCase{"lower_a", 'a', 0x1E, 65}, KeyCase{"upper_A", 'A', 0x1E, 65},
        KeyCase{"up_arrow", 0, 72, 72}, KeyCase{"upper_H", 'H', 0x23, 72},
        KeyCase{"lower_h", 'h', 0x23, 72}, KeyCase{"ctrl_left", 0, 115, 83},
        KeyCase{"f1", 0, 59, 59}, KeyCase{"enter", 13, 0x1C, 13},
        KeyCase{"lower_z", 'z', 0x2C, 90}, KeyCase{"backquote", '`', 0x29, 96},
        KeyCase{"open_brace", '{', 0x1A, 123}, KeyCase{"code_128", 128, 0, -128},
        KeyCase{"code_225", 225, 0, -31}, KeyCase{"code_255", 255, 0, -1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(FlushKeys, ConsumesBothBytesOfExtendedKeys) {
    hl_reset();
    kb_push(0, 72);     // up arrow
    kb_push('x', 0x2D);
    kb_push(0, 59);     // F1
    flush_keys();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(kb_count(), 0);
    // Nothing of the extended keys is left to be read as a stray scan code.
    kb_push('q', 0x10);
    EXPECT_EQ(read_key(), 'Q');
    EXPECT_EQ(kbhit(), 0);
}

TEST(PauseGame, SilencesAndSwallowsTheKeyThatEndsIt) {
    hl_reset();
    hl_sound_log_keep(1);
    sound(440);
    hl_script_add(5, 0, 77);     // right arrow arrives at tick 5
    hl_script_add(5, 'p', 0x19);
    pause_game();
    EXPECT_GE(bios_clock(), 5);  // it waited for the key
    EXPECT_EQ(kbhit(), 0);       // and swallowed it, both bytes, and the other
    ASSERT_FALSE(hl_sound_log().empty());
    EXPECT_EQ(hl_sound_log().back().hz, 0u);
}

TEST(PauseGame, KeyAlreadyWaitingEndsItAtOnce) {
    hl_reset();
    kb_push(' ', 0x39);
    long long before = be_now_us();
    pause_game();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_LT(be_now_us() - before, 1000);
}

TEST(WaitVretrace, ReturnsAtOnceWhenSwitchedOff) {
    hl_reset();
    int16_t saved = vsync_on;
    vsync_on = 0;
    long long before = be_now_us();
    wait_vretrace();
    wait_vretrace();
    EXPECT_EQ(be_now_us(), before);
    vsync_on = saved;
}

// The display refreshes at 59.94 Hz and each refresh begins with its
// retrace; time 0 lies inside the first one. The wait must skip that
// retrace, already running, and return as the next one starts.
TEST(WaitVretrace, ReturnsAtTheStartOfTheNextRetrace) {
    hl_reset();
    int16_t saved = vsync_on;
    vsync_on = 1;
    const double period = 1e8 / 5994;
    for (int n = 1; n <= 3; ++n) {
        wait_vretrace();
        EXPECT_NEAR(static_cast<double>(be_now_us()), n * period, 1.5) << "retrace " << n;
    }
    vsync_on = saved;
}

}  // namespace
