// The text console after graphics mode: the bytes written for each call on
// a terminal and into a pipe, code page 437 as UTF-8, and the raw print.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "support/harness.h"

namespace {

// Runs the calls with the terminal setting forced to 1 (terminal) or 0 (pipe) and returns the
// bytes written. The setting goes to -1 afterwards so that the forced one doesn't reach the next
// test. Calls that end in pc_exit fail here; tests of the exit use run_catching directly.
std::string capture(int terminal, const std::function<void()>& calls) {
    hl_reset();
    con_set_terminal(terminal);
    RunResult r = run_catching(calls);
    con_set_terminal(-1);
    EXPECT_FALSE(r.exited);
    return r.output;
}

struct ConsoleCase {
    const char* what;
    std::function<void()> calls;
    std::string terminal;  // bytes on a terminal
    std::string plain;     // bytes into a pipe or file
};

class ConsoleBytes : public ::testing::TestWithParam<ConsoleCase> {};

// The same calls run twice from a fresh state, so the calls of a case must not depend on what an
// earlier run left behind.
TEST_P(ConsoleBytes, OnATerminalAndInAPipe) {
    const ConsoleCase& c = GetParam();
    EXPECT_EQ(capture(1, c.calls), c.terminal) << c.what;
    EXPECT_EQ(capture(0, c.calls), c.plain) << c.what;
}

// On a terminal a colour is 30 plus its low three bits with bits 0 and 2 swapped, or 90 plus them
// from colour 8 up: 14 has low bits 110, swapped 011, so 93. A pipe gets no escapes; the cursor is
// imitated with spaces and line feeds. After gotoxy(5, 2) come one line feed and four spaces;
// going on from row 2 to (3, 4) adds two line feeds and two spaces. A lone LF keeps the column, so
// b after "a\n" is preceded by one space. Text already written can't be overwritten, so moving
// left begins a new line.
INSTANTIATE_TEST_SUITE_P(
    Calls, ConsoleBytes,
    ::testing::Values(
        ConsoleCase{"textcolor: DOS colour bits 0 and 2 swapped for SGR",
                    [] { for (int c = 0; c < 16; c++) textcolor(c); },
                    "\x1b[30m\x1b[34m\x1b[32m\x1b[36m\x1b[31m\x1b[35m\x1b[33m\x1b[37m"
                    "\x1b[90m\x1b[94m\x1b[92m\x1b[96m\x1b[91m\x1b[95m\x1b[93m\x1b[97m",
                    ""},
        ConsoleCase{"textcolor: blink on and off again",
                    [] { textcolor(128 + 14); textcolor(7); textcolor(7); },
                    "\x1b[5;93m\x1b[25;37m\x1b[37m", ""},
        ConsoleCase{"clrscr", [] { clrscr(); }, "\x1b[2J\x1b[H", ""},
        ConsoleCase{"gotoxy: row first; corners of the 80x25 screen",
                    [] { gotoxy(1, 1); gotoxy(80, 25); gotoxy(17, 3); },
                    "\x1b[1;1H\x1b[25;80H\x1b[3;17H", ""},
        ConsoleCase{"gotoxy: invalid coordinates are ignored",
                    [] { gotoxy(0, 5); gotoxy(81, 1); gotoxy(5, 0); gotoxy(1, 26); gotoxy(-3, -3); cprintf("x"); },
                    "x", "x"},
        ConsoleCase{"cprintf: no newline translation, lone LF keeps the column",
                    [] { cprintf("a\nb"); }, "a\nb", "a\n b"},
        ConsoleCase{"cprintf: LF CR is one line end in a pipe",
                    [] { cprintf("ab\n\rcd\n\r"); }, "ab\n\rcd\n\r", "ab\ncd\n"},
        ConsoleCase{"cprintf: formats its arguments",
                    [] { cprintf("%d-%s-%c", 42, "x", 'y'); }, "42-x-y", "42-x-y"},
        ConsoleCase{"gotoxy in a pipe: leading spaces, and lines down as line feeds",
                    [] { gotoxy(5, 2); cprintf("ab"); gotoxy(3, 4); cprintf("c"); },
                    "\x1b[2;5Hab\x1b[4;3Hc", "\n    ab\n\n  c"},
        ConsoleCase{"gotoxy back on the same line starts a fresh line in a pipe",
                    [] { gotoxy(10, 1); cprintf("x"); gotoxy(2, 1); cprintf("y"); },
                    "\x1b[1;10Hx\x1b[1;2Hy", "         x\n y"},
        ConsoleCase{"code page 437 bytes become UTF-8",
                    [] { cprintf("\xDA\xC4\xBF\xB3\xC0\xD9"); },
                    "\u250C\u2500\u2510\u2502\u2514\u2518", "\u250C\u2500\u2510\u2502\u2514\u2518"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Console, CprintfReturnsTheCharacterCountNotTheUtf8Bytes) {
    int n = 0;
    // The two box bytes become three UTF-8 bytes each, so 8 bytes are written for the 4 characters
    // counted.
    capture(0, [&] { n = cprintf("\xDA%s\xBF", "ab"); });
    EXPECT_EQ(n, 4);
}

// The exit box as the game writes it: on a pipe it reads as clean lines.
TEST(Console, ExitBoxInAPipeIsPlainUtf8Lines) {
    // Every row is 39 characters between two border characters, 41 columns in all; the smiley row
    // is 5 + 29 + 5.
    const std::string edge(39, '\xC4');
    const std::string lines[8] = {
        "\xDA" + edge + "\xBF",
        "\xB3" + std::string("   Thanks for playing this little game ") + "\xB3",
        "\xB3" + std::string(39, 'x') + "\xB3",
        "\xB3" + std::string(39, ' ') + "\xB3",
        "\xB3" + std::string(39, 'y') + "\xB3",
        "\xB3" + std::string(39, 'z') + "\xB3",
        "\xB3  :-)" + std::string(29, ' ') + ":-)  \xB3",
        "\xC0" + edge + "\xD9",
    };
    auto box = [&] {
        textcolor(7);
        clrscr();
        textcolor(15);
        for (int n = 1; n <= 8; n++) {
            gotoxy(17, n);
            // LF CR leaves the cursor at column 1 of row n + 1, just where the next gotoxy(17, n +
            // 1) expects it. In a pipe that call then adds only 16 spaces and no blank line.
            cprintf("%s\n\r", lines[n - 1].c_str());
        }
        textcolor(7);
    };
    std::string hline;
    for (int i = 0; i < 39; i++) hline += "\u2500";
    std::string want;
    // Column 17 counts from 1, so 16 spaces stand before it.
    const std::string pad(16, ' ');
    want += pad + "\u250C" + hline + "\u2510\n";
    want += pad + "\u2502   Thanks for playing this little game \u2502\n";
    want += pad + "\u2502" + std::string(39, 'x') + "\u2502\n";
    want += pad + "\u2502" + std::string(39, ' ') + "\u2502\n";
    want += pad + "\u2502" + std::string(39, 'y') + "\u2502\n";
    want += pad + "\u2502" + std::string(39, 'z') + "\u2502\n";
    want += pad + "\u2502  :-)" + std::string(29, ' ') + ":-)  \u2502\n";
    want += pad + "\u2514" + hline + "\u2518\n";
    EXPECT_EQ(capture(0, box), want);

    std::string term = capture(1, box);
    // The colour takes 5 bytes, the clear 4 and the home position 3, which makes 12.
    EXPECT_EQ(term.substr(0, 12), "\x1b[37m\x1b[2J\x1b[H") << "light grey, then a cleared screen";
    EXPECT_NE(term.find("\x1b[8;17H\u2514"), std::string::npos);
    // The closing textcolor(7) is the last thing written: the box returns without pc_exit, so no
    // colour reset follows it.
    EXPECT_EQ(term.substr(term.size() - 5), "\x1b[37m");
}

// The reset "\x1b[0m" depends on a colour sequence having really gone out. In a pipe textcolor
// writes nothing, so the exit adds nothing either, and redirected output stays free of escapes.
TEST(Console, TheExitResetsColoursOnlyWhenSomeWereWritten) {
    struct Case { int terminal; bool colour; const char* output; };
    const Case cases[] = {{1, true, "\x1b[97mhi\x1b[0m"}, {1, false, "hi"}, {0, true, "hi"}};
    for (const Case& c : cases) {
        hl_reset();
        con_set_terminal(c.terminal);
        RunResult r = run_catching([&] {
            if (c.colour) textcolor(15);
            cprintf("hi");
            pc_exit(0);
        });
        con_set_terminal(-1);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.output, c.output) << c.terminal << c.colour;
    }
}

// A pipe can't be cleared, so clrscr in the middle of a line ends that line instead: "ok" gets one
// line feed and "next" starts below it.
TEST(Console, AFatalLineAfterTheBoxStartsOnItsOwnLine) {
    std::string out = capture(0, [] {
        dos_printf("Error: Out of memory\n");
        gotoxy(3, 1);
        cprintf("ok");
        clrscr();
        cprintf("next");
    });
    EXPECT_EQ(out, "Error: Out of memory\n  ok\nnext");
}

// Unlike cprintf, dos_printf doesn't convert code page 437: 0xB3 stays a single byte even on a
// terminal, and CR LF goes out unchanged.
TEST(Console, DosPrintfWritesByteForByte) {
    std::string out = capture(1, [] {
        dos_printf("Error: Bad format in file %s\n", "nivel3.bin");
        dos_printf("\xB3\r\n");
    });
    EXPECT_EQ(out, "Error: Bad format in file nivel3.bin\n\xB3\r\n");
}

TEST(Cp437, BoxCharactersAreTheLightForms) {
    struct Case { unsigned char c; const char* utf8; };
    const Case cases[] = {
        {0xDA, "\xE2\x94\x8C"}, {0xC4, "\xE2\x94\x80"}, {0xBF, "\xE2\x94\x90"},
        {0xB3, "\xE2\x94\x82"}, {0xC0, "\xE2\x94\x94"}, {0xD9, "\xE2\x94\x98"},
        {0x80, "\xC3\x87"},     {0xA4, "\xC3\xB1"},     {0xE1, "\xC3\x9F"},
        {0xFF, "\xC2\xA0"},     {'A', "A"},             {'\n', "\n"},
    };
    for (const Case& c : cases) {
        char out[4];
        // The text is built from the returned length, so the test doesn't rely on a terminator in
        // out. ASCII stays one byte, the line feed included, while the high bytes here take two or
        // three.
        int n = cp437_to_utf8(c.c, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.utf8) << int(c.c);
    }
}

TEST(Cp437, EveryHighByteIsADistinctWellFormedCharacter) {
    std::set<std::string> seen;
    for (int b = 0x80; b <= 0xFF; b++) {
        char out[4];
        // The length is asserted before it is used as an index into the four bytes of out.
        int n = cp437_to_utf8(static_cast<unsigned char>(b), out);
        ASSERT_GE(n, 2) << b;
        ASSERT_LE(n, 3) << b;
        unsigned char lead = static_cast<unsigned char>(out[0]);
        // A two-byte character must lead with bits 110 and a three-byte one with 1110; each
        // following byte starts with 10. For 0xDA the bytes are E2 94 8C: E2 >> 4 is 0xE and 94 >>
        // 6 is 2.
        EXPECT_EQ(lead >> (n == 2 ? 5 : 4), n == 2 ? 0x6u : 0xEu) << b;
        for (int i = 1; i < n; i++) EXPECT_EQ(static_cast<unsigned char>(out[i]) >> 6, 2u) << b;
        seen.insert(std::string(out, static_cast<size_t>(n)));
    }
    // 0x80 to 0xFF are 128 codes, so a smaller set means that two of them share a character.
    EXPECT_EQ(seen.size(), 128u);
}

}  // namespace
