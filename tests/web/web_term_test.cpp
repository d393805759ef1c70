// The end page's terminal: what 80x25 would show after the program's
// standard output, as HTML.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/web/web_internal.h"

namespace {

TEST(WebTerm, PlacesTextWhereTheCursorMovesItInItsColours)
{
    // Clear, a framed line at row 2 column 3 in yellow, then blue text on
    // row 4 (what the exit box does with textcolor, gotoxy and cprintf).
    std::string out = "\x1b[2J\x1b[H\x1b[93m\x1b[2;3H\xe2\x94\x8c<&>\xe2\x94\x90\x1b[34m\x1b[4;1Hbye";
    EXPECT_EQ(web_term_html(out),
              "\n"
              "<span class=\"c7\">  </span><span class=\"c14\">\xe2\x94\x8c&lt;&amp;&gt;\xe2\x94\x90</span>\n"
              "\n"
              "<span class=\"c1\">bye</span>\n");
}

TEST(WebTerm, LinesBlinkAndColoursAsTheConsoleWritesThem)
{
    struct Row { const char* out; const char* html; };
    const Row rows[] = {
        // An error line: plain text, the newline ends the row.
        {"Error: Program is corrupted\n", "<span class=\"c7\">Error: Program is corrupted</span>\n"},
        // CR returns to the start of the row and overwrites.
        {"abc\rX", "<span class=\"c7\">Xbc</span>\n"},
        // Blink on and off, bright and dark colours; reset.
        {"\x1b[5;91mA\x1b[25;32mB\x1b[0mC", "<span class=\"c12 bl\">A</span><span class=\"c2\">B</span>"
                                           "<span class=\"c7\">C</span>\n"},
        // Trailing blanks are dropped; blanks inside a run keep its colour.
        {"\x1b[96ma b   ", "<span class=\"c11\">a b</span>\n"},
        // Nothing written: nothing shown.
        {"", ""},
        // A sequence cut short at the end is ignored.
        {"ok\x1b[3", "<span class=\"c7\">ok</span>\n"},
    };
    for (const Row& r : rows) EXPECT_EQ(web_term_html(r.out), r.html) << r.out;
    // A long line wraps at column 80.
    EXPECT_EQ(web_term_html(std::string(81, 'x')),
              "<span class=\"c7\">" + std::string(80, 'x') + "</span>\n<span class=\"c7\">x</span>\n");
}

TEST(WebTerm, ScrollsPastTheLastRowAndClampsCursorMoves)
{
    std::string out;
    for (int i = 0; i < 30; i++) out += "line " + std::to_string(i) + "\n";
    std::string html = web_term_html(out);
    EXPECT_EQ(html.find("line 5<"), std::string::npos) << "rows scrolled off stay off";
    EXPECT_NE(html.find("line 6<"), std::string::npos);
    EXPECT_NE(html.find("line 29<"), std::string::npos);
    // A move beyond the screen lands on its edge.
    html = web_term_html("\x1b[99;99HZ");
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 25);
    EXPECT_NE(html.find(std::string(79, ' ') + "Z</span>\n"), std::string::npos);
}

}  // namespace
