// Start-up's outcomes, the fatal exit, the exit box and the window-close
// handler.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "files/file_fixtures.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/replay.h"
#include "state/world.h"
#include "scores/scores.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace {

const std::string panel_block = fixture::block_bytes(300, 1);
const std::string gameover_block = fixture::block_bytes(500, 2);

// Frees what start-up created, whether it finished or not.
void release_startup() { world_free(); }

// A data directory with both pictures; tests remove or damage what they need.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        hl_reset();
        con_set_terminal(0);   // plain lines, as in a pipe
        release_startup();
        write_file("tablero.cim", fixture::image_file(300, panel_block));
        write_file("gameover.cim", fixture::image_file(500, gameover_block));
    }
    void TearDown() override {
        pc_faults_clear();
        pc_set_quit_handler(nullptr);
        release_startup();
        con_set_terminal(-1);
    }
    ScratchDir dir;
};

// The exit box as it reaches a pipe: each line at column 17 and in UTF-8.
std::string expected_box() {
    const std::string h = "\u2500", v = "\u2502";
    std::string top = "\u250C", bottom = "\u2514";
    for (int i = 0; i < 39; ++i) {
        top += h;
        bottom += h;
    }
    top += "\u2510";
    bottom += "\u2518";
    const std::string pad(16, ' ');
    std::string out;
    out += pad + top + "\n";
    out += pad + v + exit_box_text[0] + v + "\n";
    out += pad + v + exit_box_text[1] + v + "\n";
    out += pad + v + std::string(39, ' ') + v + "\n";
    out += pad + v + exit_box_text[2] + v + "\n";
    out += pad + v + exit_box_text[3] + v + "\n";
    out += pad + v + "  :-)" + std::string(29, ' ') + ":-)  " + v + "\n";
    out += pad + bottom + "\n";
    return out;
}

}  // namespace

TEST(Messages, TheNineTexts) {
    const char* const expected[9] = {
        "Error: Program is corrupted\n", "Error: Out of memory\n",
        "Error: Score.scr bad format\n", "Error: imposible event occur\n",
        "Error: Memory access error\n", "Error: Bad format in file %s\n",
        "Do you want to abandon game? ", "B E S T   S C O R E S",
        "Do you want to exit game? ",
    };
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(messages[i], expected[i]) << i;
}

TEST(ExitBoxText, FourLinesOf39Characters) {
    for (const auto& line : exit_box_text) {
        EXPECT_EQ(std::strlen(line), 39u) << line;
        for (const char* p = line; *p; ++p) EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << line;
    }
}

