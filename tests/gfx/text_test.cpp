// Text: what textwidth/textheight promise against what outtextxy draws, the
// repeatability the game's erase-by-redraw relies on, the default font, the
// current position, and the fit of every text the screens draw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx_util.h"
#include "platform/graphics.h"
#include "support/harness.h"

using namespace gfxtest;

namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override { fresh_graphics(); }
};

const int kFonts[] = {DEFAULT_FONT, TRIPLEX_FONT, EUROPEAN_FONT, COMPLEX_FONT, TRIPLEX_SCR_FONT};
const char* const kTexts[] = {"Zum - Pek", "H(gjy)|", "View High Scores", "W", "i", " x ", "~`@_"};

// Rule: everything outtextxy(x, y, s) draws lies across x .. x+tw-1 and
// from y down to y+th-1, descenders excepted: they hang below, by less than
// half the text's height. The box is not much larger than the ink.
TEST_F(Text, InkStaysInsideTheMeasuredBox) {
    for (int font : kFonts)
        for (int size = 1; size <= 10; ++size)
            for (const char* s : kTexts) {
                gfx_reset();
                settextstyle(font, HORIZ_DIR, size);
                ASSERT_EQ(graphresult(), grOk);
                const int tw = textwidth(s), th = textheight(s);
                const int x = 3, y = 2;
                setcolor(WHITE);
                outtextxy(x, y, s);
                SCOPED_TRACE(std::string("font ") + std::to_string(font) + " size " + std::to_string(size) + " \"" + s + "\"");
                const Box b = ink_bounds(snapshot());
                ASSERT_GE(b.x2, 0) << "nothing drawn";
                EXPECT_GE(b.x1, x);
                EXPECT_GE(b.y1, y);
                if (x + tw <= GFX_W) {
                    EXPECT_LE(b.x2, x + tw - 1);
                }
                // (The 8x8 font keeps its descenders inside its cell.)
                const bool descends = font != DEFAULT_FONT && std::strpbrk(s, "gjpqy(){}|_@$;,") != nullptr;
                if (!descends) {
                    EXPECT_LE(b.y2, y + th - 1);
                } else if (y + th + th / 2 <= GFX_H) {
                    EXPECT_GT(b.y2, y + th - 2) << "descenders hang below the baseline";
                    EXPECT_LT(b.y2, y + th - 1 + th / 2);
                }
                // Not a loose box either.
                EXPECT_GE(b.x2 - x + 1, std::min(tw, GFX_W - x) * 6 / 10);
                if (std::strcmp(s, "H(gjy)|") == 0 && y + th <= GFX_H) {
                    EXPECT_GE(b.y2 - b.y1 + 1, th * 8 / 10);
                }
            }
}

// The vertical metrics: capitals stand on one row whatever the font, the
// row just above the bottom of textheight (the 8x8 font's capitals fill
// seven of its eight rows), so texts placed by their bottom line up; a
// stroked font's cell has room above its capitals for brackets and the
// like, and nothing of any glyph reaches above the reference point.
TEST_F(Text, CapitalsStandOnTheRowAboveTheBottomOfTheTextHeight) {
    for (int font : kFonts)
        for (int size = 1; size <= 10; ++size) {
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            settextstyle(font, HORIZ_DIR, size);
            const int th = textheight("H"), y = 40;
            // Where any glyph of this style can reach (and well beyond).
            const int reach = 10 + 3 * textwidth("ZUM");
            auto ink = [&] { return ink_bounds_within(0, 0, reach, y + 2 * th); };
            const int foot = font == DEFAULT_FONT ? y + 7 * size - 1 : y + th - 2;
            for (const char* caps : {"H", "E", "ZUM", "0"}) {
                clearviewport();
                outtextxy(10, y, caps);
                const Box b = ink();
                EXPECT_EQ(b.y2, foot) << caps;
                if (font != DEFAULT_FONT) {
                    EXPECT_GT(b.y1, y) << caps << ": room above the capitals";
                }
            }
            clearviewport();
            outtextxy(10, y, "g");
            EXPECT_GT(ink().y2, foot) << "g hangs below the baseline";
            for (int c = 33; c < 127; ++c) {
                const char one[2] = {char(c), 0};
                clearviewport();
                outtextxy(10, y, one);
                const Box b = ink();
                ASSERT_GE(b.x2, 0) << "'" << one << "' drew nothing where it should";
                EXPECT_GE(b.y1, y) << "'" << one << "' reaches above the reference point";
            }
        }
}

