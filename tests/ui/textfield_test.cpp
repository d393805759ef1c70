// The text entry field: what it accepts, its length and room limits,
// Backspace without a trace, and extended keys typing their scan codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/conio.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "support/harness.h"
#include "ui/ui.h"

namespace {

// Every byte code from 0 to 255 is tried, so the refused characters are pinned down as firmly as
// the accepted ones.
TEST(IsNameChar, ExactlyTheNameCharacters) {
    const std::string accepted =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "
        "!\"#$%&'()*-.:;<=>?^_{}";
    for (int c = 0; c < 256; ++c) {
        // The list is pure ASCII, so codes from 128 up match nothing in it and are expected to be
        // refused, as is code 0.
        bool expected = c != 0 && accepted.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(is_name_char(static_cast<uint8_t>(c)), expected ? 1 : 0) << "code " << c;
    }
}

// One keystroke as the key script takes it. An ascii of 0 marks an extended key, told apart by its
// scan code: {0, 72} is the up arrow.
struct Key { int ascii, scan; };
const Key kEnter{13, 0x1C}, kBack{8, 0x0E};

// Types the keys, one per tick, into a field at (100, 50) in the default
// font, colour 14 on 0.
std::string type_into_field(const std::vector<Key>& keys, int16_t max_len, int16_t right, char* buf) {
    int tick = 1;
    for (const Key& k : keys) hl_script_add(tick++, k.ascii, k.scan);
    // The keys must end with Enter or a line feed, or the field goes on waiting and the check
    // below fails.
    RunResult r = run_catching([&] { edit_text_field(100, 50, buf, max_len, right, 14, 0); });
    EXPECT_FALSE(r.exited) << "the field was still waiting for a key";
    return std::string(buf);
}

std::vector<Key> text_keys(const char* s) {
    std::vector<Key> keys;
    // The cast keeps a byte above 127 from turning negative where char is signed.
    for (; *s; ++s) keys.push_back(Key{static_cast<unsigned char>(*s), 0});
    return keys;
}

// Lets the cases chain typed text with special keys. A bare brace list cannot be an operand, so
// they spell out std::vector<Key>{...}.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FieldCase {
    const char* name;
    std::vector<Key> keys;
    // Counts characters without the terminator: with 3, "abcdef" leaves "abc".
    int16_t max_len;
    const char* expected;
};

class EditTextField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EditTextField, Result) {
    const FieldCase& c = GetParam();
    fresh_graphics();
    char buf[32];
    // With no zero byte in the buffer beforehand, enter_on_empty passes only if the field writes
    // the terminator itself.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(type_into_field(c.keys, c.max_len, 600, buf), c.expected);
    EXPECT_EQ(getcolor(), 0);  // left at the background colour
}

// With max_len 3, "abcd" stops at "abc", Backspace leaves "ab", x makes "abx" and y is refused. An
// extended key passes the same character test by its scan code: 72, 80, 75 and 77 are H, P, K and
// M, while 64 is '@' and is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditTextField,
    ::testing::Values(
        FieldCase{"enter_on_empty", {kEnter}, 10, ""},
        FieldCase{"line_feed_ends_too", text_keys("ok") + std::vector<Key>{{10, 0}}, 10, "ok"},
        FieldCase{"backspace_on_empty", {kBack, kBack, {'a', 0}, kEnter}, 10, "a"},
        FieldCase{"max_len_stops_typing", text_keys("abcdef") + std::vector<Key>{kEnter}, 3, "abc"},
        FieldCase{"backspace_and_enter_work_when_full",
                  text_keys("abcd") + std::vector<Key>{kBack} + text_keys("xy") + std::vector<Key>{kEnter}, 3, "abx"},
        FieldCase{"refused_keys", {{'+', 0}, {'/', 0}, {'~', 0}, {',', 0}, {'@', 0}, {0xE9, 0}, {0x80, 0},
                                   {0xFF, 0}, {27, 1}, {9, 0x0F}, {0, 64}, {'a', 0}, kEnter}, 10, "a"},
        FieldCase{"accepted_punctuation", text_keys(" _{}!?") + std::vector<Key>{kEnter}, 10, " _{}!?"},
        FieldCase{"letters_keep_their_case", text_keys("aB9") + std::vector<Key>{kEnter}, 10, "aB9"},
        FieldCase{"arrows_type_hpkm", {{0, 72}, {0, 80}, {0, 75}, {0, 77}, kEnter}, 10, "HPKM"},
        FieldCase{"home_end_f1_f7", {{0, 71}, {0, 79}, {0, 59}, {0, 65}, kEnter}, 10, "GO;A"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The room test uses the widest character (8 pixels in the default font):
// a character is taken only while x + the text's width < right - 8.
TEST(EditTextFieldRoom, NothingEverReachesRight) {
    // Right 132 gives the limit 124: characters go in at 100, 108 and 116, but 124 < 124 fails, so
    // 3 fit. Right 133 moves the limit to 125 and lets a fourth in, ending at pixel 131.
    struct { int16_t right; size_t chars; } cases[] = {{132, 3}, {133, 4}, {108, 0}, {109, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        fresh_graphics();
        char buf[32];
        // A max_len of 20 exceeds the eight letters typed, so only the room can stop them.
        std::string got = type_into_field(text_keys("abcdefgh") + std::vector<Key>{kEnter}, 20, c.right, buf);
        EXPECT_EQ(got.size(), c.chars);
        const uint8_t* px = gfx_pixels();
        for (int y = 0; y < GFX_H; ++y)
            for (int x = c.right; x < GFX_W; ++x)
                ASSERT_EQ(px[y * GFX_W + x], 0) << "pixel at " << x << "," << y;
    }
}

// a, Backspace, b: the screen shows exactly "b" (the cursor gone after
// Enter), as if the a had never been typed.
TEST(EditTextFieldLook, BackspaceLeavesNoTrace) {
    fresh_graphics();
    // On a background other than 0, anything erased in the wrong colour would show.
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 639, 479);
    char buf[32];
    int tick = 1;
    for (Key k : {Key{'a', 0}, kBack, Key{'b', 0}, kEnter}) hl_script_add(tick++, k.ascii, k.scan);
    edit_text_field(100, 50, buf, 10, 600, 14, 1);
    EXPECT_STREQ(buf, "b");
    // Copied now, because the expected picture is drawn on the same screen next.
    std::vector<uint8_t> got(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);

    fresh_graphics();
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 639, 479);
    setcolor(14);
    outtextxy(100, 50, "b");
    std::vector<uint8_t> want(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_TRUE(got == want);
}

// While the field waits, the cursor stands right after the text.
TEST(EditTextFieldLook, CursorFollowsTheText) {
    fresh_graphics();
    char buf[32];
    std::vector<uint8_t> shot;
    hl_script_add(1, 'W', 0);
    hl_script_add(3, 13, 0x1C);
    // Tick 2 falls between the W and the Enter, so the picture is taken while the field still
    // waits. The lambda captures nothing and gets the vector through arg.
    hl_at_tick(2, [](void* arg) {
        auto* s = static_cast<std::vector<uint8_t>*>(arg);
        s->assign(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    }, &shot);
    edit_text_field(100, 50, buf, 10, 600, 14, 0);
    // An empty shot means the tick 2 callback never ran.
    ASSERT_FALSE(shot.empty());

    fresh_graphics();
    setcolor(14);
    outtextxy(100, 50, "W");
    // 108 is the field's start, 100, plus the 8 pixels of the W.
    outtextxy(108, 50, "_");
    std::vector<uint8_t> want(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_TRUE(shot == want);
}

}  // namespace
