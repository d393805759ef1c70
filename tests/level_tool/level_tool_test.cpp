// The level compiler: the binary layout it writes, the round trip through
// dump, the sources it refuses, and the check of playable and broken levels
// (from the tool, and in memory as the designer runs it).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "level_check.h"
#include "level_format.h"
#include "level_rate.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/options.h"
#include "state/world.h"
#include "support/harness.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string output;   // standard output and standard error
};

ToolRun run_tool(const std::string& args) {
    ToolRun r;
    std::string cmd = std::string("'") + ZP_LEVEL_TOOL + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A playable level: the player in the left corridor, a chaser in a pen whose
// door it stands in line with, a prey, a vertical slot across the bottom
// corridor and a horizontal one across the right one. Every dot lies where
// the player's eating reaches, and none in a slot's drop cell.
const char* const good_source =
    "level 1\n"
    "tile wall1.cim\n"
    "outline 9\n"
    "start_slot horizontal\n"
    "bar_stock 5\n"
    "chase_odds 4\n"
    "flee_odds 3\n"
    "bar_life 100\n"
    "door 1\n"
    "player 3 3 Right\n"
    "chaser chaser1.c8 9 3 Down\n"
    "prey prey1.c8 21 15 Left\n"
    "map\n"
    "#########################\n"
    "#  .  #     #  .......  #\n"
    "#  .  #     #  .     .  #\n"
    "#. . .#     #...........#\n"
    "#. . .#     #. . . . . .#\n"
    "#. . .#     #. ....... .#\n"
    "#. . .#=    #. . .#- .  #\n"
    "#. ................... .#\n"
    "#. . .   .   . . . . . .#\n"
    "#.......................#\n"
    "#. . . . . .   .   . . .#\n"
    "#. ................... .#\n"
    "#. . .#. . .#    ##. . .#\n"
    "#. ..............|.... .#\n"
    "#. . . . . .       . . .#\n"
    "#.......................#\n"
    "#  .     .           .  #\n"
    "#  .............. ....  #\n"
    "#########################\n"
    "end\n";

// The source with one map cell changed.
std::string with_cell(std::string src, int col, int row, char ch) {
    size_t at = src.find("map\n") + 4;
    for (int r = 0; r < row; r++) at = src.find('\n', at) + 1;
    src[at + static_cast<size_t>(col)] = ch;
    return src;
}

// The source with one line (given whole, without its newline) replaced.
std::string with_line(std::string src, const std::string& old_line, const std::string& new_line) {
    size_t at = src.find(old_line + "\n");
    if (at == std::string::npos) return "line not found: " + old_line;
    return src.replace(at, old_line.size(), new_line);
}

std::string word(int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

class LevelTool : public ::testing::Test {
protected:
    ScratchDir dir;

    // Image and sprite-set files in the formats the game loads, made from
    // drawn pixels.
    void write_data_files() {
        fresh_graphics();
        setfillstyle(SOLID_FILL, GREEN);
        bar(0, 0, 34, 34);
        unsigned tile_size = imagesize(0, 0, 6, 6);
        std::string tile(tile_size, '\0');
        getimage(0, 0, 6, 6, tile.data());
        write_file("wall1.cim", word(7) + word(7) + word(static_cast<int>(tile_size)) + tile);
        unsigned size = imagesize(0, 0, 34, 34);
        std::string block(size, '\0');
        getimage(0, 0, 34, 34, block.data());
        std::string set = word(35) + word(35) + word(static_cast<int>(size)) + word(8);
        for (int k = 0; k < 8; k++) set += block;
        write_file("chaser1.c8", set);
        write_file("prey1.c8", set);
        write_file("sprites.c8", set);   // the player's, for the difficulty meter
        write_file("tablero.cim", word(7) + word(7) + word(static_cast<int>(tile_size)) + tile);
    }
    ToolRun build(const std::string& source, const std::string& out = "nivel1.bin") {
        write_file("level.txt", source);
        return run_tool("build level.txt " + out);
    }
};

TEST_F(LevelTool, WritesTheGamesBinaryLayout) {
    const std::string src =
        "level 2\ntile t.cim\noutline 3\nstart_slot vertical\nbar_stock 4\nchase_odds 7\nflee_odds 2\n"
        "bar_life 300\ndoor 0\nplayer 2 2 Up\nchaser ab.c8 2 3 Left\n"
        "map\n"
        ".#|--\n"
        "     \n"
        "=\" hv\n"
        "#####\n"
        ".....\n"
        "end\n";
    ToolRun r = build(src, "out.bin");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string want = word(2 * 0x1357) + std::string("t.cim", 6) + word(5) + word(5) + word(1) + word(0) +
                       std::string("ab.c8", 6) + word(2) + word(3) + "\x4B" +   // chaser: Left
                       word(2) + word(2) + "\x48" +                             // player: Up
                       word(0) + word(4) + word(7) + word(2) + word(300) + word(0) + word(3) +
                       std::string("\x01\x0A\x02\x04\x04", 5) + std::string(5, '\0') +
                       std::string("\x0E\x10\x00\x08\x06", 5) + std::string(5, '\x0A') + std::string(5, '\x01');
    EXPECT_EQ(read_file("out.bin"), want);
}

TEST_F(LevelTool, BuildDumpBuildRoundTrips) {
    ASSERT_EQ(build(good_source).status, 0);
    std::string first = read_file("nivel1.bin");
    ToolRun dumped = run_tool("dump nivel1.bin");
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_EQ(dumped.output, good_source);   // the good source is canonical
    ASSERT_EQ(build(dumped.output, "again.bin").status, 0);
    EXPECT_EQ(read_file("again.bin"), first);
}

TEST_F(LevelTool, DumpWritesTheCanonicalForm) {
    // Comments, blank lines, spacing, numeric and lower-case directions and a
    // legend of own characters all come back in one fixed form.
    const std::string src =
        "# a test level\n\n"
        "level   3   # third file\n"
        "tile x.cim\n"
        "outline 15\nstart_slot 1\nbar_stock 2\nchase_odds 1\nflee_odds 9\nbar_life -2\ndoor 0\n"
        "player 2 2 80\n"
        "prey p.c8 2 2 5\n"
        "chaser c.c8 2 2 left\n"
        "code x 3\n"
        "code Q 200\n"
        "map\n"
        "#x.Q.\n"
        "     \n"
        "     \n"
        "     \n"
        "#####\n"
        "end\n"
        "# after the map\n";
    ASSERT_EQ(build(src).status, 0);
    ToolRun dumped = run_tool("dump nivel1.bin");
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_EQ(dumped.output,
              "level 3\ntile x.cim\noutline 15\nstart_slot horizontal\nbar_stock 2\nchase_odds 1\nflee_odds 9\n"
              "bar_life -2\ndoor 0\nplayer 2 2 Down\nchaser c.c8 2 2 Left\nprey p.c8 2 2 5\n"
              "code 3 3\ncode A 200\n"
              "map\n#3.A.\n     \n     \n     \n#####\nend\n");
}

TEST_F(LevelTool, BuildRefusesBadSourcesSayingWhere) {
    struct Case { const char* name; std::string source; const char* says; };
    std::string too_many = good_source;
    for (int i = 0; i < 10; i++) too_many = with_line(too_many, "chaser chaser1.c8 9 3 Down",
                                                       "chaser chaser1.c8 9 3 Down\nchaser chaser1.c8 9 3 Down");
    const Case cases[] = {
        {"ragged row", with_line(good_source, "#. . . . . .       . . .#", "#. . . . . .       . . #"),
         "map row 14 has 24 cells, row 0 has 25"},
        {"unknown cell", with_cell(good_source, 4, 2, 'Z'), "map row 2 column 4: unknown cell character 'Z'"},
        {"no player", with_line(good_source, "player 3 3 Right", ""), "no player line"},
        {"bad direction", with_line(good_source, "player 3 3 Right", "player 3 3 Sideways"), "line 10:"},
        {"long tile name", with_line(good_source, "tile wall1.cim", "tile abcdefghij.cim"), "longer than 13"},
        {"eleven chasers", too_many, "more than 10 chaser lines"},
        {"unknown line", with_line(good_source, "door 1", "doors 1"), "line 9: unknown line 'doors'"},
        {"twice", with_line(good_source, "door 1", "door 1\ndoor 0"), "door given twice"},
        {"no end", std::string(good_source).substr(0, std::string(good_source).size() - 4), "map without end"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ToolRun r = build(k.source, "bad.bin");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(k.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("level.txt"), std::string::npos) << r.output;
    }
}

TEST_F(LevelTool, CheckPassesAPlayableLevel) {
    write_data_files();
    ASSERT_EQ(build(good_source).status, 0);
    ToolRun r = run_tool("check nivel1.bin");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ok: 25x19 cells, 220 dots all reachable, 1 chasers, 1 prey"), std::string::npos)
        << r.output;
}

TEST_F(LevelTool, CheckNamesTheFaultOfABrokenLevel) {
    write_data_files();
    struct Case { const char* name; std::string source; const char* says; };
    std::string wide = good_source;
    // 55 more columns in front: 80 in all.
    for (size_t at = wide.find("map\n") + 4; wide.compare(at, 4, "end\n") != 0; at = wide.find('\n', at) + 1)
        wide.insert(at, wide[at + 1] == '#' ? std::string(55, '#') : "#" + std::string(54, ' '));
    // 49 more rows under the first: 68 in all.
    std::string tall = good_source;
    for (int i = 0; i < 49; i++) tall.insert(tall.find("map\n") + 4 + 26, "#" + std::string(23, ' ') + "#\n");
    // The left edge opened across the middle corridors, the right one not.
    std::string left_open = good_source;
    for (int row = 7; row <= 11; row++) left_open = with_cell(left_open, 0, row, ' ');
    const Case cases[] = {
        {"corner dot", with_cell(good_source, 1, 1, '.'), "cell (1, 1): this dot cannot be eaten"},
        {"dot in the pen", with_cell(good_source, 8, 2, '.'), "cell (8, 2): this dot cannot be eaten"},
        {"slot end open", with_cell(good_source, 17, 12, ' '),
         "vertical slot at cell (17, 13): its band ends in cell (17, 12), which is not a wall"},
        {"slot over a wall", with_cell(good_source, 21, 6, '#'), "horizontal slot at cell (19, 6): its band crosses the wall in cell (21, 6)"},
        {"prey on a wall", with_line(good_source, "prey prey1.c8 21 15 Left", "prey prey1.c8 22 15 Left"),
         "prey 0 (prey1.c8) starts at cell (22, 15): cell (24, 13) of its block is a wall"},
        {"door out of line", with_cell(with_cell(good_source, 7, 6, ' '), 8, 6, '='),
         "chaser 0 (chaser1.c8) starts at cell (9, 3) in the pen and can never stand in line with its door"},
        {"missing sprite set", with_line(good_source, "prey prey1.c8 21 15 Left", "prey prey2.c8 21 15 Left"),
         "sprite-set file prey2.c8 is not in"},
        {"tag of another file", with_line(good_source, "level 1", "level 2"),
         "level tag 9902 is not that of file number 1 (4951), it is that of nivel2.bin"},
        {"too wide", wide, "80 columns do not fit the play area"},
        {"odds of 0", with_line(good_source, "chase_odds 4", "chase_odds 0"), "chase odds 0"},
        {"refused by the game", with_line(good_source, "flee_odds 3", "flee_odds 0"),
         "the game refuses the level: Error: Bad format in file nivel1.bin"},
        {"too tall", tall, "68 rows reach the stock strip"},
        {"dot in a drop cell", with_cell(good_source, 23, 6, '.'),
         "cell (23, 6): a dot in the drop cell of the horizontal slot at cell (19, 6)"},
        {"dot in the pen, named", with_cell(good_source, 8, 2, '.'),
         "cell (8, 2): a dot inside the pen of chaser 0 (chaser1.c8)"},
        {"two prey on one cell",
         with_line(good_source, "prey prey1.c8 21 15 Left", "prey prey1.c8 21 15 Left\nprey prey1.c8 21 15 Up"),
         "prey 1 (prey1.c8) and prey 0 (prey1.c8) both start at cell (21, 15)"},
        {"a chaser on a prey's cell",
         with_line(good_source, "chaser chaser1.c8 9 3 Down", "chaser chaser1.c8 9 3 Down\nchaser chaser1.c8 21 15 Up"),
         "prey 0 (prey1.c8) and chaser 1 (chaser1.c8) both start at cell (21, 15)"},
        {"edge opening on one side", left_open,
         "edge opening at cell (0, 9) is not mirrored on the other side: a block at cell (2, 9) wraps to "
         "cell (22, 9), where cell (24, 7) is a wall"},
        {"door flag without a door", with_cell(good_source, 7, 6, '#'),
         "the door flag is set but the map has no door cell"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ToolRun b = build(k.source);
        ASSERT_EQ(b.status, 0) << b.output;
        ToolRun r = run_tool("check nivel1.bin");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(k.says), std::string::npos) << r.output;
    }
}

TEST_F(LevelTool, CheckPassesAMirroredEdgeOpening) {
    write_data_files();
    std::string tunnel = good_source;
    for (int row = 7; row <= 11; row++) tunnel = with_cell(with_cell(tunnel, 0, row, ' '), 24, row, ' ');
    ASSERT_EQ(build(tunnel).status, 0);
    ToolRun r = run_tool("check nivel1.bin");
    EXPECT_EQ(r.status, 0) << r.output;
}

// Every bar that stands free needs one of the ten bar timers: the most bars
// that can stand at once are the slots, or the stock plus one bar for each
// prey that can be captured, whichever is fewer.
TEST_F(LevelTool, CheckCountsTheBarsThatCanStandAgainstTheTimers) {
    write_data_files();
    struct Case { int slots, stock, prey; bool passes; };
    const Case cases[] = {
        {11, 10, 1, false},   // eleven bars in eleven slots
        {11, 11, 0, false},
        {11, 9, 1, true},     // the stock and the capture give only ten
        {10, 20, 1, true},    // only ten slots to stand in
        {12, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slots) + " slots, stock " + std::to_string(c.stock) + ", " +
                     std::to_string(c.prey) + " prey");
        // One corridor between two full walls: a vertical slot fits in any
        // of its columns.
        std::string slot_row = "#" + std::string(25, ' ') + "#";
        for (int k = 0; k < c.slots; k++) slot_row[static_cast<size_t>(3 + 2 * k)] = '|';
        std::string src = "level 1\ntile wall1.cim\noutline 9\nstart_slot vertical\nbar_stock " +
                          std::to_string(c.stock) +
                          "\nchase_odds 4\nflee_odds 3\nbar_life 100\ndoor 0\nplayer 3 3 Right\n";
        for (int k = 0; k < c.prey; k++) src += "prey prey1.c8 " + std::to_string(22 - 2 * k) + " 3 Left\n";
        src += "map\n" + std::string(27, '#') + "\n" + slot_row + "\n";
        for (int r = 2; r <= 5; r++) src += "#" + std::string(25, ' ') + "#\n";
        src += std::string(27, '#') + "\nend\n";
        ASSERT_EQ(build(src).status, 0);
        ToolRun r = run_tool("check nivel1.bin");
        EXPECT_EQ(r.status, c.passes ? 0 : 1) << r.output;
        EXPECT_EQ(r.output.find("more than the 10 bar timers") == std::string::npos, c.passes) << r.output;
    }
}

TEST_F(LevelTool, CheckLooksForNamedFilesInTheDataDirectory) {
    write_data_files();
    ASSERT_EQ(build(good_source).status, 0);
    std::filesystem::create_directory("levels");
    std::filesystem::rename("nivel1.bin", "levels/nivel1.bin");
    ToolRun alone = run_tool("check levels/nivel1.bin");
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.output.find("wall tile file wall1.cim is not in levels"), std::string::npos) << alone.output;
    ToolRun with_data = run_tool("check levels/nivel1.bin .");
    EXPECT_EQ(with_data.status, 0) << with_data.output;
}

// ---- The difficulty meter ----

struct Rated {
    int status = -1;
    LevelRating r{};
    std::string error;
};

Rated rate_bytes(const std::string& bytes, int games, const char* data_dir = ".",
                 LevelRateProgress progress = nullptr, void* ctx = nullptr) {
    Rated out;
    char error[256] = "unchanged";
    out.status = level_rate(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data_dir, games, &out.r,
                            progress, ctx, error, sizeof error);
    out.error = error;
    return out;
}

// The figures of a fixed number of games are fixed: the same on every run,
// in the tool and in the library, in every build (gcc, the sanitizers,
// clang), because game k always plays with the same seeds.
TEST_F(LevelTool, RateGivesTheSameFiguresOnEveryRun) {
    write_data_files();
    // A second chaser, free in the corridors from the start: some games are
    // lost, so every figure has something to count.
    ASSERT_EQ(build(with_line(good_source, "chaser chaser1.c8 9 3 Down",
                              "chaser chaser1.c8 9 3 Down\nchaser chaser1.c8 9 9 Up")).status,
              0);
    const char* golden =
        "nivel1.bin: 40 games, 28 won: 70.0 % (95 % interval 54.6 .. 81.9 %), 5.03 lives lost per play, "
        "median 121 frames to win\n";
    ToolRun first = run_tool("rate nivel1.bin --games 40");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output, golden);
    EXPECT_EQ(run_tool("rate nivel1.bin . --games 40").output, first.output);

    // In one process, twice: nothing of the first rating leaks into the second.
    Rated a = rate_bytes(read_file("nivel1.bin"), 40);
    Rated b = rate_bytes(read_file("nivel1.bin"), 40);
    ASSERT_EQ(a.status, LEVEL_RATE_OK) << a.error;
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(b.status, LEVEL_RATE_OK) << b.error;
    for (const Rated* x : {&a, &b}) {
        EXPECT_EQ(x->r.games, 40);
        EXPECT_EQ(x->r.won, 28);
        EXPECT_EQ(x->r.lives_lost, 201);
        EXPECT_EQ(x->r.stalled, 0);
        EXPECT_EQ(x->r.median_frames_won, 121);
        EXPECT_DOUBLE_EQ(x->r.share_won, 28.0 / 40);
        EXPECT_DOUBLE_EQ(x->r.lives_lost_per_play, 201.0 / 40);
    }
    EXPECT_EQ(a.r.frames, b.r.frames);
    // The library leaves the platform's file options as it found them.
    EXPECT_EQ(pc_options.data_dir, nullptr);
    EXPECT_EQ(pc_options.user_dir, nullptr);
    EXPECT_EQ(maze, nullptr);
}

