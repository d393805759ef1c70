// The Yes/No question, the notice and the credits box: their answers, their
// look, and that each leaves the screen and the settings as it found them.
#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "support/harness.h"
#include "ui/ui.h"

namespace {

const char* const kExitQuestion = "Do you want to exit game? ";

// A busy background that never uses the box's own colours (1, 7, 8, 14, 15),
// so every pixel a box draws can be told from what lay under it.
const uint8_t kBackground[] = {2, 3, 4, 5, 6, 9, 10, 11, 12, 13};
uint8_t background_at(int x, int y) { return kBackground[(x / 3 + y / 5 + (x * y) % 7) % 10]; }

void paint_busy_background() {
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) putpixel(x, y, background_at(x, y));
}

std::vector<uint8_t> screen() { return std::vector<uint8_t>(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H); }

struct Settings {
    int colour;
    textsettingstype text;
    fillsettingstype fill;
};

Settings current_settings() {
    Settings s;
    s.colour = getcolor();
    gettextsettings(&s.text);
    getfillsettings(&s.fill);
    return s;
}

// A caller's settings unlike anything the boxes use.
void set_caller_style() {
    setcolor(5);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 3);
    setfillstyle(HATCH_FILL, 3);
}

long long tick_us(int tick) { return static_cast<long long>(tick) * 65536LL * 1000000LL / 1193182LL; }

struct Rect { int left, top, right, bottom; };

// Every pixel that differs from the background lies inside `r`; returns the
// number of pixels of `colour` inside it.
int changed_only_inside(const std::vector<uint8_t>& s, Rect r, uint8_t colour) {
    int count = 0;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x) {
            bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            uint8_t c = s[y * GFX_W + x];
            if (!inside) {
                if (c != background_at(x, y)) {
                    ADD_FAILURE() << "pixel outside the box changed at " << x << "," << y;
                    return -1;
                }
            } else if (c == colour) {
                ++count;
            }
        }
    return count;
}

int count_in(const std::vector<uint8_t>& s, Rect r, uint8_t colour) {
    int count = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) count += s[y * GFX_W + x] == colour;
    return count;
}

std::string png_path(const char* name) { return std::string(ZP_BINARY_DIR) + "/" + name; }

// ---- The question -----------------------------------------------------------

struct Key { int ascii, scan; };
const Key kEnter{13, 0x1C}, kRight{0, 77}, kLeft{0, 75}, kUp{0, 72}, kEsc{27, 0x01}, kSpace{' ', 0x39};
Key ch(char c) { return Key{c, 0}; }

struct AnswerCase {
    const char* name;
    std::vector<Key> typed_before;  // waiting before the box opens
    std::vector<Key> keys;          // typed while it is open, one per tick
    char expected;
};

class AskYesNo : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AskYesNo, AnswerAndEverythingPutBack) {
    const AnswerCase& c = GetParam();
    fresh_graphics();
    paint_busy_background();
    set_caller_style();
    std::vector<uint8_t> before = screen();
    Settings s0 = current_settings();

    for (const Key& k : c.typed_before) kb_push(k.ascii, k.scan);
    int tick = 1;
    for (const Key& k : c.keys) hl_script_add(tick++, k.ascii, k.scan);

    char answer = 0;
    RunResult r = run_catching([&] { answer = ask_yes_no(kExitQuestion); });
    ASSERT_FALSE(r.exited) << "the box waited for a key after the last one: " << r.output;
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(hl_script_remaining(), 0);

