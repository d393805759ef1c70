// The side panel's number fields and the score pop-ups.
#include <gtest/gtest.h>

#include <functional>

#include "play/fixture.h"

namespace {

// One panel field: show draws it through the code under test, and the remaining members describe
// the same picture for the test to draw by itself. In the cases below the text is centred in its
// box at 8 pixels per character and size step: the score box runs from 574 to 622 with its middle
// at 598, so "960" (24 pixels) starts at 598 - 12 = 586 and "0" at 594.
struct FieldCase {
    const char* label;
    std::function<void()> show;
    int x1, y1, x2, y2;     // the box
    int tx, ty;             // where the text starts
    const char* text;
    int size;               // default-font size of the text
};

class Fields : public fx::World, public ::testing::WithParamInterface<FieldCase> {};

// The field is compared, one pixel beyond its box all round, with a light
// grey box and the text drawn in blue from the given corner.
TEST_P(Fields, BoxAndTextWhereThePanelWantsThem) {
    const FieldCase& fc = GetParam();
    // Magenta is neither the box nor the text colour, so a box that is too small, too large or
    // shifted leaves a visible difference in the compared region.
    setfillstyle(SOLID_FILL, MAGENTA);
    bar(540, 0, 639, 479);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    fc.show();
    // The settings are read back before the reference is drawn, because that drawing changes them
    // too. A size 2 field has to return to size 1, and the fill has to go from the magenta set
    // above to solid black.
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, DEFAULT_FONT);
    EXPECT_EQ(ts.charsize, 1);
    fillsettingstype fs;
    getfillsettings(&fs);
    EXPECT_EQ(fs.pattern, SOLID_FILL);
    EXPECT_EQ(fs.color, BLACK);
    // Copied now, since the reference is painted over the same place on the screen.
    std::vector<uint8_t> got = fx::region(fc.x1 - 1, fc.y1 - 1, fc.x2 + 1, fc.y2 + 1);

