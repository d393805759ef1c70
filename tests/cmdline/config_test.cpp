// The config file: each row is a file and what it sets, or the lines it
// reports; and the first start that writes the commented defaults.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/keymap.h"
#include "shell/cmdline.h"
#include "support/harness.h"

namespace {

// Checks the settings file at three levels: config_parse on text in memory, config_load on real
// files in a scratch directory, and config_path for where the file belongs. parse() resets
// pc_options and works on a copy, so each text starts from the defaults; the config_load tests
// make the same reset and copy themselves. Results are compared as the one-line summary(), the
// exact error text and the number of problems returned. Key bindings are not part of that record,
// so they are compared through keymap_describe().
std::string summary(const PcOptions& o) {
    std::ostringstream s;
    s << "fullscreen=" << o.fullscreen << " scale=" << o.scale << " fill=" << o.fill << " sound=" << o.sound
      << " focus=" << o.pause_on_focus_loss << " pad=";
    // A comma follows the last button too, which is why the expected lines end in one.
    for (int b : o.gamepad_buttons) s << b << ",";
    return s.str();
}

// -1 is what a gamepad slot holds until a [gamepad] line sets it.
const std::string kDefaults = "fullscreen=0 scale=0 fill=0 sound=1 focus=1 pad=-1,-1,-1,-1,-1,-1,-1,-1,";

struct Parsed {
    PcOptions o;
    std::string err;
    int problems;
};

// The name given to config_parse here is only the prefix of its messages, as in "zumpek.ini:2:
// ..."; the settings come from `text`.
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
    // The gamepad row shows the slot order: up = dpup puts 11 in slot 0, down = 12 goes to slot 1,
    // enter = Y puts 3 in slot 4, bar puts 10 in slot 6 and pause puts 20 in slot 7. Buttons may
    // be given by name or by number, and slots without a line keep -1.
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
        // Each problem is one line of text, so the newlines in the expected text give the expected
        // return value: three for the row with [colours].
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
        // A ';' followed directly by a character other than a space marks a setting that is
        // switched off; "; " starts prose, which has to stay a comment. The size test comes first
        // so that line[1] exists.
        if (line.size() > 1 && line[0] == ';' && line[1] != ' ' && line.find(" = ") != std::string::npos) {
            line.erase(0, 1);
            settings++;
        }
        uncommented += line + "\n";
    }
    // A setting line the filter misses would stay a comment and raise no complaint, so only this
    // count would show it.
    EXPECT_EQ(settings, 5 + PAD_ACTIONS + KEYMAP_GAME_KEYS);
    // Taken before the second parse, because the [keys] lines change bindings held outside the
    // options record.
    const std::string default_keys = keymap_describe();
    Parsed q = parse(uncommented);
    EXPECT_EQ(q.err, "");
    EXPECT_EQ(summary(q.o), "fullscreen=0 scale=0 fill=0 sound=1 focus=1 pad=11,12,13,14,0,1,2,6,");
    EXPECT_EQ(keymap_describe(), default_keys) << "the [keys] lines name today's keys";
}