    Settings s1 = current_settings();
    EXPECT_TRUE(screen() == before) << "the screen under the box was not put back";
    EXPECT_EQ(s1.colour, s0.colour);
    EXPECT_EQ(s1.text.font, s0.text.font);
    EXPECT_EQ(s1.text.direction, s0.text.direction);
    EXPECT_EQ(s1.text.charsize, s0.text.charsize);
    EXPECT_EQ(s1.fill.pattern, s0.fill.pattern);
    EXPECT_EQ(s1.fill.color, s0.fill.color);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AskYesNo,
    ::testing::Values(
        AnswerCase{"enter_at_once", {}, {kEnter}, 'Y'},
        AnswerCase{"right_enter", {}, {kRight, kEnter}, 'N'},
        AnswerCase{"right_right_enter", {}, {kRight, kRight, kEnter}, 'Y'},
        AnswerCase{"left_moves_to_no", {}, {kLeft, kEnter}, 'N'},
        AnswerCase{"letter_m_toggles_like_right", {}, {ch('m'), kEnter}, 'N'},
        AnswerCase{"lower_y", {}, {ch('y')}, 'Y'},
        AnswerCase{"upper_y_after_right", {}, {kRight, ch('Y')}, 'Y'},
        AnswerCase{"lower_n", {}, {ch('n')}, 'N'},
        AnswerCase{"upper_n", {}, {ch('N')}, 'N'},
        AnswerCase{"esc_and_others_ignored", {}, {kEsc, kSpace, ch('q'), kUp, ch('1'), kEnter}, 'Y'},
        AnswerCase{"ignored_keys_keep_no", {}, {kRight, kEsc, ch('x'), kEnter}, 'N'},
        AnswerCase{"keys_before_the_box_do_not_answer", {ch('n'), kRight, kEnter}, {kEnter}, 'Y'},
        AnswerCase{"typed_y_before_then_no", {ch('y')}, {ch('n')}, 'N'}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

struct QuestionGeometry {
    int left, top, right, bottom, ty, yes_x, no_x, yes_w, no_w, th;
};

QuestionGeometry question_geometry(const char* q) {
    settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 1);
    QuestionGeometry g;
    int w = textwidth(q) + textwidth("Yes No") + 50;
    g.left = 639 / 2 - w / 2;
    g.top = 479 / 2 - 25;
    g.right = g.left + w;
    g.bottom = g.top + 50;
    g.ty = g.top + (g.bottom - g.top - textheight("H")) / 2;
    g.yes_x = g.left + 25 + textwidth(q) + 1;
    g.no_x = g.yes_x + textwidth("Yes ");
    g.yes_w = textwidth("Yes");
    g.no_w = textwidth("No");
    g.th = textheight("Yes");
    return g;
}

struct Snapshot {
    std::vector<uint8_t> pixels;
    long long t_us = -1;
    const char* png = nullptr;
};

void take_snapshot(void* arg) {
    Snapshot* s = static_cast<Snapshot*>(arg);
    s->pixels = screen();
    s->t_us = be_now_us();
    if (s->png) hl_write_png(s->png);
}

TEST(AskYesNoLook, BoxSizedToTheQuestionAndCentred) {
    fresh_graphics();
    paint_busy_background();
    set_caller_style();
    QuestionGeometry g = question_geometry(kExitQuestion);
    set_caller_style();

    std::string png = png_path("ui-question.png");
    Snapshot open;
    open.png = png.c_str();
    hl_at_tick(1, take_snapshot, &open);
    hl_script_add(3, 13, 0x1C);
    ask_yes_no(kExitQuestion);
    ASSERT_FALSE(open.pixels.empty());
    const std::vector<uint8_t>& s = open.pixels;
    auto px = [&](int x, int y) { return s[y * GFX_W + x]; };

    // The width is that of the question plus that of "Yes No" plus 50: the
    // rings stand exactly there.
    EXPECT_EQ(g.top, 214);
    EXPECT_EQ(g.bottom, 264);
    int mid = (g.top + g.bottom) / 2;
    EXPECT_EQ(px(g.left, mid), 15);
    EXPECT_EQ(px(g.right, mid), 8);
    EXPECT_EQ(px(g.left + 1, mid), 7);
    EXPECT_EQ(px(g.left + 2, mid), 8);
    EXPECT_EQ(px(g.right - 2, mid), 15);
    EXPECT_EQ(px(g.left - 1, mid), background_at(g.left - 1, mid));
    EXPECT_EQ(px(g.right + 1, mid), background_at(g.right + 1, mid));
    EXPECT_EQ(px(319, g.top), 15);
    EXPECT_EQ(px(319, g.bottom), 8);
    // Centred: as much room on each side, give or take the odd pixel.
    EXPECT_LE(std::abs((g.left - 0) - (639 - g.right)), 1);

    // Only the box changed, and its text is blue inside it.
    EXPECT_GT(changed_only_inside(s, Rect{g.left, g.top, g.right, g.bottom}, 1), 0);
    EXPECT_GT(count_in(s, Rect{g.left + 25, g.ty, g.yes_x - 2, g.ty + g.th}, 1), 0) << "question not drawn";
    // Yes is highlighted at first: a yellow bar round it, a grey one round No.
    EXPECT_EQ(px(g.yes_x - 1, g.ty - 1), 14);
    EXPECT_EQ(px(g.yes_x + g.yes_w + 1, g.ty + g.th + 1), 14);
    EXPECT_EQ(px(g.no_x - 1, g.ty - 1), 7);
    EXPECT_EQ(px(g.no_x + g.no_w + 1, g.ty + g.th + 1), 7);
    EXPECT_GT(count_in(s, Rect{g.yes_x, g.ty, g.yes_x + g.yes_w, g.ty + g.th}, 1), 0);
    EXPECT_GT(count_in(s, Rect{g.no_x, g.ty, g.no_x + g.no_w, g.ty + g.th}, 1), 0);
    EXPECT_LE(g.no_x + g.no_w + 1, g.right - 3) << "No does not fit in its box";
}

// y and n answer at once, but the chosen answer stays highlighted 100 ms.
TEST(AskYesNoLook, LetterHighlightsItsChoiceFor100ms) {
    fresh_graphics();
    paint_busy_background();
    QuestionGeometry g = question_geometry(kExitQuestion);
    Snapshot during;
    hl_script_add(2, 'n', 0x31);
    hl_at_tick(3, take_snapshot, &during);  // tick 3 falls inside the 100 ms
    char answer = ask_yes_no(kExitQuestion);
    EXPECT_EQ(answer, 'N');
    long long waited = be_now_us() - tick_us(2);
    EXPECT_GE(waited, 100000);
    EXPECT_LT(waited, 100000 + 2000);
    ASSERT_FALSE(during.pixels.empty());
    EXPECT_EQ(during.pixels[(g.ty - 1) * GFX_W + g.no_x - 1], 14);
    EXPECT_EQ(during.pixels[(g.ty - 1) * GFX_W + g.yes_x - 1], 7);
}

// ---- The notice and the credits ----------------------------------------------

TEST(ShowNotImplemented, KeyWaitingClosesItAndAllIsPutBack) {
    fresh_graphics();
    paint_busy_background();
    set_caller_style();
    std::vector<uint8_t> before = screen();
    kb_push('x', 0x2D);
    show_not_implemented();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(getcolor(), 5);
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, DEFAULT_FONT);
    EXPECT_EQ(ts.charsize, 1);
}

