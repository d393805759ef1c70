// The headless runner's inputs: key scripts (names, raw bytes, comments,
// bad lines), the command line, and the text of the sound log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/headless/runner.h"
#include "platform/pc_core.h"
#include "support/harness.h"

namespace {

// One result of getch(). An arrow or function key gives two of these, 0 and then its code, both
// with the same tick.
struct Delivered { int32_t tick; int byte; };

// Reads every byte the script delivers, with the tick it became available.
std::vector<Delivered> play_script() {
    std::vector<Delivered> out;
    ::testing::internal::CaptureStderr();
    // The loop ends only when getch() finds the script used up; run_catching turns that exit into
    // a result with status 3. The message it prints is captured to keep the test's output short.
    RunResult r = run_catching([&] {
        for (;;) {
            int b = getch();
            // The tick is taken right after getch() returns. The reader does nothing but wait, so
            // this is the tick at which the byte arrived.
            out.push_back(Delivered{pc_ticks_at(be_now_us()), b});
        }
    });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 3) << "ends waiting for a key after the script";
    return out;
}

// gtest needs == to compare whole lists of deliveries, and << to print them in a failure, as
// "5:80".
bool operator==(const Delivered& a, const Delivered& b) { return a.tick == b.tick && a.byte == b.byte; }
std::ostream& operator<<(std::ostream& os, const Delivered& d) { return os << d.tick << ":" << d.byte; }

struct NameCase { const char* name; std::vector<int> bytes; };

TEST(KeyNames, EachNameGivesItsKeystroke) {
    // Keys without a character give 0 and then their code. Names ignore case ("up" works like
    // "Up"), but a single character stands for itself, so "a" and "A" differ. The raw byte 0x00
    // arrives as the pair 0, 0.
    const NameCase cases[] = {
        {"Up", {0, 72}},      {"Down", {0, 80}},   {"Left", {0, 75}},     {"Right", {0, 77}},
        {"Enter", {13}},      {"Esc", {27}},       {"Space", {32}},       {"Backspace", {8}},
        {"Tab", {9}},         {"Home", {0, 71}},   {"End", {0, 79}},      {"PgUp", {0, 73}},
        {"PgDn", {0, 81}},    {"Ins", {0, 82}},    {"Del", {0, 83}},      {"F1", {0, 59}},
        {"F10", {0, 68}},     {"F11", {0, 133}},   {"F12", {0, 134}},     {"a", {'a'}},
        {"A", {'A'}},         {"~", {'~'}},        {"0x1b", {27}},        {"0xE9", {0xE9}},
        {"0x00", {0, 0}},     {"up", {0, 72}},
    };
    for (const NameCase& c : cases) {
        // Each name starts with an empty script and the clock at 0, so nothing left from the name
        // before gets into `got`.
        hl_reset();
        ASSERT_EQ(hl_script_add_name(0, c.name), 1) << c.name;
        std::vector<int> got;
        for (const Delivered& d : play_script()) got.push_back(d.byte);
        EXPECT_EQ(got, c.bytes) << c.name;
    }
    // Hex needs two valid digits, a longer word must be a known name, and a single character must
    // be printable. Null is refused like the rest, and a refused name adds nothing to the script.
    const char* const bad_names[] = {"", "Upp", "F13", "0x1", "0xG0", "ab", "\x7f", nullptr};
    for (const char* bad : bad_names) {
        hl_reset();
        EXPECT_EQ(hl_script_add_name(0, bad), 0) << (bad ? bad : "(null)");
        EXPECT_EQ(hl_script_remaining(), 0);
    }
}

TEST(KeyScript, LinesCommentsAndOrder) {
    hl_reset();
    std::string error;
    const char* text =
        "# a menu walk\n"
        "5 Down Down   # two presses in one tick\n"
        "\n"
        "   \t  \n"
        "12 Enter\n"
        "8 0x41 q\n"     // earlier tick after a later one: sorted by tick
        "12 Esc\n";      // same tick: after the Enter of the line before
    ASSERT_EQ(hl_script_parse(text, "walk.keys", &error), 1) << error;
    // The script counts keystrokes, not bytes: two Downs, Enter, 0x41, q and Esc are 6, while the
    // list below has 8 entries because each Down gives two bytes.
    EXPECT_EQ(hl_script_remaining(), 6);
    std::vector<Delivered> want = {{5, 0}, {5, 80}, {5, 0}, {5, 80}, {8, 'A'}, {8, 'q'}, {12, 13}, {12, 27}};
    EXPECT_EQ(play_script(), want);
}