TEST_F(Text, MeasuresFollowTheSizeTable) {
    for (int font : kFonts) {
        settextstyle(font, HORIZ_DIR, 4);
        const int w4 = textwidth("View High Scores"), h4 = textheight("H");
        settextstyle(font, HORIZ_DIR, 8);
        const int w8 = textwidth("View High Scores"), h8 = textheight("H");
        // Size 8 is twice size 4, give or take rounding.
        EXPECT_NEAR(w8, 2 * w4, 2) << "font " << font;
        EXPECT_NEAR(h8, 2 * h4, 2) << "font " << font;
        int last_w = 0, last_h = 0;
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size);
            EXPECT_GT(textwidth("View High Scores"), last_w) << "font " << font << " size " << size;
            EXPECT_GE(textheight("H"), last_h) << "font " << font << " size " << size;
            last_w = textwidth("View High Scores");
            last_h = textheight("H");
            EXPECT_EQ(textheight("H"), textheight("gjy")) << "one height per font and size";
            EXPECT_EQ(textwidth(""), 0);
        }
        // Each size is visibly larger than the one before: at least a tenth.
        for (int size = 2; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size - 1);
            const int smaller = textwidth("Zum - Pek");
            settextstyle(font, HORIZ_DIR, size);
            EXPECT_GE(textwidth("Zum - Pek") * 10, smaller * 11) << "font " << font << " size " << size;
        }
    }
}

TEST_F(Text, DefaultFontIsEightTimesSize) {
    for (int n = 1; n <= 10; ++n) {
        settextstyle(DEFAULT_FONT, HORIZ_DIR, n);
        EXPECT_EQ(textwidth("Abc"), 24 * n);
        EXPECT_EQ(textheight("Abc"), 8 * n);
    }
    // Size n is size 1 with every font pixel an n x n block.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(0, 0, "Ag?");
    const Screen one = snapshot();
    for (int n : {2, 3, 7}) {
        gfx_reset();
        settextstyle(DEFAULT_FONT, HORIZ_DIR, n);
        outtextxy(10, 20, "Ag?");
        const Screen big = snapshot();
        for (int y = 0; y < 8 * n; ++y)
            for (int x = 0; x < 24 * n; ++x)
                ASSERT_EQ(at(big, 10 + x, 20 + y), at(one, x / n, y / n)) << "size " << n << " at " << x << "," << y;
        EXPECT_EQ(lit(big).size(), lit(one).size() * size_t(n * n));
    }
    // Letters are real glyphs: distinct, and a space draws nothing.
    auto ink_of = [](const char* s) {
        gfx_reset();
        outtextxy(0, 0, s);
        return lit(snapshot());
    };
    EXPECT_NE(ink_of("A"), ink_of("B"));
    EXPECT_TRUE(ink_of(" ").empty());
    EXPECT_FALSE(ink_of("\xC4").empty());  // code page 437 box line
}

// The game erases text by drawing it again in black and moves the menu
// highlight by redrawing an entry in another colour: the same text must
// cover exactly the same pixels every time, in the current colour only.
TEST_F(Text, RedrawCoversTheSamePixelsInTheCurrentColourOnly) {
    for (int font : kFonts)
        for (int size : {1, 2, 3, 9}) {
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            gfx_reset();
            setfillstyle(SOLID_FILL, LIGHTGRAY);
            bar(0, 0, 639, 479);
            settextstyle(font, HORIZ_DIR, size);
            setcolor(YELLOW);
            outtextxy(37, 41, "Exit Game");
            const Screen first = snapshot();
            // Nothing but the text colour changed: the face is untouched.
            size_t yellow = 0, other = 0;
            for (uint8_t c : first) {
                yellow += c == YELLOW;
                other += c != YELLOW && c != LIGHTGRAY;
            }
            ASSERT_GT(yellow, 0u);
            EXPECT_EQ(other, 0u);
            // In blue, exactly the yellow pixels turn blue.
            setcolor(BLUE);
            outtextxy(37, 41, "Exit Game");
            Screen want = first;
            for (uint8_t& c : want)
                if (c == YELLOW) c = BLUE;
            EXPECT_EQ(diff(want, snapshot()), "");
            // Drawing it in the face colour erases it completely.
            setcolor(LIGHTGRAY);
            outtextxy(37, 41, "Exit Game");
            EXPECT_EQ(diff(Screen(size_t(GFX_W * GFX_H), LIGHTGRAY), snapshot()), "");
        }
}

