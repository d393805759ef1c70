// The command line: each row is a command line and what it leaves in the
// options record, or how it ends the program before anything starts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/cmdline.h"

namespace {

// Feeds argument lists to cmdline_parse and checks the options left behind, the result code, the
// exit status and the text for each of the two outputs. Most tests go through parse(), which
// resets the global pc_options and hands the parser a fresh copy, so no row sees what an earlier
// one set. summary() flattens that copy into one line, which the tables compare with the line they
// want. The override test skips parse() because config_parse has to fill the same record before
// the command line goes over it.
struct Outcome {
    int result;
    int status;
    std::string out, err;
    PcOptions o;
};

// `args` leaves out the program name, which is put in front here. The local argv array dies on
// return, but the strings are literals of the callers, so a path field in the result that points
// at one of them can still be read by summary().
Outcome parse(const std::vector<const char*>& args) {
    std::vector<const char*> argv{"zumpek"};
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome r{};
    pc_options_reset();
    r.o = pc_options;
    r.result = cmdline_parse(int(argv.size()), argv.data(), &r.o, &r.out, &r.err, &r.status);
    return r;
}

// Streaming a null char pointer is undefined, so an unset path needs a text of its own. "(none)"
// also keeps an unset path apart from an empty one.
std::string str(const char* s) { return s ? s : "(none)"; }

// The fields a command line can set, in one line for comparison.
std::string summary(const PcOptions& o) {
    // window_given is left out of this line, so a wrong mark does not show here;
    // MarksWhatItChoosesForTheWindow compares it directly.
    std::ostringstream s;
    s << "fullscreen=" << o.fullscreen << " scale=" << o.scale << " fill=" << o.fill << " sound=" << o.sound
      << " data=" << str(o.data_dir) << " record=" << str(o.record_path) << " replay=" << str(o.replay_path);
    return s.str();
}

// Must match the field order and spacing of summary() to the letter, since the two are compared as
// strings.
const char kDefaults[] = "fullscreen=0 scale=0 fill=0 sound=1 data=(none) record=(none) replay=(none)";

TEST(CommandLine, StartsTheGameWithTheOptionsGiven) {
    struct Row {
        std::vector<const char*> args;
        const char* want;
    };
    // In "--data=a=b" the value begins after the first '=' and keeps the second, giving a=b. In
    // "--scale 2 --scale 0" the later 0 replaces the 2, which brings the record back to kDefaults.
    const Row rows[] = {
        {{}, kDefaults},
        {{"--fullscreen"}, "fullscreen=1 scale=0 fill=0 sound=1 data=(none) record=(none) replay=(none)"},
        {{"--fullscreen", "--window"}, kDefaults},  // the last of the two wins
        {{"--window", "--fullscreen"}, "fullscreen=1 scale=0 fill=0 sound=1 data=(none) record=(none) replay=(none)"},
        {{"--scale", "3"}, "fullscreen=0 scale=3 fill=0 sound=1 data=(none) record=(none) replay=(none)"},
        {{"--scale=16"}, "fullscreen=0 scale=16 fill=0 sound=1 data=(none) record=(none) replay=(none)"},
        {{"--scale", "2", "--scale", "0"}, kDefaults},
        {{"--fill", "--nosound"}, "fullscreen=0 scale=0 fill=1 sound=0 data=(none) record=(none) replay=(none)"},
        {{"--data", "/usr/share/games/zumpek"},
         "fullscreen=0 scale=0 fill=0 sound=1 data=/usr/share/games/zumpek record=(none) replay=(none)"},
        {{"--data=a=b"}, "fullscreen=0 scale=0 fill=0 sound=1 data=a=b record=(none) replay=(none)"},
        {{"--record", "game.rec"}, "fullscreen=0 scale=0 fill=0 sound=1 data=(none) record=game.rec replay=(none)"},
        {{"--replay", "--fill"},  // a value may look like an option
         "fullscreen=0 scale=0 fill=0 sound=1 data=(none) record=(none) replay=--fill"},
    };
    for (const Row& row : rows) {
        Outcome r = parse(row.args);
        std::string line;
        for (const char* a : row.args) line += std::string(a) + " ";
        EXPECT_EQ(r.result, CMDLINE_RUN) << line << r.err;
        EXPECT_EQ(summary(r.o), row.want) << line;
        // Joining both texts lets one comparison show that a good command line prints nothing to
        // either.
        EXPECT_EQ(r.out + r.err, "") << line;
    }
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero) {
    for (const char* opt : {"--help", "-h"}) {
        // Arguments are taken from left to right: --nosound is accepted, the help ends the parse,
        // and --bogus is not reached, so err stays empty and the status is 0 rather than 2.
        Outcome r = parse({"--nosound", opt, "--bogus"});  // ends at the help, before the bad option
        EXPECT_EQ(r.result, CMDLINE_EXIT) << opt;
        EXPECT_EQ(r.status, 0) << opt;
        EXPECT_EQ(r.out, cmdline_usage()) << opt;
        EXPECT_EQ(r.err, "") << opt;
    }
    for (const char* opt : {"--fullscreen", "--window", "--scale N", "--fill", "--nosound", "--data DIR",
                            "--record FILE", "--replay FILE", "record the game to FILE",
                            "play back a recorded game", "--version", "zumpek.ini"})
        EXPECT_NE(std::string(cmdline_usage()).find(opt), std::string::npos) << opt;

    Outcome v = parse({"--version"});
    EXPECT_EQ(v.result, CMDLINE_EXIT);
    EXPECT_EQ(v.status, 0);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test
    // that leaves the version text after the name open.
    EXPECT_EQ(v.out.rfind("zumpek ", 0), 0u) << v.out;
    EXPECT_EQ(v.out.back(), '\n');
    // The first newline has to be the last character, which rules out a second line.
    EXPECT_EQ(v.out.find('\n'), v.out.size() - 1) << "one line";
}

TEST(CommandLine, MistakesPrintOneLineAndTheUsageAndEndWithStatusTwo) {
    struct Row {
        std::vector<const char*> args;
        const char* first_line;
    };
    // "--data=" has an empty value and gets the same message as "--scale" with nothing after it.
    // 17 is one past the upper limit, and the twenty nines do not fit in 64 bits, so they must be
    // refused rather than wrap round to a number in range.
    const Row rows[] = {
        {{"--bogus"}, "zumpek: unknown option '--bogus'"},
        {{"--fill", "-x"}, "zumpek: unknown option '-x'"},
        {{"--bogus=1"}, "zumpek: unknown option '--bogus=1'"},
        {{"level1"}, "zumpek: unexpected argument 'level1'"},
        {{"--scale"}, "zumpek: --scale needs a value"},
        {{"--data="}, "zumpek: --data needs a value"},
        {{"--scale", "17"}, "zumpek: --scale takes a whole number from 0 to 16, not '17'"},
        {{"--scale", "-1"}, "zumpek: --scale takes a whole number from 0 to 16, not '-1'"},
        {{"--scale", "2x"}, "zumpek: --scale takes a whole number from 0 to 16, not '2x'"},
        {{"--scale", "99999999999999999999"},
         "zumpek: --scale takes a whole number from 0 to 16, not '99999999999999999999'"},
        {{"--fill=yes"}, "zumpek: --fill takes no value"},
        {{"--record", "a", "--replay", "b"}, "zumpek: --record and --replay cannot be used together"},
    };
    for (const Row& row : rows) {
        Outcome r = parse(row.args);
        EXPECT_EQ(r.result, CMDLINE_EXIT) << row.first_line;
        EXPECT_EQ(r.status, 2) << row.first_line;
        EXPECT_EQ(r.out, "") << row.first_line;
        // Compared whole, so a second complaint or a missing usage text fails as well.
        EXPECT_EQ(r.err, std::string(row.first_line) + "\n" + cmdline_usage());
    }
}

}  // namespace