// A dot the player can never eat: no game is won, each stops when no dot
// was eaten for a while, and all nine lives count as lost.
TEST_F(LevelTool, RateOfALevelThatCannotBeWonIsZero) {
    write_data_files();
    ASSERT_EQ(build(with_cell(good_source, 1, 1, '.')).status, 0);
    Rated x = rate_bytes(read_file("nivel1.bin"), 3);
    ASSERT_EQ(x.status, LEVEL_RATE_OK) << x.error;
    EXPECT_EQ(x.r.games, 3);
    EXPECT_EQ(x.r.won, 0);
    EXPECT_EQ(x.r.share_won, 0.0);
    EXPECT_EQ(x.r.share_low, 0.0);
    EXPECT_GT(x.r.share_high, 0.0);   // three games prove little
    EXPECT_EQ(x.r.median_frames_won, -1);
    EXPECT_EQ(x.r.lives_lost, 27);
    ToolRun r = run_tool("rate nivel1.bin --games 3");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("3 games, 0 won: 0.0 % (95 % interval 0.0 .. "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("none won"), std::string::npos) << r.output;
}

int stop_after_three(void* ctx, int done, int games) {
    static_cast<std::vector<int>*>(ctx)->push_back(done * 1000 + games);
    return done == 3;
}

TEST_F(LevelTool, RateReportsProgressAndStopsWhenAsked) {
    write_data_files();
    ASSERT_EQ(build(good_source).status, 0);
    std::vector<int> seen;
    Rated x = rate_bytes(read_file("nivel1.bin"), 40, ".", stop_after_three, &seen);
    EXPECT_EQ(x.status, LEVEL_RATE_CANCELLED);
    EXPECT_EQ(seen, (std::vector<int>{1040, 2040, 3040}));
    EXPECT_EQ(x.r.games, 3);
    Rated three = rate_bytes(read_file("nivel1.bin"), 3);
    EXPECT_EQ(x.r.won, three.r.won);
    EXPECT_EQ(x.r.frames, three.r.frames);
}