TEST(ShowNotImplemented, BoxAndBothLines) {
    fresh_graphics();
    paint_busy_background();
    set_caller_style();
    std::vector<uint8_t> before = screen();
    std::string png = png_path("ui-notice.png");
    Snapshot open;
    open.png = png.c_str();
    hl_at_tick(1, take_snapshot, &open);
    hl_script_add(2, 0, 59);  // F1 closes it too, both bytes taken
    show_not_implemented();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(getcolor(), 5);
    ASSERT_FALSE(open.pixels.empty());
    const std::vector<uint8_t>& s = open.pixels;
    Rect box{169, 216, 469, 262};
    EXPECT_EQ(s[box.top * GFX_W + box.left], 15);
    EXPECT_EQ(s[box.bottom * GFX_W + box.right], 8);
    EXPECT_GT(changed_only_inside(s, box, 1), 0);
    // "Sorry: This option" (18 characters) and the 34-character line below.
    EXPECT_GT(count_in(s, Rect{319 - 72, 226, 319 + 72, 233}, 1), 0);
    EXPECT_EQ(count_in(s, Rect{box.left + 3, 226, 319 - 73, 233}, 1), 0);
    EXPECT_GT(count_in(s, Rect{319 - 136, 242, 319 + 136, 249}, 1), 0);
}