namespace {

// The command line goes over what the config file set, field by field: what
// it does not name stays as the file had it.
TEST(CommandLine, OverridesTheConfigFileOnlyWhereItSpeaks) {
    pc_options_reset();
    PcOptions o = pc_options;
    std::string err, out;
    ASSERT_EQ(config_parse("[display]\nfullscreen = true\nscale = 3\n[sound]\nsound = false\n", "zumpek.ini", &o, &err),
              0);
    const char* argv[] = {"zumpek", "--window", "--fill"};
    int status = -1;
    // Runs on the record the config text has just filled: fullscreen 1, scale 3, sound 0. --window
    // turns fullscreen back to 0 and --fill sets fill to 1, while scale and sound keep the file's
    // values.
    ASSERT_EQ(cmdline_parse(3, argv, &o, &out, &err, &status), CMDLINE_RUN);
    EXPECT_EQ(summary(o), "fullscreen=0 scale=3 fill=1 sound=0 data=(none) record=(none) replay=(none)");
}

// What the player chose for the window on the command line is marked, so
// that the window remembered from the last run gives way to it and only to it.
TEST(CommandLine, MarksWhatItChoosesForTheWindow) {
    struct Row {
        std::vector<const char*> args;
        int given;
    };
    // The mark records that the player asked, not that a value changed: "--scale 0" and "--window"
    // both leave default values and are still marked.
    const Row rows[] = {
        {{}, 0},
        {{"--fill", "--nosound"}, 0},
        {{"--window"}, PC_GIVEN_MODE},
        {{"--fullscreen"}, PC_GIVEN_MODE},
        {{"--scale", "0"}, PC_GIVEN_SCALE},   // "the largest that fits", asked for
        {{"--scale=2", "--window"}, PC_GIVEN_MODE | PC_GIVEN_SCALE},
    };
    for (const Row& r : rows) {
        const Outcome o = parse(r.args);
        ASSERT_EQ(o.result, CMDLINE_RUN);
        EXPECT_EQ(o.o.window_given, r.given) << (r.args.empty() ? "(none)" : r.args[0]);
    }
}

}  // namespace