TEST_F(Startup, ReadiesEveryResourceAndCreatesTheScoreFile) {
    RunResult r = run_catching([] { startup(); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(gfx_active());
    EXPECT_EQ(max_x, 639);
    EXPECT_EQ(max_y, 479);
    for (int i = 0; i < N_POPUPS; ++i) {
        ASSERT_NE(popups[i].text, nullptr);
        for (int j = 0; j < i; ++j) EXPECT_NE(popups[i].text, popups[j].text);
    }
    ASSERT_NE(panel_image, nullptr);
    ASSERT_NE(gameover_image, nullptr);
    EXPECT_EQ(std::memcmp(panel_image, panel_block.data(), panel_block.size()), 0);
    EXPECT_EQ(std::memcmp(gameover_image, gameover_block.data(), gameover_block.size()), 0);
    EXPECT_EQ(read_file("score.scr").size(), 390u);
    EXPECT_EQ(top_score(), 9000);
    EXPECT_EQ(script_font, TRIPLEX_SCR_FONT);
    EXPECT_EQ(sound_on, 1);
    EXPECT_EQ(vsync_on, 1);
}

TEST_F(Startup, KeepsAnIntactScoreFile) {
    ASSERT_EQ(alloc_scores(), 1);
    ASSERT_EQ(write_default_scores("score.scr"), 0);
    ASSERT_EQ(load_scores("score.scr"), 0);
    insert_score("Ines", 123456, 0);
    ASSERT_EQ(save_scores("score.scr"), 0);
    free_scores();
    RunResult r = run_catching([] { startup(); });
    ASSERT_FALSE(r.exited) << r.output;
    EXPECT_EQ(top_score(), 123456);
}

// Up to the title's first frame a start writes the default table and
// nothing else, and waits for no disk: a flush that would fail does not
// stop it (the table is written again if it is lost), and no replay file or
// folder exists yet although the run is being recorded (the recording is
// written when the game ends).
TEST_F(Startup, BeforeTheTitleOnlyTheDefaultTableIsWrittenUnflushed) {
    struct Seen {
        bool called = false;
        std::set<std::string> entries;
    } seen;
    auto look = [](void* arg) {
        Seen* s = static_cast<Seen*>(arg);
        s->called = true;
        for (const auto& e : std::filesystem::directory_iterator(".")) s->entries.insert(e.path().filename().string());
    };
    hl_at_tick(0, look, &seen);   // the first wait: the title's first frame is up
    replay_keep_in(".");
    pc_fault_flush_fails(1);
    RunResult r = run_catching([] {
        startup();
        draw_title();
    });
    pc_faults_clear();
    replay_reset();   // nothing to write when the test program ends
    ASSERT_FALSE(r.exited) << "status " << r.status << ": " << r.output;
    ASSERT_TRUE(seen.called);
    EXPECT_EQ(seen.entries, (std::set<std::string>{"gameover.cim", "score.scr", "tablero.cim"}));
    EXPECT_EQ(read_file("score.scr").size(), 390u);
    EXPECT_EQ(top_score(), 9000);
}

struct StartupFailure {
    const char* what;
    void (*prepare)();
    int status;
    const char* output;
};
inline void PrintTo(const StartupFailure& c, std::ostream* os) { *os << c.what; }


class StartupFails : public Startup, public ::testing::WithParamInterface<StartupFailure> {};

TEST_P(StartupFails, WithItsMessageAndStatus) {
    GetParam().prepare();
    RunResult r = run_catching([] { startup(); });
    pc_faults_clear();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.output, GetParam().output);
    EXPECT_FALSE(gfx_active());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFails, ::testing::Values(
    StartupFailure{"no_panel", [] { std::filesystem::remove("tablero.cim"); }, 255,
                   "Error al leer archivo tablero.cim. Instale de nuevo el juego.\n"},
    StartupFailure{"truncated_gameover", [] { write_file("gameover.cim", fixture::image_file(500, "short")); },
                   255, "Error al leer archivo gameover.cim. Instale de nuevo el juego.\n"},
    StartupFailure{"short_score_file", [] {
                       ASSERT_EQ(write_default_scores("score.scr"), 0);
                       write_file("score.scr", read_file("score.scr").substr(0, 389));
                   }, 1,
                   "Error: Score.scr bad format\n"},
    StartupFailure{"score_file_cannot_be_created", [] { pc_fault_creat_fails(1); }, 1,
                   "Error: Score.scr bad format\n"},
    // What is not a regular file is opened without waiting and refused as
    // a missing picture or a short table is; a FIFO with no writer included.
    StartupFailure{"panel_is_a_fifo", [] {
                       std::filesystem::remove("tablero.cim");
                       ASSERT_EQ(mkfifo("tablero.cim", 0644), 0);
                   }, 255, "Error al leer archivo tablero.cim. Instale de nuevo el juego.\n"},
    StartupFailure{"gameover_is_a_directory", [] {
                       std::filesystem::remove("gameover.cim");
                       ASSERT_EQ(mkdir("gameover.cim", 0755), 0);
                   }, 255, "Error al leer archivo gameover.cim. Instale de nuevo el juego.\n"},
    StartupFailure{"score_file_is_a_fifo", [] { ASSERT_EQ(mkfifo("score.scr", 0644), 0); }, 1,
                   "Error: Score.scr bad format\n"},
    StartupFailure{"no_memory_for_a_popup", [] { pc_fault_alloc_fails_after(4); }, 1,
                   "Error: Out of memory\n"},
    StartupFailure{"no_memory_for_the_panel", [] { pc_fault_alloc_fails_after(10); }, 255,
                   "Error al leer archivo tablero.cim. Instale de nuevo el juego.\n"},
    StartupFailure{"no_memory_for_the_score_table", [] { pc_fault_alloc_fails_after(12); }, 1,
                   "Error: Out of memory\n"},
    StartupFailure{"no_memory_for_a_score_record", [] { pc_fault_alloc_fails_after(22); }, 1,
                   "Error: Out of memory\n"}),
    [](const ::testing::TestParamInfo<StartupFailure>& i) { return std::string(i.param.what); });

TEST_F(Startup, FatalErrorPrintsTheTextUnchanged) {
    fresh_graphics();
    RunResult r = run_catching([] { fatal_error("100% %s %d done\n"); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "100% %s %d done\n");
    EXPECT_FALSE(gfx_active());

    // Also before graphics mode was ever entered.
    hl_reset();
    r = run_catching([] { fatal_error(messages[0]); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Error: Program is corrupted\n");
}

TEST_F(Startup, ExitScreenPrintsTheBoxAndFreesTheRunsResources) {
    ASSERT_FALSE(run_catching([] { startup(); }).exited);
    RunResult r = run_catching([] { show_exit_screen(); });
    EXPECT_FALSE(r.exited);
    EXPECT_FALSE(gfx_active());
    EXPECT_EQ(r.output, expected_box());
    EXPECT_EQ(panel_image, nullptr);
    EXPECT_EQ(gameover_image, nullptr);
    EXPECT_EQ(scores, nullptr);
}

TEST_F(Startup, ExitBoxBytesOnATerminal) {
    // On a terminal the box is placed with cursor moves and coloured; the
    // box characters are the same UTF-8 bytes.
    ASSERT_FALSE(run_catching([] { startup(); }).exited);
    con_set_terminal(1);
    RunResult r = run_catching([] { show_exit_screen(); });
    const std::string& out = r.output;
    EXPECT_EQ(out.rfind("\x1b[37m\x1b[2J\x1b[H\x1b[97m\x1b[1;17H\u250C", 0), 0u) << out;
    for (int row = 1; row <= 8; ++row)
        EXPECT_NE(out.find("\x1b[" + std::to_string(row) + ";17H"), std::string::npos) << row;
    EXPECT_NE(out.find(std::string("\u2502") + exit_box_text[3] + "\u2502\n\r"), std::string::npos);
    EXPECT_NE(out.find("\u2518\n\r\x1b[37m"), std::string::npos);
}

TEST_F(Startup, ClosingTheWindowLeavesThroughTheExitBox) {
    ASSERT_FALSE(run_catching([] { startup(); }).exited);
    RunResult r = run_catching([] { pc_quit_requested(); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, expected_box());
    EXPECT_EQ(scores, nullptr);
}