// What the meter refuses, with the reason, without ending the process.
TEST_F(LevelTool, RateRefusesWhatItCannotPlay) {
    write_data_files();
    ASSERT_EQ(build(good_source).status, 0);
    const std::string good = read_file("nivel1.bin");
    ASSERT_EQ(build(with_line(good_source, "prey prey1.c8 21 15 Left", "prey prey2.c8 21 15 Left")).status, 0);
    const std::string no_prey_set = read_file("nivel1.bin");
    const std::string tag_seven = word(7) + good.substr(2);
    ASSERT_EQ(build(with_line(good_source, "flee_odds 3", "flee_odds 0")).status, 0);
    const std::string refused = read_file("nivel1.bin");
    struct Case { const char* name; std::string bytes; int games; const char* dir; int status; const char* says; };
    const Case cases[] = {
        {"not a level", "hello", 5, ".", LEVEL_RATE_BAD_LEVEL, "not a level file"},
        {"cut short", good.substr(0, 40), 5, ".", LEVEL_RATE_BAD_LEVEL, "not a level file"},
        {"tag of no level", tag_seven, 5, ".", LEVEL_RATE_BAD_LEVEL, "is not that of a level 1 .. 5"},
        {"sprite set missing", no_prey_set, 5, ".", LEVEL_RATE_MISSING_FILE, "prey2.c8 is not in ."},
        {"no data", good, 5, "nowhere", LEVEL_RATE_MISSING_FILE, "tablero.cim is not in nowhere"},
        {"refused by the game", refused, 5, ".", LEVEL_RATE_BAD_LEVEL,
         "the game refuses the level (status 1): Error: Bad format in file nivel1.bin"},
        {"no games", good, 0, ".", LEVEL_RATE_FAILED, "the number of games must be 1 .. 100000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rated x = rate_bytes(k.bytes, k.games, k.dir);
        EXPECT_EQ(x.status, k.status);
        EXPECT_NE(x.error.find(k.says), std::string::npos) << x.error;
        EXPECT_EQ(x.r.games, 0);
    }
    // And still plays a good level afterwards.
    EXPECT_EQ(rate_bytes(good, 2).status, LEVEL_RATE_OK);

    ToolRun bad_count = run_tool("rate nivel1.bin --games lots");
    EXPECT_EQ(bad_count.status, 2);
    EXPECT_NE(bad_count.output.find("--games wants 1 .. 100000, not \"lots\""), std::string::npos) << bad_count.output;
    ToolRun missing = run_tool("rate absent.bin");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("absent.bin: cannot be read"), std::string::npos) << missing.output;
}

}  // namespace

