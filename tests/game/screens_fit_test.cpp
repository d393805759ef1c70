// Every text the game's screens draw stands inside its frame, with at least
// one pixel between its ink and the frame's lines, and the version label
// stands on the title's baseline. The screens are the game's own, drawn
// with the shipped fonts; the names hold every character the name field
// accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/gfx_util.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/pc_core.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "support/harness.h"
#include "ui/ui.h"

using namespace gfxtest;

namespace {

struct Rect { int x1, y1, x2, y2; };

// Where a screen's text may stand: inside the frames whose outer line is
// `lines` and which are `t` pixels thick, one pixel clear of them.
Rect room_inside(Rect lines, int t) { return Rect{lines.x1 + t + 1, lines.y1 + t + 1, lines.x2 - t - 1, lines.y2 - t - 1}; }

bool inside(const Rect& r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// One screen as the game leaves it while it waits for a key.
struct ScreenCase {
    std::string what;
    Screen shot;
    Rect area;                 // the panel or box the text belongs to
    std::vector<Rect> rooms;   // where its text may stand
    std::vector<int> colours;  // the colours of its text (and highlight bars)
};

// Every text pixel of the area lies in one of the rooms, and every room
// holds some text (so the case did draw what it was meant to).
void expect_text_in_rooms(const ScreenCase& c) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.shot.empty()) << "no picture was taken";
    std::vector<int> in_room(c.rooms.size(), 0);
    int outside = 0;
    std::string first;
    for (int y = c.area.y1; y <= c.area.y2; ++y)
        for (int x = c.area.x1; x <= c.area.x2; ++x) {
            bool text = false;
            for (int col : c.colours) text = text || at(c.shot, x, y) == col;
            if (!text) continue;
            bool placed = false;
            for (size_t i = 0; i < c.rooms.size(); ++i)
                if (inside(c.rooms[i], x, y)) { ++in_room[i]; placed = true; }
            if (!placed && outside++ < 8) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    EXPECT_EQ(outside, 0) << "text pixels on or next to a frame line:" << first;
    for (size_t i = 0; i < c.rooms.size(); ++i)
        EXPECT_GT(in_room[i], 0) << "room " << i << " (" << c.rooms[i].x1 << "," << c.rooms[i].y1 << ")-("
                                 << c.rooms[i].x2 << "," << c.rooms[i].y2 << ") holds no text";
}

void take(void* arg) { *static_cast<Screen*>(arg) = snapshot(); }

int32_t now_tick() { return pc_ticks_at(be_now_us()); }

// Runs a screen that waits for a key: the picture is taken `at` ticks from
// now, then Enter is pressed.
Screen shot_of(void (*screen)(), int at) {
    Screen s;
    at += now_tick();
    hl_at_tick(at, take, &s);
    hl_script_add(at + 2, 13, 0x1C);
    run_catching(screen);
    return s;
}

// Every character the name field takes, in names that fit the field.
std::vector<std::string> names_of_every_accepted_character() {
    std::vector<std::string> names(1);
    for (int c = 1; c < 256; ++c) {
        if (!is_name_char(uint8_t(c))) continue;
        if (names.back().size() == 20) names.emplace_back();
        names.back() += char(c);
    }
    return names;
}

class ScreenText : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_graphics();
        saved_script_font = script_font;
        script_font = int16_t(installuserfont("tscr.chr"));
        ASSERT_EQ(alloc_scores(), 1);
        ASSERT_EQ(write_default_scores("score.scr"), 0);
        ASSERT_EQ(load_scores("score.scr"), 0);
    }
    void TearDown() override {
        free_scores();
        score = 0;
        script_font = saved_script_font;
    }
    ScratchDir dir;
    int16_t saved_script_font = 0;
};

// The table panel's rooms: the name and score frames of the ten rows.
std::vector<Rect> table_rooms() {
    std::vector<Rect> rooms;
    for (int i = 0; i < 10; ++i) {
        const int top = 105 + 15 + i * 30;
        rooms.push_back(room_inside(Rect{30, top, 519, top + 25}, 1));
        rooms.push_back(room_inside(Rect{524, top, 609, top + 25}, 1));
    }
    return rooms;
}

