// The line on standard error beside the game's own message when a data file
// is refused: the path it was read from (the player's directory over the
// data directory), or, when it is in neither, the directory the data was
// looked for in and the option that names it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/files.h"
#include "platform/file_notes.h"
#include "platform/options.h"
#include "support/harness.h"

namespace {

struct NoteCase {
    const char* label;
    const char* in_user;   // file written into the player's directory, or null
    const char* in_data;   // file written into the data directory, or null
    bool level;            // load nivel1.bin (else the picture tablero.cim)
    const char* names;     // the stderr line names this directory's copy, or "data"/"none"
};

class RefusedNote : public ::testing::TestWithParam<NoteCase> {
protected:
    ScratchDir dir;
    std::string user, data;
    void SetUp() override {
        user = dir.path + "/user";
        data = dir.path + "/data";
        ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
        pc_options.user_dir = user.c_str();
        pc_options.data_dir = data.c_str();
        fresh_graphics();
    }
    void TearDown() override {
        pc_options.user_dir = nullptr;
        pc_options.data_dir = nullptr;
    }
};

TEST_P(RefusedNote, NamesThePathReadOrTheDirectoryLookedIn) {
    const NoteCase& c = GetParam();
    const std::string file = c.level ? "nivel1.bin" : "tablero.cim";
    if (c.in_user) write_file(user + "/" + c.in_user, "not a file of the game");
    if (c.in_data) write_file(data + "/" + c.in_data, "not a file of the game");
    ::testing::internal::CaptureStderr();
    RunResult r = run_catching([&] {
        if (c.level)
            load_level(1);
        else
            load_image("tablero.cim");
    });
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.output.find(c.level ? "Bad format in file nivel1.bin" : "Error al leer archivo tablero.cim"),
              std::string::npos)
        << "the game's own message stays on standard output: " << r.output;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string names(c.names);
    if (names == "none") {
        EXPECT_NE(err.find("no " + file + " in " + data), std::string::npos) << err;
        EXPECT_NE(err.find("--data"), std::string::npos) << err;
    } else {
        const std::string path = (names == "user" ? user : data) + "/" + (names == "user" ? c.in_user : c.in_data);
        EXPECT_EQ(err.find("zumpek: " + path + ": refused"), 0u) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedNote, ::testing::Values(
    NoteCase{"level_missing", nullptr, nullptr, true, "none"},
    NoteCase{"picture_missing", nullptr, nullptr, false, "none"},
    NoteCase{"damaged_level_in_data", nullptr, "nivel1.bin", true, "data"},
    NoteCase{"players_level_over_data", "NIVEL1.BIN", "nivel1.bin", true, "user"},
    NoteCase{"damaged_picture_of_the_player", "tablero.cim", nullptr, false, "user"}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.label); });

}  // namespace
