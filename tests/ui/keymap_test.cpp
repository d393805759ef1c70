// The player's keys ([keys] in zumpek.ini) as the game reads them: a key
// pressed (a key of the headless script, as a backend's key press) for
// another game key reads as that game key, a key whose game key was given
// other keys reads as nothing, and every key still types its own character
// into a name.
#include <gtest/gtest.h>

#include <string>

#include "platform/conio.h"
#include "platform/headless/headless.h"
#include "platform/keymap.h"
#include "support/harness.h"
#include "ui/ui.h"

namespace {

struct Binding { const char* game; const char* keys; };
struct PressCase {
    const char* label;
    std::vector<Binding> bindings;
    const char* pressed;   // a key name of the key script
    int read;              // what read_key gives for it
};

class BoundKeys : public ::testing::TestWithParam<PressCase> {};

TEST_P(BoundKeys, ReadKeyGivesTheGameKeyItIsBoundTo) {
    const PressCase& c = GetParam();
    hl_reset();
    std::string why;
    for (const Binding& b : c.bindings) ASSERT_TRUE(keymap_bind(b.game, b.keys, &why)) << why;
    ASSERT_TRUE(hl_script_add_name(0, c.pressed));
    hl_script_add_name(0, "z");   // the next key is read as it is
    EXPECT_EQ(read_key(), c.read);
    EXPECT_EQ(read_key(), 'Z');
    EXPECT_EQ(kbhit(), 0) << "both bytes of an extended key are taken";
}

const std::vector<Binding> up_on_w = {{"up", "w, Up"}};
const std::vector<Binding> left_on_a = {{"left", "a"}};
const std::vector<Binding> swapped = {{"y", "N"}, {"n", "Y"}};
const std::vector<Binding> many = {{"space", "F1, Del"}, {"enter", "Space, Enter"}, {"Esc", "q"}};

INSTANTIATE_TEST_SUITE_P(Cases, BoundKeys, ::testing::Values(
    PressCase{"defaults_w_pauses", {}, "w", 'W'},
    PressCase{"defaults_up", {}, "Up", 72},
    PressCase{"w_steers_up", up_on_w, "w", 72},
    PressCase{"capital_w_too", up_on_w, "W", 72},
    PressCase{"up_listed_stays", up_on_w, "Up", 72},
    PressCase{"left_arrow_given_away", left_on_a, "Left", -2},
    PressCase{"a_steers_left", left_on_a, "a", 75},
    PressCase{"other_keys_as_they_are", left_on_a, "Right", 77},
    PressCase{"y_and_n_swapped_y", swapped, "y", 'N'},
    PressCase{"y_and_n_swapped_n", swapped, "n", 'Y'},
    PressCase{"extended_key_to_a_character_key", many, "F1", 32},
    PressCase{"space_to_enter", many, "Space", 13},
    PressCase{"esc_given_away", many, "Esc", -2},
    PressCase{"q_is_esc", many, "q", 27}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.label); });

// A name typed with a bound letter keeps the letter: the binding is the
// game key reader's, not the text's.
TEST(BoundKeys, ANameTypedWithBoundLettersKeepsThem) {
    fresh_graphics();
    std::string why;
    ASSERT_TRUE(keymap_bind("up", "w, Up", &why)) << why;
    ASSERT_TRUE(keymap_bind("enter", "Space, Enter", &why)) << why;
    ASSERT_TRUE(keymap_bind("left", "a", &why)) << why;
    std::string err;
    ASSERT_TRUE(hl_script_parse("1 W a w Space x Enter\n", "keys", &err)) << err;
    char name[16] = {};
    edit_text_field(100, 100, name, 10, 600, 15, 0);
    EXPECT_STREQ(name, "Waw x");
}

// What zumpek.ini may say, and what it may not (each mistake changes nothing).
TEST(BoundKeys, BadBindingsAreRefusedWithTheReason) {
    struct Bad { const char* game; const char* keys; const char* why; };
    const Bad bad[] = {
        {"jump", "Up", "no game key 'jump'"},
        {"up", "Upp", "unknown key 'Upp'"},
        {"up", "w,,Up", "a key name is missing"},
        {"up", "", "a key name is missing"},
        {"down", "F13", "unknown key 'F13'"},
        {"left", "ab", "unknown key 'ab'"},
    };
    for (const Bad& b : bad) {
        keymap_reset();
        const std::string before = keymap_describe();
        std::string why;
        EXPECT_FALSE(keymap_bind(b.game, b.keys, &why)) << b.game << " = " << b.keys;
        EXPECT_NE(why.find(b.why), std::string::npos) << why;
        EXPECT_EQ(keymap_describe(), before) << "a refused line changes nothing";
    }
    keymap_reset();
    std::string why;
    ASSERT_TRUE(keymap_bind("up", "w", &why));
    EXPECT_FALSE(keymap_bind("down", "s, W", &why));
    EXPECT_EQ(why, "W is already the key of up");
    EXPECT_TRUE(keymap_bind("w", "p", &why)) << why;
    EXPECT_TRUE(keymap_bind("up", "Up", &why)) << "a game key bound again takes the new keys";
}

// The help lists the keys in force, with a game key left without any.
TEST(BoundKeys, TheDescriptionShowsTheKeysInForce) {
    keymap_reset();
    std::string why;
    ASSERT_TRUE(keymap_bind("up", "w, Up", &why));
    const std::string d = keymap_describe();
    EXPECT_NE(d.find("move up             W, Up\n"), std::string::npos) << d;
    EXPECT_NE(d.find("pause               (no key)\n"), std::string::npos) << d;
    EXPECT_NE(d.find("move down           Down\n"), std::string::npos) << d;
}

}  // namespace