TEST(KeyScript, BadLinesAreRefusedWithTheirLineAndAddNothing) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"1 Up\nx Up\n", "walk.keys:2: bad tick \"x\""},
        {"1 Up\n-3 Up\n", "walk.keys:2: bad tick \"-3\""},
        {"1 Up\n2\n", "walk.keys:2: no key after the tick"},
        {"7 Up # ok\n9 Jump\n", "walk.keys:2: unknown key \"Jump\""},
        {"3 Up\n\n\n4 Up Left 0xZZ\n", "walk.keys:4: unknown key \"0xZZ\""},
        {"12abc Up\n", "walk.keys:1: bad tick \"12abc\""},
        {"99999999999 Up\n", "walk.keys:1: bad tick \"99999999999\""},
    };
    for (const Case& c : cases) {
        hl_reset();
        std::string error;
        EXPECT_EQ(hl_script_parse(c.text, "walk.keys", &error), 0) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(hl_script_remaining(), 0) << "nothing of a bad script is kept: " << c.text;
    }
}

TEST(KeyScript, LoadsFromAFile) {
    ScratchDir dir;
    hl_reset();
    write_file("k.txt", "0 Enter\n3 Y\n");
    std::string error;
    ASSERT_EQ(hl_script_load("k.txt", &error), 1) << error;
    // The brackets around the vector keep the macro from splitting it at its commas.
    EXPECT_EQ(play_script(), (std::vector<Delivered>{{0, 13}, {3, 'Y'}}));
    EXPECT_EQ(hl_script_load("missing.txt", &error), 0);
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

TEST(KeyScript, KeysThatArriveWhileTheBufferIsFullAreLost) {
    hl_reset();
    // All keys come at tick 2, three more than the buffer holds.
    for (int i = 0; i < KB_CAPACITY + 3; i++) hl_script_add(2, 'a' + i, 0);
    // 200 ms is past tick 3, so every key is due, and nobody reads in the meantime. The script
    // ends up empty all the same: the three keys too many are dropped, not held back until there
    // is room.
    delay(200);
    EXPECT_EQ(kb_count(), KB_CAPACITY);
    EXPECT_EQ(hl_script_remaining(), 0);
}

TEST(Reset, AFreshProgramForgetsEverything) {
    hl_reset();
    hl_sound_log_keep(1);
    hl_script_add(100, 'x', 0);
    kb_push('y', 0);
    sound(440);
    // 70 ms is longer than one tick of about 55 ms, so the tick counter has moved on from 0 and
    // the reset has something to undo.
    delay(70);
    hl_set_max_ticks(50);
    static int called = 0;
    called = 0;
    // Tick 0 has already passed, so this callback runs before the reset. The one for tick 90 is
    // still waiting and has to be forgotten.
    hl_at_tick(0, [](void*) { called++; }, nullptr);
    hl_at_tick(90, [](void*) { called++; }, nullptr);
    delay(1);
    // Moves the random numbers on by one. The reset must start them again, so that the 346
    // expected below is the first number and not a later one.
    dos_rand();
    hl_reset();
    EXPECT_EQ(be_now_us(), 0);
    EXPECT_EQ(bios_clock(), 0);
    EXPECT_EQ(hl_script_remaining(), 0);
    EXPECT_EQ(kb_count(), 0);
    EXPECT_TRUE(hl_sound_log().empty());
    // Logging was switched on before the reset. An empty log alone wouldn't show that the switch
    // is off again, so two more changes are made.
    sound(440);
    nosound();
    EXPECT_TRUE(hl_sound_log().empty()) << "a fresh program keeps no speaker changes";
    EXPECT_EQ(dos_rand(), 346);
    // 6000 ms is about 109 ticks, which is beyond the old limit of 50, the callback at 90 and the
    // key at 100.
    RunResult r = run_catching([] { delay(6000); });  // past both ticks and the old limit
    EXPECT_FALSE(r.exited) << "no tick limit left";
    EXPECT_EQ(called, 1) << "only the callback due before the reset ran";
}

// ---- Command line ----

struct ArgCase {
    std::vector<const char*> args;
    bool ok;
    const char* error;  // part of the message for a refusal
};

TEST(RunnerArgs, GoodCommandLines) {
    HlRunnerOptions o;
    std::string error;
    // Values come in both forms, as the next argument and after an equals sign.
    const char* argv[] = {"zumpek-headless", "--dir", "data", "--keys=k.txt", "--shot", "10:a.png",
                          "--shot", "0:b.png", "--dump", "40:s.json", "--shot-at-exit", "end.png",
                          "--sound-log", "snd.txt", "--max-ticks", "500"};
    ASSERT_EQ(hl_runner_parse(16, argv, &o, &error), 1) << error;
    EXPECT_EQ(o.dir, "data");
    EXPECT_EQ(o.keys, "k.txt");
    ASSERT_EQ(o.shots.size(), 2u);
    // Shots keep the order of the command line and aren't sorted by tick: 10 stays before 0. Tick
    // 0 is a valid tick.
    EXPECT_EQ(o.shots[0].tick, 10);
    EXPECT_EQ(o.shots[0].path, "a.png");
    EXPECT_EQ(o.shots[1].tick, 0);
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0].tick, 40);
    EXPECT_EQ(o.dumps[0].path, "s.json");
    EXPECT_EQ(o.shot_at_exit, "end.png");
    EXPECT_EQ(o.sound_log, "snd.txt");
    EXPECT_EQ(o.max_ticks, 500);
    EXPECT_FALSE(o.help);

    const char* none[] = {"zumpek-headless"};
    // The same options object is used again, so this also shows that a parse clears what the one
    // before left in it.
    ASSERT_EQ(hl_runner_parse(1, none, &o, &error), 1);
    EXPECT_TRUE(o.shots.empty());
    // 0 is what remains when no limit is given; the option itself refuses 0.
    EXPECT_EQ(o.max_ticks, 0);
    const char* shot_with_colon[] = {"zumpek-headless", "--shot=3:dir:x.png"};
    ASSERT_EQ(hl_runner_parse(2, shot_with_colon, &o, &error), 1);
    // Only the first colon separates the tick from the name; later ones belong to the file name.
    EXPECT_EQ(o.shots[0].path, "dir:x.png");
}

