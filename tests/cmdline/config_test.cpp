// The config file: each row is a file and what it sets, or the lines it
// reports; and the first start that writes the commented defaults.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>

#include "shell/cmdline.h"
#include "support/harness.h"

namespace {

std::string summary(const PcOptions& o) {
    std::ostringstream s;
    s << "fullscreen=" << o.fullscreen << " scale=" << o.scale << " fill=" << o.fill << " sound=" << o.sound
      << " focus=" << o.pause_on_focus_loss << " pad=";
    for (int b : o.gamepad_buttons) s << b << ",";
    return s.str();
}

const std::string kDefaults = "fullscreen=0 scale=0 fill=0 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,";

struct Parsed {
    PcOptions o;
    std::string err;
    int problems;
};

Parsed parse(const std::string& text) {
    pc_options_reset();
    Parsed p{pc_options, "", 0};
    p.problems = config_parse(text, "zumpek.ini", &p.o, &p.err);
    return p;
}

TEST(ConfigFile, SetsWhatItNames) {
    struct Row {
        const char* text;
        std::string want;
    };
    const Row rows[] = {
        {"", kDefaults},
        {"[display]\nfullscreen = true\nscale = 3\nfill = yes\n",
         "fullscreen=1 scale=3 fill=1 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"[sound]\nsound=off\n[pause]\nfocus_loss = NO\n",
         "fullscreen=0 scale=0 fill=0 sound=0 focus=0 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"; a comment\n# another\n\n[display]\r\nfullscreen = 1 ; inline comment\r\n",
         "fullscreen=1 scale=0 fill=0 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"[gamepad]\nup = dpup\ndown = 12\nenter = Y\nbar = rightshoulder\npause = touchpad\n",
         "fullscreen=0 scale=0 fill=0 sound=1 focus=1 pad=11,12,-1,-1,3,-1,10,20,"},
        {"[display]\nscale = 2\nscale = 4\n",  // the last one counts
         "fullscreen=0 scale=4 fill=0 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"[display]\nscale : 5\n", "fullscreen=0 scale=5 fill=0 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
        {"\xEF\xBB\xBF[display]\r\nfill = on\r\n",  // as some editors save it
         "fullscreen=0 scale=0 fill=1 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,"},
    };
    for (const Row& row : rows) {
        Parsed p = parse(row.text);
        EXPECT_EQ(summary(p.o), row.want) << row.text;
        EXPECT_EQ(p.err, "") << row.text;
        EXPECT_EQ(p.problems, 0) << row.text;
    }
}

TEST(ConfigFile, ReportsEachBadLineByNumberAndKeepsTheRest) {
    struct Row {
        const char* text;
        std::string want;   // what is still set
        const char* err;
    };
    const Row rows[] = {
        {"[display]\nscale = 99\nfill = true\n",
         "fullscreen=0 scale=0 fill=1 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,",
         "zumpek.ini:2: scale takes a whole number from 0 to 16, not '99'\n"},
        {"[display]\nfullscreen = maybe\n[sound]\nsound = off\n",
         "fullscreen=0 scale=0 fill=0 sound=0 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,",
         "zumpek.ini:2: fullscreen takes true or false, not 'maybe'\n"},
        {"fullscreen = true\n[display]\nzoom = 2\n[colours]\nred = 1\n[display]\nfill = on\n",
         "fullscreen=0 scale=0 fill=1 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,",
         "zumpek.ini:1: 'fullscreen' is outside any section\n"
         "zumpek.ini:3: unknown setting 'zoom' in [display]\n"
         "zumpek.ini:5: unknown section [colours]\n"},
        // A broken section line leaves the section before it in force.
        {"[display]\n[sound\nscale = 2\njust words\n\n   more words\n[gamepad]\nbar = z\nenter = 21\nleft = b\n",
         "fullscreen=0 scale=2 fill=0 sound=1 focus=1 pad=-1,-1,1,-1,-1,-1,-1,-1,",
         "zumpek.ini:2: a section name needs a closing ']'\n"
         "zumpek.ini:4: not a setting (NAME = VALUE): 'just words'\n"
         "zumpek.ini:6: not a setting (NAME = VALUE): 'more words'\n"
         "zumpek.ini:8: bar takes a button name or number, not 'z'\n"
         "zumpek.ini:9: enter takes a button name or number, not '21'\n"},
        {"[display]\nfill = true\n  scale = 3\n",  // indented: a setting of its own, not a continuation
         "fullscreen=0 scale=3 fill=1 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,", ""},
    };
    for (const Row& row : rows) {
        Parsed p = parse(row.text);
        EXPECT_EQ(summary(p.o), row.want) << row.text;
        EXPECT_EQ(p.err, row.err) << row.text;
        int lines = 0;
        for (char c : std::string(row.err)) lines += c == '\n';
        EXPECT_EQ(p.problems, lines) << row.text;
    }
}

TEST(ConfigFile, AVeryLongLineIsReportedAndTheNextStillCounts) {
    Parsed p = parse("[display]\nfill = true ; " + std::string(500, 'x') + "\nscale = 2\n");
    EXPECT_EQ(p.err, "zumpek.ini:2: line too long\n");
    EXPECT_EQ(p.o.scale, 2);
    EXPECT_EQ(p.o.fill, 0);
}

TEST(ConfigFile, TheDefaultTextSetsNothingAndEachLineUncommentedIsValid) {
    Parsed p = parse(config_default_text());
    EXPECT_EQ(summary(p.o), kDefaults);
    EXPECT_EQ(p.err, "");
    // Removing the ';' in front of every "key = value" line gives a file
    // without a single complaint, that sets exactly the defaults again
    // except the gamepad, which now names the usual buttons.
    std::istringstream in(config_default_text());
    std::string line, uncommented;
    int settings = 0;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line[0] == ';' && line[1] != ' ' && line.find(" = ") != std::string::npos) {
            line.erase(0, 1);
            settings++;
        }
        uncommented += line + "\n";
    }
    EXPECT_EQ(settings, 5 + PAD_ACTIONS);
    Parsed q = parse(uncommented);
    EXPECT_EQ(q.err, "");
    EXPECT_EQ(summary(q.o), "fullscreen=0 scale=0 fill=0 sound=1 focus=1 pad=11,12,13,14,0,1,2,6,");
}