    setfillstyle(SOLID_FILL, MAGENTA);
    bar(540, 0, 639, 479);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(fc.x1, fc.y1, fc.x2, fc.y2);
    setcolor(BLUE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, fc.size);
    outtextxy(fc.tx, fc.ty, fc.text);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    EXPECT_EQ(got, fx::region(fc.x1 - 1, fc.y1 - 1, fc.x2 + 1, fc.y2 + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Panel, Fields,
    ::testing::Values(
        FieldCase{"Level7", [] { show_level_number(7); }, 592, 48, 608, 64, 592, 48, "7", 2},
        FieldCase{"Level12", [] { show_level_number(12); }, 584, 48, 616, 64, 584, 48, "12", 2},
        FieldCase{"Score960", [] { show_score(960); }, 574, 224, 622, 232, 586, 224, "960", 1},
        FieldCase{"Score0", [] { show_score(0); }, 574, 224, 622, 232, 594, 224, "0", 1},
        FieldCase{"TopScore9000", [] { show_top_score(9000); }, 574, 150, 622, 158, 582, 150, "9000", 1},
        FieldCase{"Lives9", [] { show_lives(9); }, 591, 394, 607, 410, 591, 394, "9", 2}),
    [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.label); });

using Popups = fx::World;

// White pixels of a pop-up's text at (100, 100).
int popup_white() {
    // count_colour works on a whole-screen copy. The box it is given is one text line high (8
    // rows) and wide enough for five characters of 8 pixels.
    std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    return fx::count_colour(px, 100, 100, 140, 107, WHITE);
}

// Ageing comes before the expiry check: tick 1 takes the age from 0 to 1 and draws, tick 29 still
// draws at age 29, and tick 30 reaches age 30, erases the text and frees the slot.
TEST_F(Popups, ShownWhiteTwentyNineTimesThenErased) {
    // alloc_popup hands out an index and leaves the slot inactive; the caller fills in the fields
    // and sets active itself.
    int16_t i = alloc_popup();
    ASSERT_EQ(i, 0);
    popups[i].active = 1;
    popups[i].age = 0;
    popups[i].x = 100;
    popups[i].y = 100;
    popup_text(popups[i].text, 100);
    for (int n = 1; n <= 29; n++) {
        // Something passing over the pop-up wipes it between frames.
        setfillstyle(SOLID_FILL, BLACK);
        // With the old text wiped, white pixels found after the tick must come from that tick's
        // own drawing.
        bar(100, 100, 140, 107);
        tick_popups();
        EXPECT_GT(popup_white(), 0) << "tick " << n;
        EXPECT_EQ(popups[i].active, 1);
        EXPECT_EQ(popups[i].age, n);
    }
    tick_popups();
    EXPECT_EQ(popup_white(), 0);
    EXPECT_EQ(popups[i].active, 0);
    EXPECT_EQ(alloc_popup(), 0) << "the slot is free again";
    tick_popups();
    EXPECT_EQ(popups[i].age, 30) << "an inactive pop-up is not aged";
}

// With every slot in use a request erases the oldest pop-up (the first of
// the oldest on a tie) and gets its slot; the others stay as they are.
TEST_F(Popups, WithEverySlotInUseTheOldestIsErasedAndReused) {
    // With slot 6 the one free slot, it is returned although the others are busy, so nothing has
    // to be evicted yet.
    for (PopupSlot& p : popups) p.active = 1;
    popups[6].active = 0;
    EXPECT_EQ(alloc_popup(), 6);
    popups[6].active = 1;

    // Ages stay at 28 or less because the tick that draws the texts adds one: 28 becomes 29, still
    // shown, while 29 would become 30 and expire before the request is made.
    struct { const char* label; int ages[N_POPUPS]; int16_t reused; } cases[] = {
        {"OldestInTheMiddle", {3, 5, 9, 28, 1, 0, 2, 7, 4, 6}, 3},
        {"TieTakesTheFirst", {20, 5, 20, 3, 1, 0, 2, 7, 4, 6}, 0},
        {"OldestLast", {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 9},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        fresh_graphics();
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        for (int i = 0; i < N_POPUPS; i++) {
            popups[i].active = 1;
            popups[i].age = static_cast<int16_t>(k.ages[i]);
            popups[i].x = static_cast<int16_t>(100);
            // Rows 40 pixels apart, from 20 to 380, keep the 8 pixel high texts from overlapping,
            // so each slot's white pixels can be counted separately.
            popups[i].y = static_cast<int16_t>(20 + 40 * i);
            popup_text(popups[i].text, 100 * (i + 1));
        }
        tick_popups();
        // The drawing tick aged the slots, so the table's ages are put back before the request.
        for (int i = 0; i < N_POPUPS; i++) popups[i].age = static_cast<int16_t>(k.ages[i]);
        // A colour other than the pop-ups' white, so that a change left behind by the erasing
        // would show.
        setcolor(LIGHTGREEN);
        int16_t got = -1;
        // run_catching turns an exit inside alloc_popup into a failed assertion with its output.
        RunResult r = run_catching([&] { got = alloc_popup(); });
        ASSERT_FALSE(r.exited) << r.output;
        EXPECT_EQ(got, k.reused);
        EXPECT_EQ(getcolor(), LIGHTGREEN) << "the drawing colour is left as it was";
        std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
        for (int i = 0; i < N_POPUPS; i++) {
            int white = fx::count_colour(px, 100, 20 + 40 * i, 140, 27 + 40 * i, WHITE);
            if (i == k.reused) {
                EXPECT_EQ(white, 0) << "the reused pop-up is erased";
                EXPECT_EQ(popups[i].active, 0);
            } else {
                EXPECT_GT(white, 0) << "pop-up " << i;
                EXPECT_EQ(popups[i].active, 1) << "pop-up " << i;
            }
        }
    }
}

TEST_F(Popups, ClearDrawsNothingEraseBlanksTheActiveOnes) {
    for (int k = 0; k < 3; k++) {
        popups[k].active = 1;
        popups[k].age = 0;
        popups[k].x = static_cast<int16_t>(100);
        popups[k].y = static_cast<int16_t>(100 + 40 * k);
        popup_text(popups[k].text, 300);
    }
    // Draws the three texts at y 100, 140 and 180. The third is counted first, because the later
    // check that its pixels survive would mean nothing if it had never been drawn.
    tick_popups();
    std::vector<uint8_t> shown(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    ASSERT_GT(fx::count_colour(shown, 100, 180, 140, 187, WHITE), 0);
    popups[2].active = 0;   // no longer shown: erase must leave its pixels alone
    erase_popups();
    std::vector<uint8_t> after(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    EXPECT_EQ(fx::count_colour(after, 100, 100, 140, 107, WHITE), 0);
    EXPECT_EQ(fx::count_colour(after, 100, 140, 140, 147, WHITE), 0);
    EXPECT_EQ(fx::count_colour(after, 100, 180, 140, 187, WHITE), fx::count_colour(shown, 100, 180, 140, 187, WHITE));
    for (const PopupSlot& p : popups) EXPECT_EQ(p.active, 0);

    // Slot 1 still has its text and position, so one tick puts it back on the screen and gives
    // clear_popups something it could wrongly wipe.
    popups[1].active = 1;
    tick_popups();
    std::vector<uint8_t> before_clear(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    clear_popups();
    EXPECT_EQ(popups[1].active, 0);
    EXPECT_EQ(before_clear, std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H));
}

struct TextCase {
    int32_t points;
    const char* shown;
};
class PopupText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PopupText, AtMostFiveCharactersAndTheNul) {
    char buffer[10];
    // The filler makes a write beyond POPUP_TEXT_BYTES visible in the spare bytes at the end.
    memset(buffer, '#', sizeof buffer);
    popup_text(buffer, GetParam().points);
    EXPECT_STREQ(buffer, GetParam().shown);
    for (size_t i = POPUP_TEXT_BYTES; i < sizeof buffer; i++) EXPECT_EQ(buffer[i], '#') << "byte " << i;
}

// Values are clamped to what five characters can hold: 99999 at the top, and -9999 at the bottom
// because the minus sign takes one place. 100000 and -10000 are the first values beyond the
// limits, and INT32_MIN has no positive counterpart in 32 bits.
INSTANTIATE_TEST_SUITE_P(Values, PopupText,
                         ::testing::Values(TextCase{100, "100"}, TextCase{0, "0"}, TextCase{4000, "4000"},
                                           TextCase{99999, "99999"}, TextCase{100000, "99999"},
                                           TextCase{2147483647, "99999"}, TextCase{-5, "-5"},
                                           TextCase{-9999, "-9999"}, TextCase{-10000, "-9999"},
                                           TextCase{INT32_MIN, "-9999"}));

TEST_F(Popups, TextWithoutItsNulIsNotReadPastTheBuffer) {
    popups[0].active = 1;
    popups[0].age = 0;
    popups[0].x = 100;
    popups[0].y = 100;
    memcpy(popups[0].text, "1234567", POPUP_TEXT_BYTES);   // the whole buffer, no NUL in it
    tick_popups();
    // The tick itself ends the text at index 5, so "12345" is what gets drawn.
    EXPECT_EQ(popups[0].text[5], '\0');
    std::vector<uint8_t> px(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H);
    // At 8 pixels per character from x = 100, the fifth covers 132 to 139 and a sixth would begin
    // at 140.
    EXPECT_GT(fx::count_colour(px, 132, 100, 139, 107, WHITE), 0) << "fifth character drawn";
    EXPECT_EQ(fx::count_colour(px, 140, 100, 160, 107, WHITE), 0) << "nothing after it";
}

}  // namespace