// The proof on a level's bytes, as the browser's designer runs it: the same
// lines as the tool prints, each with the cell the designer marks, and the
// world left empty for the next change.
TEST_F(LevelTool, CheckOfBytesGivesEachFailureItsCell) {
    write_data_files();
    const std::string data = std::filesystem::current_path().string();
    struct Case { const char* name; std::string source; int col, row; const char* says; };
    const Case cases[] = {
        {"dot in a drop cell", with_cell(good_source, 23, 6, '.'), 23, 6, "a dot in the drop cell"},
        {"slot end open", with_cell(good_source, 17, 12, ' '), 17, 13, "its band ends in cell (17, 12)"},
        {"prey on a wall", with_line(good_source, "prey prey1.c8 21 15 Left", "prey prey1.c8 22 15 Left"), 22, 15,
         "of its block is a wall"},
        {"odds of 0", with_line(good_source, "chase_odds 4", "chase_odds 0"), -1, -1, "chase odds 0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LevelData level;
        std::string error;
        ASSERT_TRUE(parse_level_source(k.source, level, error)) << error;
        std::vector<LevelProblem> problems;
        int n = check_level_bytes(write_level_bin(level), "nivel1.bin", data, problems);
        ASSERT_EQ(n, static_cast<int>(problems.size()));
        ASSERT_GE(n, 1);
        bool found = false;
        for (const LevelProblem& p : problems)
            if (p.text.find(k.says) != std::string::npos) {
                found = true;
                EXPECT_EQ(p.col, k.col) << p.text;
                EXPECT_EQ(p.row, k.row) << p.text;
            }
        EXPECT_TRUE(found) << problems[0].text;
        EXPECT_EQ(maze, nullptr);   // what the loader allocated is freed
        EXPECT_EQ(wall_tile, nullptr);
    }
    LevelData good;
    std::string error;
    ASSERT_TRUE(parse_level_source(good_source, good, error)) << error;
    std::vector<LevelProblem> none;
    EXPECT_EQ(check_level_bytes(write_level_bin(good), "nivel1.bin", data, none), 0);
    EXPECT_TRUE(none.empty()) << none[0].text;
}