TEST_F(Text, MovingTheTextMovesItsPixelsExactly) {
    for (int font : kFonts) {
        gfx_reset();
        settextstyle(font, HORIZ_DIR, 5);
        outtextxy(20, 30, "Pek 1000");
        const Pixels a = lit(snapshot());
        clearviewport();
        outtextxy(20 + 13, 30 + 7, "Pek 1000");
        Pixels moved;
        for (auto [x, y] : a) moved.insert({x + 13, y + 7});
        EXPECT_EQ(lit(snapshot()), moved) << "font " << font;
    }
}

TEST_F(Text, TextIsClippedLikeEverythingElse) {
    setviewport(200, 200, 260, 230, 1);
    for (int font : kFonts) {
        settextstyle(font, HORIZ_DIR, 6);
        outtextxy(-20, -10, "Zum - Pek");
        outtextxy(40, 20, "Zum - Pek");
    }
    const Box b = bounds(lit(snapshot()));
    EXPECT_GE(b.x1, 200);
    EXPECT_GE(b.y1, 200);
    EXPECT_LE(b.x2, 260);
    EXPECT_LE(b.y2, 230);
}

// Vertical text reads upwards: the horizontal text turned a quarter left,
// inside a box textheight wide and textwidth high. (Strokes are drawn after
// turning, so a few pixels of the slanted strokes may round the other way.)
TEST_F(Text, VerticalTextIsTheHorizontalTextTurnedLeft) {
    for (int font : kFonts) {
        gfx_reset();
        settextstyle(font, HORIZ_DIR, 3);
        const int w = textwidth("Zum"), h = textheight("Zum");
        outtextxy(0, 0, "Zum");
        const Pixels horiz = lit(snapshot());
        clearviewport();
        settextstyle(font, VERT_DIR, 3);
        outtextxy(100, 50, "Zum");
        const Pixels vert = lit(snapshot());
        Pixels turned;
        for (auto [x, y] : horiz) turned.insert({100 + y, 50 + (w - 1 - x)});
        size_t same = 0;
        for (auto& p : vert) same += turned.count(p);
        EXPECT_GE(same * 10, turned.size() * 9) << "font " << font;
        EXPECT_GE(same * 10, vert.size() * 9) << "font " << font;
        const Box b = bounds(vert);
        EXPECT_GE(b.x1, 100);
        EXPECT_LE(b.x2, 100 + h - 1);
        EXPECT_GE(b.y1, 50);
        EXPECT_LE(b.y2, 50 + w - 1);
    }
}

TEST_F(Text, OuttextAdvancesOnlyForHorizontalLeftText) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
    moveto(10, 20);
    outtext("New");
    const int w = textwidth("New");
    EXPECT_EQ(getx(), 10 + w);
    EXPECT_EQ(gety(), 20);
    // The second part continues where the first ended: same pixels as one call.
    outtext(" Game");
    const Pixels two_calls = lit(snapshot());
    gfx_reset();
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
    outtextxy(10, 20, "New");
    outtextxy(10 + w, 20, " Game");
    EXPECT_EQ(lit(snapshot()), two_calls);

    settextjustify(CENTER_TEXT, TOP_TEXT);
    moveto(300, 100);
    outtext("Options");
    EXPECT_EQ(getx(), 300);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    settextstyle(COMPLEX_FONT, VERT_DIR, 3);
    outtext("Options");
    EXPECT_EQ(getx(), 300);
    EXPECT_EQ(gety(), 100);
    // outtextxy never moves it.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(5, 5, "x");
    EXPECT_EQ(getx(), 300);
}

TEST_F(Text, BadStyleIsRefusedAndKept) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
    const struct { int font, dir, size; } bad[] = {{COMPLEX_FONT, HORIZ_DIR, 11}, {COMPLEX_FONT, 2, 3},
                                                  {-1, HORIZ_DIR, 3},           {11, HORIZ_DIR, 3},
                                                  {COMPLEX_FONT, HORIZ_DIR, -1}};
    for (auto& b : bad) {
        settextstyle(b.font, b.dir, b.size);
        EXPECT_EQ(graphresult(), grError);
    }
    // A font that is not linked into the program is not found (no file is read).
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 4);
    EXPECT_EQ(graphresult(), grFontNotFound);
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, COMPLEX_FONT);
    EXPECT_EQ(ts.direction, HORIZ_DIR);
    EXPECT_EQ(ts.charsize, 3);
}

// ---- Every text the screens draw fits where they draw it ----