TEST(ConfigFile, PlaceFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(config_path("/x/cfg", "/home/p"), "/x/cfg/zumpek/zumpek.ini");
    EXPECT_EQ(config_path(nullptr, "/home/p"), "/home/p/.config/zumpek/zumpek.ini");
    EXPECT_EQ(config_path("", "/home/p"), "/home/p/.config/zumpek/zumpek.ini");
    EXPECT_EQ(config_path("relative", "/home/p"), "/home/p/.config/zumpek/zumpek.ini");
    EXPECT_EQ(config_path(nullptr, nullptr), "");
    EXPECT_EQ(config_path("rel", "also-rel"), "");
}

TEST(ConfigFile, FirstStartWritesTheDefaultsAndLaterStartsReadTheFile) {
    ScratchDir dir;
    const std::string path = dir.path + "/cfg/zumpek/zumpek.ini";
    pc_options_reset();
    PcOptions o = pc_options;
    std::string err;
    EXPECT_EQ(config_load(path, &o, &err), 0) << err;
    EXPECT_EQ(read_file(path), config_default_text());
    EXPECT_EQ(summary(o), kDefaults);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    write_file(path, "[display]\nfill = true\nscale = many\n");
    err.clear();
    EXPECT_EQ(config_load(path, &o, &err), 1);
    EXPECT_EQ(err, path + ":3: scale takes a whole number from 0 to 16, not 'many'\n");
    EXPECT_EQ(o.fill, 1);
    EXPECT_EQ(read_file(path), "[display]\nfill = true\nscale = many\n") << "an existing file is never rewritten";
}

TEST(ConfigFile, AnUnwritableDirectoryIsOneLineAndNotFatal) {
    ScratchDir dir;
    write_file("blocker", "a file where the directory should be");
    pc_options_reset();
    PcOptions o = pc_options;
    std::string err;
    EXPECT_EQ(config_load(dir.path + "/blocker/zumpek/zumpek.ini", &o, &err), 1);
    EXPECT_EQ(err.rfind("zumpek: cannot ", 0), 0u) << err;
    EXPECT_NE(err.find(dir.path + "/blocker/zumpek/zumpek.ini: "), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1);
    EXPECT_EQ(summary(o), kDefaults);
}

// A config that sets the full screen or a scale marks it, like the command
// line: the window remembered from the last run gives way to it. A scale of
// 0 (the default) leaves the remembered size in force.
TEST(ConfigFile, MarksWhatItChoosesForTheWindow) {
    struct Row {
        const char* text;
        int given;
    };
    const Row rows[] = {
        {"[display]\nfill = true\n", 0},
        {"[display]\nfullscreen = false\n", PC_GIVEN_MODE},
        {"[display]\nscale = 0\n", 0},
        {"[display]\nscale = 2\nfullscreen = true\n", PC_GIVEN_MODE | PC_GIVEN_SCALE},
        {"[display]\nscale = many\n", 0},
    };
    for (const Row& r : rows) {
        ScratchDir dir;
        const std::string path = dir.path + "/zumpek.ini";
        write_file(path, r.text);
        pc_options_reset();
        PcOptions o = pc_options;
        std::string err;
        config_load(path, &o, &err);
        EXPECT_EQ(o.window_given, r.given) << r.text;
    }
}

}  // namespace