TEST_F(ScreenText, EveryTextStandsInsideItsFrame) {
    const std::vector<std::string> names = names_of_every_accepted_character();
    ASSERT_GE(names.size(), 4u);
    std::vector<ScreenCase> cases;

    // The main menu: the entries inside the engraved line.
    cases.push_back({"main menu", shot_of([] { main_menu(); }, 2), Rect{155, 190, 484, 389},
                     {room_inside(Rect{165, 200, 474, 379}, 1)}, {YELLOW, BLUE}});

    // The table of best scores, its names holding every accepted character.
    for (size_t i = 0; i < names.size() && i < 10; ++i) insert_score(names[i].c_str(), 90000 - int32_t(i), int16_t(i));
    const Screen table = shot_of(show_high_scores, 2);
    cases.push_back({"score table", table, Rect{20, 105, 619, 439}, table_rooms(), {YELLOW, BLUE}});
    cases.push_back({"score heading", table, Rect{20, 40, 619, 100}, {room_inside(Rect{20, 40, 619, 100}, 3)}, {BLUE}});

    // A name typed into the table, a few characters at a time, in the
    // first row and in the last.
    for (size_t n = 0; n < names.size(); ++n) {
        clearviewport();
        score = n % 2 ? 90001 : 1;
        ASSERT_EQ(load_scores("score.scr"), 0);
        Screen typed;
        int32_t t = now_tick() + 2;
        for (char c : names[n]) hl_script_add(t++, uint8_t(c), 0);
        hl_at_tick(t + 1, take, &typed);
        hl_script_add(t + 2, 13, 0x1C);
        run_catching(enter_high_score);
        cases.push_back({"name entry \"" + names[n] + "\"", typed, Rect{20, 105, 619, 439}, table_rooms(), {YELLOW, BLUE}});
        write_default_scores("score.scr");
    }
    ASSERT_EQ(load_scores("score.scr"), 0);

    // The modal boxes, over the title.
    clearviewport();
    run_catching(draw_title);
    struct Box { const char* what; void (*show)(); Rect rings; std::vector<int> colours; };
    const int qw_abandon = [] {
        settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 1);
        return textwidth("Do you want to abandon game? ") + textwidth("Yes No") + 50;
    }();
    const int qw_exit = [] {
        settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 1);
        return textwidth("Do you want to exit game? ") + textwidth("Yes No") + 50;
    }();
    const Box boxes[] = {
        {"abandon question", [] { ask_yes_no("Do you want to abandon game? "); },
         Rect{319 - qw_abandon / 2, 214, 319 - qw_abandon / 2 + qw_abandon, 264}, {YELLOW, BLUE}},
        {"exit question", [] { ask_yes_no("Do you want to exit game? "); },
         Rect{319 - qw_exit / 2, 214, 319 - qw_exit / 2 + qw_exit, 264}, {YELLOW, BLUE}},
        {"credits", show_credits, Rect{79, 154, 559, 324}, {BLUE}},
        {"not implemented", show_not_implemented, Rect{169, 216, 469, 262}, {BLUE}},
    };
    for (const Box& b : boxes)
        cases.push_back({b.what, shot_of(b.show, 2), b.rings, {room_inside(b.rings, 3)}, b.colours});

    for (const ScreenCase& c : cases) expect_text_in_rooms(c);
}

// The version label's bottom row is the title's baseline: the foot of its
// capitals, the lowest row of "Zum - Pek" (it has no descenders).
TEST_F(ScreenText, VersionLabelStandsOnTheTitlesBaseline) {
    run_catching(draw_title);
    const Screen s = snapshot();
    const Box title = bounds(pixels_of(s, YELLOW));
    const Box label = bounds(pixels_of(s, LIGHTRED));
    ASSERT_GE(title.x2, 0);
    ASSERT_GE(label.x2, 0);
    EXPECT_EQ(label.y2, title.y2);
    EXPECT_GT(label.x1, title.x2) << "the label stands right of the title";
    // The title's capitals start below y = 10, where it is placed: the text
    // cell has room above them.
    EXPECT_GT(title.y1, 10);
}

}  // namespace