TEST(RunnerArgs, BadCommandLinesAreRefused) {
    const ArgCase cases[] = {
        {{"--bogus"}, false, "unknown option \"--bogus\""},
        {{"data"}, false, "unexpected argument \"data\""},
        {{"--dir"}, false, "--dir needs a value"},
        {{"--keys="}, false, "--keys needs a value"},
        {{"--shot", "a.png"}, false, "TICK:FILE"},
        {{"--shot", "x:a.png"}, false, "TICK:FILE"},
        {{"--shot", "5:"}, false, "TICK:FILE"},
        {{"--dump", "-1:a.json"}, false, "TICK:FILE"},
        {{"--max-ticks", "0"}, false, "positive"},
        {{"--max-ticks", "ten"}, false, "positive"},
        {{"--max-ticks", "99999999999"}, false, "positive"},
    };
    for (const ArgCase& c : cases) {
        // Parsing starts after argv[0], so the program name goes in front of each case's
        // arguments.
        std::vector<const char*> argv = {"zumpek-headless"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        HlRunnerOptions o;
        std::string error;
        EXPECT_EQ(hl_runner_parse(static_cast<int>(argv.size()), argv.data(), &o, &error), 0) << c.args[0];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SoundLog, OneLinePerChangeInMillisecondsWithMicrosecondDigits) {
    hl_reset();
    // A reset leaves logging off, so it has to be switched on after hl_reset().
    hl_sound_log_keep(1);
    delay(12);
    sound(440);
    sound(880);
    delay(5);
    // A change is stamped before its call's 60 us are added: 440 at 12.000, 880 at 12.060, then 60
    // us and 5 ms more give 17.120 for the silence, which is logged as frequency 0.
    nosound();
    // Each sound() call costs SOUND_CALL_US (60 us) of emulated time.
    EXPECT_EQ(hl_sound_log_text(), "12.000 440\n12.060 880\n17.120 0\n");
    hl_sound_log_clear();
    EXPECT_EQ(hl_sound_log_text(), "");
}

}  // namespace