TEST(ConfigFile, PlaceFollowsXdgConfigHomeThenHome) {
    // An XDG directory that is null, empty or relative is passed over in favour of HOME. When HOME
    // is not absolute either, the result is an empty path.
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
    // Neither cfg nor cfg/zumpek has been made by the test, so config_load has to create both
    // directories before it can write the file.
    EXPECT_EQ(config_load(path, &o, &err), 0) << err;
    EXPECT_EQ(read_file(path), config_default_text());
    EXPECT_EQ(summary(o), kDefaults);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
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
    // Written by relative name but loaded through dir.path, so the test relies on ScratchDir
    // making its directory the current one. A plain file in the middle of the path stops the
    // directory from being created even for root, whom permission bits would not hold back.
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

// A NUL byte in a line: the line is reported whole with the NUL shown as
// \0, nothing of it is taken, and the lines after it count and are
// reported as they are.
TEST(ConfigFile, ALineWithANulByteIsReportedWholeAndTheRestStillCounts) {
    // The length must be given, since a string built from the literal alone would end at the first
    // NUL. The five lines have 10, 9, 12, 11 and 10 bytes, 52 together; editing the text means
    // counting again.
    const std::string text = std::string("[display]\nsc\0ale=3\nfill = true\nbogus\0 = 1\nscale = x\n", 52);
    Parsed p = parse(text);
    EXPECT_EQ(p.err, "zumpek.ini:2: a NUL byte in the line: 'sc\\0ale=3'\n"
                     "zumpek.ini:4: a NUL byte in the line: 'bogus\\0 = 1'\n"
                     "zumpek.ini:5: scale takes a whole number from 0 to 16, not 'x'\n");
    // The message must hold a backslash and a zero as two characters; a raw NUL would cut it short
    // wherever it is printed as a C string.
    EXPECT_EQ(p.err.find('\0'), std::string::npos);
    EXPECT_EQ(p.problems, 3);
    EXPECT_EQ(p.o.scale, 0);
    EXPECT_EQ(p.o.fill, 1);
}

// What is not a settings file is one line, at once (a FIFO with no writer
// never holds up the start), the defaults stay, and nothing is written.
struct NotSettings {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    // A plain function pointer, so the lambdas below cannot capture anything and get the path as
    // their argument.
    void (*make)(const std::string& path);
    const char* says;
};

class ConfigNotAFile : public ::testing::TestWithParam<NotSettings> {};

TEST_P(ConfigNotAFile, IsOneLineAndTheDefaultsStay) {
    ScratchDir dir;
    const std::string path = dir.path + "/zumpek.ini";
    GetParam().make(path);
    struct stat before;
    // A failed ASSERT inside make() leaves only that lambda, so this check is what stops the test
    // when nothing was created. lstat looks at a symbolic link itself rather than at the device
    // behind it.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    pc_options_reset();
    PcOptions o = pc_options;
    std::string err;
    EXPECT_EQ(config_load(path, &o, &err), 1);
    EXPECT_EQ(err.rfind("zumpek: " + path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(summary(o), kDefaults);
    struct stat after;
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The same inode and size mean that the entry was neither replaced nor filled with the default
    // text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ConfigNotAFile,
    ::testing::Values(
        NotSettings{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                    "not a regular file"},
        NotSettings{"Directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
                    "is a directory"},
        NotSettings{"LinkToADevice", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
                    "not a regular file"},
        // Valid settings, one byte past the limit (sparse on the disk).
        NotSettings{"Oversized",
                    [](const std::string& p) {
                        // The text at the front is valid and truncate pads it with zero bytes to
                        // 65537. If any of it were used, scale would be 3 and the comparison with
                        // kDefaults would fail.
                        write_file(p, "[display]\nscale = 3\n");
                        ASSERT_EQ(truncate(p.c_str(), 64 * 1024 + 1), 0);
                    },
                    "larger than 64 KB"},
        NotSettings{"Huge",
                    [](const std::string& p) {
                        write_file(p, "[display]\nscale = 3\n");
                        // One tebibyte, nearly all of it a hole: the size has to be checked before
                        // the contents are read, or the test would run out of memory or time.
                        ASSERT_EQ(truncate(p.c_str(), 1L << 40), 0);
                    },
                    "larger than 64 KB"}),
    [](const ::testing::TestParamInfo<NotSettings>& i) { return std::string(i.param.label); });

TEST(ConfigFile, AFileJustUnderTheLimitIsRead) {
    ScratchDir dir;
    std::string text = "[display]\nscale = 3\n";
    while (text.size() + 8 <= 64 * 1024) text += "; notes\n";
    // The two settings lines take 20 bytes and 8189 notes of 8 bytes bring that to 65532. The last
    // 4 bytes are three semicolons and a newline, which makes 65536 exactly: the largest size
    // accepted, one byte below the Oversized case.
    text += std::string(64 * 1024 - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), 64u * 1024);
    write_file(dir.path + "/zumpek.ini", text);
    pc_options_reset();
    PcOptions o = pc_options;
    std::string err;
    EXPECT_EQ(config_load(dir.path + "/zumpek.ini", &o, &err), 0) << err;
    EXPECT_EQ(o.scale, 3);
}

// A config that sets the full screen or a scale marks it, like the command
// line: the window remembered from the last run gives way to it. A scale of
// 0 (the default) leaves the remembered size in force.
TEST(ConfigFile, MarksWhatItChoosesForTheWindow) {
    struct Row {
        const char* text;
        int given;
    };
    // Unlike --scale 0 on the command line, scale = 0 in the file sets no mark. fullscreen = false
    // does, although it equals the default, and a refused value such as "many" marks nothing.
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
        // The return value is left unchecked because the last row reports a problem and the others
        // do not; only the marks matter here.
        config_load(path, &o, &err);
        EXPECT_EQ(o.window_given, r.given) << r.text;
    }
}

}  // namespace