TEST_F(Text, TitleFitsAboveTheMenu) {
    settextstyle(installuserfont("lcom.chr"), HORIZ_DIR, 9);
    const int tw = textwidth("Zum - Pek"), th = textheight("Zum - Pek");
    EXPECT_LT(tw, 560);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    // The version label stands 10 pixels right of the centred title.
    EXPECT_LE(639 / 2 + tw / 2 + 10 + textwidth("V1.0"), 639);
    EXPECT_LT(10 + th, 190);  // above the menu panel
    // Every size of the growing animation fits the screen too, and each
    // step visibly grows, the first one from size 1 to 2 included.
    int last = 0;
    for (int s = 1; s <= 8; ++s) {
        settextstyle(installuserfont("lcom.chr"), HORIZ_DIR, s);
        EXPECT_GE(639 / 2 - textwidth("Zum - Pek") / 2, 0) << "size " << s;
        EXPECT_GE(textwidth("Zum - Pek") - last, 15) << "size " << s;
        last = textwidth("Zum - Pek");
    }
}

TEST_F(Text, MenuEntriesFitThePanel) {
    const char* items[] = {"New Game", "Options", "View High Scores", "Instructions", "Credits", "Exit Game"};
    settextstyle(installuserfont("lcom.chr"), HORIZ_DIR, 3);
    int w = 0;
    for (const char* s : items) w = std::max(w, textwidth(s));
    const int x = (639 - 330) / 2 + 165 - w / 2;
    EXPECT_GE(x, 165 + 8);              // inside the engraved line, with margin
    EXPECT_LE(x + w - 1, 474 - 8);
    const int th = textheight("H");
    const int step = (479 - 300 - th) / 6;
    EXPECT_GE(step, th) << "entries must not overlap (redrawing one would spoil the next)";
    for (int i = 0; i < 6; ++i) {
        const int y = 200 + i * step + th / 4;
        EXPECT_GT(y, 200);
        EXPECT_LT(y + th - 1, 379) << "entry " << i;
    }
}

TEST_F(Text, YesNoQuestionsFitTheirBox) {
    settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 1);
    for (const char* q : {"Do you want to abandon game? ", "Do you want to exit game? "}) {
        const int W = textwidth(q) + textwidth("Yes No") + 50;
        EXPECT_LT(W, 600) << q;
        const int left = 639 / 2 - W / 2;
        const int yes_x = left + 25 + textwidth(q) + 1;
        const int no_x = yes_x + textwidth("Yes ");
        EXPECT_LT(no_x + textwidth("No") + 1, left + W - 4) << "the No bar stays inside the box";
    }
    const int th = textheight("H");
    const int ty = 214 + (50 - th) / 2;
    EXPECT_GE(ty - 1, 214 + 4);         // the highlight bar stays inside the frame rings
    EXPECT_LE(ty + th + 1, 264 - 4);
}

TEST_F(Text, ScoreNamesFitTheirColumn) {
    settextstyle(installuserfont("TSCR.CHR"), HORIZ_DIR, 2);
    // A name of 28 of the widest letters still ends before x 499.
    std::string widest(1, 'A');
    for (char c = 32; c < 127; ++c)
        if (textwidth(std::string(1, c).c_str()) > textwidth(widest.c_str())) widest = std::string(1, c);
    std::string name;
    for (int i = 0; i < 28; ++i) name += widest;
    EXPECT_LE(32 + textwidth(name.c_str()) - 1, 499) << "widest letter '" << widest << "'";
    EXPECT_LE(32 + textwidth("Maria Fernanda Gonzalez Ruiz") - 1, 499);
    // One row: text from one pixel above the 25-pixel frame, pitch 30.
    EXPECT_LE(textheight("H"), 27);
    // Scores of up to six digits (a million points would take hundreds of
    // levels), in cells of the widest digit, stay inside the score frame
    // 524..609.
    int w = 0;
    for (char d = '0'; d <= '9'; ++d) w = std::max(w, textwidth(std::string(1, d).c_str()));
    EXPECT_GT(639 - 31 - w - 5 * w, 524);
}

TEST_F(Text, CreditsFitTheirBox) {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    const int th4 = textheight("H");
    EXPECT_LT(textwidth("Zum-Pek"), 470);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    const int th2 = textheight("H");
    // A credit line of 38 characters, a label and a name.
    const char* credit = "Programa y graficos: Juan Perez Lopez.";
    ASSERT_EQ(std::strlen(credit), 38u);
    EXPECT_LE(textwidth(credit), 400);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    EXPECT_LE(textwidth(credit), 400);
    // Title, credit line and four 8x8 lines stack inside the 170-pixel box.
    const int last_line_bottom = 10 + (3 * th4) / 2 + 2 * th2 + 3 * 16 + 8;
    EXPECT_LE(last_line_bottom, 170 - 4);
}

}  // namespace