TEST(ShowCredits, EveryLineDrawnInsideTheBox) {
    fresh_graphics();
    paint_busy_background();
    set_caller_style();
    std::vector<uint8_t> before = screen();

    // Where the lines go: measured in the styles the box uses.
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    int h4 = textheight("H");
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    int h2 = textheight("H");
    set_caller_style();
    Rect box{79, 154, 559, 324};
    std::vector<std::pair<int, int>> bands;  // top, height of each line
    int y = box.top + 10;
    bands.push_back({y, h4});
    y += 3 * h4 / 2;
    bands.push_back({y, h2});
    y += 2 * h2;
    for (int i = 0; i < 4; ++i, y += 16) bands.push_back({y, 8});

    std::string png = png_path("ui-credits.png");
    Snapshot open;
    open.png = png.c_str();
    hl_at_tick(1, take_snapshot, &open);
    hl_script_add(2, 13, 0x1C);
    show_credits();
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(getcolor(), 5);
    ASSERT_FALSE(open.pixels.empty());
    const std::vector<uint8_t>& s = open.pixels;
    EXPECT_EQ(s[box.top * GFX_W + box.left], 15);
    EXPECT_EQ(s[box.bottom * GFX_W + box.right], 8);
    EXPECT_GT(changed_only_inside(s, box, 1), 0);
    // No blue outside the face, and each line drew pixels in the middle of
    // its own band, where no neighbouring line reaches.
    Rect face{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    EXPECT_EQ(count_in(s, box, 1), count_in(s, face, 1));
    for (size_t i = 0; i < bands.size(); ++i) {
        int top = bands[i].first, h = bands[i].second;
        EXPECT_GT(count_in(s, Rect{face.left, top + h / 4, face.right, top + (3 * h) / 4 - 1}, 1), 0)
            << "credits line " << i << " was not drawn";
        EXPECT_LE(top + h, face.bottom) << "credits line " << i << " leaves the box";
    }
}

}  // namespace

// Each box ends the program when its own blocks cannot be had, each with its
// own text: the question and the credit line in Spanish with a newline, the
// two backgrounds in English without one.
namespace {
struct BoxNoMemory {
    const char* what;
    void (*open)();
    int allocations_that_succeed;
    const char* output;
};
inline void PrintTo(const BoxNoMemory& c, std::ostream* os) { *os << c.what; }
class BoxesOutOfMemory : public ::testing::TestWithParam<BoxNoMemory> {};
}  // namespace

TEST_P(BoxesOutOfMemory, FatalWithItsOwnText) {
    const BoxNoMemory& c = GetParam();
    fresh_graphics();
    hl_script_add(5, 13, 28);   // closes the box should it open after all
    pc_fault_alloc_fails_after(c.allocations_that_succeed);
#if defined(__SANITIZE_ADDRESS__)
    // A fatal error frees nothing on its way out, as the program ends at
    // once: the background saved before the failing allocation is left.
    __lsan_disable();
#endif
    RunResult r = run_catching(c.open);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    pc_faults_clear();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxesOutOfMemory,
    ::testing::Values(
        BoxNoMemory{"question_background", [] { ask_yes_no(kExitQuestion); }, 0, "Fuera de memoria\n"},
        BoxNoMemory{"notice_background", show_not_implemented, 0, "Error: Out of memory"},
        BoxNoMemory{"credits_background", show_credits, 0, "Error: Out of memory"},
        BoxNoMemory{"credit_line", show_credits, 1, "Fuera de memoria\n"}),
    [](const ::testing::TestParamInfo<BoxNoMemory>& i) { return std::string(i.param.what); });
