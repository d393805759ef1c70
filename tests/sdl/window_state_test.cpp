// The window between starts and at its edges: the state file that remembers
// its size, place and full screen, a scale too large for the screen, the
// start without any display, and the error box going with a killed game.
// The windows open on a private X server with a 1280x1024 screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/options.h"
#include "platform/sdl/sdl_internal.h"
#include "private_xvfb.h"
#include "sdl_test_env.h"

namespace {

// A scratch folder, removed with everything in it.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char t[] = "/tmp/zp_window_state_XXXXXX";
        if (mkdtemp(t)) path = t;
    }
    ~ScratchDir()
    {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// An environment variable set (or unset, for nullptr) for as long as it
// lives.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar()
    {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// ---- Reading the state file ----

struct ReadCase {
    const char* name;
    const char* text;   // nullptr: the case makes something else there
    bool good;
    SdlWindowState want;
};
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class StateFile : public testing::TestWithParam<ReadCase> {};

TEST_P(StateFile, ReadsOnlyAWholeSmallRegularFileOfItsOwnForm)
{
    const ReadCase& c = GetParam();
    ScratchDir d;
    const std::string path = d.path + "/window";
    const std::string name = c.name;
    if (name == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (name == "directory") {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (name == "too_large") {
        write_file(path, "width=800\nheight=600\n" + std::string(5000, '#') + "\n");
    } else if (name == "nul_byte") {
        write_file(path, std::string("width=800\nheight=600\0\n", 22));
    } else if (c.text) {
        write_file(path, c.text);
    }
    SdlWindowState s;
    s.w = 12345;
    EXPECT_EQ(sdl_read_window_state(path.c_str(), &s), c.good);   // (a FIFO does not block it)
    EXPECT_EQ(s.have_size, c.want.have_size);
    EXPECT_EQ(s.have_pos, c.want.have_pos);
    EXPECT_EQ(s.fullscreen, c.want.fullscreen);
    if (c.want.have_size) {
        EXPECT_EQ(s.w, c.want.w);
        EXPECT_EQ(s.h, c.want.h);
    }
    if (c.want.have_pos) {
        EXPECT_EQ(s.x, c.want.x);
        EXPECT_EQ(s.y, c.want.y);
    }
}

const SdlWindowState NONE = {false, false, false, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Window, StateFile,
    testing::Values(
        ReadCase{"whole", "# note\nwidth=900\nheight=700\nx=-20\ny=80\nfullscreen=1\n", true,
                 {true, true, true, 900, 700, -20, 80}},
        ReadCase{"size_only_no_last_line_end", "width=640\nheight=480\nfullscreen=0", true,
                 {true, false, false, 640, 480, 0, 0}},
        ReadCase{"keys_of_a_later_version_left_alone", "width=800\nheight=600\nmonitor=2\n", true,
                 {true, false, false, 800, 600, 0, 0}},
        ReadCase{"half_a_place_is_none", "width=800\nheight=600\nx=5\n", true,
                 {true, false, false, 800, 600, 0, 0}},
        ReadCase{"missing", nullptr, false, NONE},
        ReadCase{"smaller_than_the_picture", "width=320\nheight=200\n", false, NONE},
        ReadCase{"not_a_number", "width=800px\nheight=600\n", false, NONE},
        ReadCase{"huge_number", "width=99999999999999999999\nheight=600\n", false, NONE},
        ReadCase{"not_a_line_of_the_form", "width 800\n", false, NONE},
        ReadCase{"fifo", nullptr, false, NONE},
        ReadCase{"directory", nullptr, false, NONE},
        ReadCase{"too_large", nullptr, false, NONE},
        ReadCase{"nul_byte", nullptr, false, NONE}),
    [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST(StateFileWrite, MakesItsFoldersAndReplacesTheFileWholeLeavingNothingBeside)
{
    ScratchDir d;
    const std::string dir = d.path + "/state/zumpek", path = dir + "/window";
    SdlWindowState s = {true, true, false, 900, 700, 10, 20};
    ASSERT_TRUE(sdl_write_window_state(path.c_str(), s));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    SdlWindowState back;
    ASSERT_TRUE(sdl_read_window_state(path.c_str(), &back));
    EXPECT_EQ(back.w, 900);
    EXPECT_EQ(back.y, 20);

    // A link where the file goes is replaced, not written through: what it
    // pointed to stays as it was.
    const std::string other = d.path + "/other";
    write_file(other, "not the game's\n");
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
    s.fullscreen = true;
    ASSERT_TRUE(sdl_write_window_state(path.c_str(), s));
    EXPECT_EQ(read_file(other), "not the game's\n");
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_TRUE(sdl_read_window_state(path.c_str(), &back));
    EXPECT_TRUE(back.fullscreen);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::system(("test \"$(ls -A '" + dir + "')\" = window").c_str()), 0);

    // Where the file cannot be (a folder in its way) nothing is written.
    const std::string blocked = d.path + "/blocked";
    write_file(blocked, "");
    EXPECT_FALSE(sdl_write_window_state((blocked + "/zumpek/window").c_str(), s));
}

TEST(StateFilePath, UnderXdgStateHomeOrTheHomeFoldersLocalState)
{
    EnvVar home("HOME", "/home/player");
    {
        EnvVar state("XDG_STATE_HOME", "/var/state/player");
        EXPECT_EQ(sdl_window_state_path(), "/var/state/player/zumpek/window");
    }
    {
        EnvVar state("XDG_STATE_HOME", "relative/state");   // ignored, as the desktop's rules say
        EXPECT_EQ(sdl_window_state_path(), "/home/player/.local/state/zumpek/window");
    }
    EnvVar state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(sdl_window_state_path(), "/home/player/.local/state/zumpek/window");
    EnvVar no_home("HOME", nullptr);
    EXPECT_EQ(sdl_window_state_path(), "");
}

// ---- The window on a 1280x1024 screen ----

PrivateXvfb state_xvfb;

class RememberedWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { state_xvfb.start(1280, 1024); }
    static void TearDownTestSuite() { state_xvfb.stop(); }
    void SetUp() override
    {
        if (state_xvfb.display.empty()) GTEST_SKIP() << state_xvfb.failure;
        display_env_.emplace(state_xvfb.display);
        pc_options_reset();
        state_env_.emplace("XDG_STATE_HOME", dir_.path.c_str());
        path_ = dir_.path + "/zumpek/window";
    }
    void TearDown() override
    {
        close();
        pc_options_reset();
        state_env_.reset();
        display_env_.reset();
    }
    // Opens the window (use_test_drivers leaves XDG_STATE_HOME as the
    // fixture set it); its stderr in err_.
    void open()
    {
        testing::internal::CaptureStderr();
        const bool ok = open_test_window();
        err_ = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok);
        open_ = true;
    }
    void close()
    {
        if (open_) close_test_window();
        open_ = false;
    }
    static void settle()
    {
        for (int i = 0; i < 5; i++) be_wait_until(be_now_us() + 20000, 0);
    }
    static SDL_Rect geometry()
    {
        SDL_Rect r;
        SDL_GetWindowPosition(sdl_window(), &r.x, &r.y);
        SDL_GetWindowSize(sdl_window(), &r.w, &r.h);
        return r;
    }
    static bool full_screen() { return SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP; }

    ScratchDir dir_;
    std::string path_, err_;

private:
    std::optional<PrivateDisplay> display_env_;
    std::optional<EnvVar> state_env_;
    bool open_ = false;
};

TEST_F(RememberedWindow, AScaleLargerThanTheScreenTakesTheLargestThatFitsAndSaysSo)
{
    pc_options.scale = 3;   // 1920x1440
    pc_options.window_given = PC_GIVEN_SCALE;
    open();
    const SDL_Rect g = geometry();
    EXPECT_EQ(g.w, 1280);
    EXPECT_EQ(g.h, 960);
    EXPECT_EQ(err_, "zumpek: scale 3 does not fit the screen (1280x1024): the window opens at scale 2\n");
    close();
    pc_options.scale = 2;   // fits: not a word
    std::remove(path_.c_str());
    open();
    EXPECT_EQ(geometry().w, 1280);
    EXPECT_EQ(err_, "");
}

TEST_F(RememberedWindow, SizeAndPlaceComeBackAtTheNextStart)
{
    open();
    SDL_SetWindowSize(sdl_window(), 900, 700);
    SDL_SetWindowPosition(sdl_window(), 100, 80);
    settle();
    const SDL_Rect left = geometry();
    ASSERT_EQ(left.w, 900);
    ASSERT_EQ(left.h, 700);
    close();
    SdlWindowState st;
    ASSERT_TRUE(sdl_read_window_state(path_.c_str(), &st)) << read_file(path_);
    EXPECT_FALSE(st.fullscreen);

    open();
    settle();
    const SDL_Rect back = geometry();
    EXPECT_EQ(back.w, 900);
    EXPECT_EQ(back.h, 700);
    EXPECT_EQ(back.x, left.x);
    EXPECT_EQ(back.y, left.y);
    EXPECT_FALSE(full_screen());
    close();

    // A scale on the command line (or in the config) wins over the size; the
    // place stays.
    pc_options.scale = 1;
    pc_options.window_given = PC_GIVEN_SCALE;
    open();
    settle();
    const SDL_Rect scaled = geometry();
    EXPECT_EQ(scaled.w, 640);
    EXPECT_EQ(scaled.h, 480);
    EXPECT_EQ(scaled.x, left.x);
}

TEST_F(RememberedWindow, APlaceOffEveryScreenIsNotUsed)
{
    ASSERT_TRUE(sdl_write_window_state(path_.c_str(), SdlWindowState{true, true, false, 800, 600, 3000, 2500}));
    open();
    settle();
    const SDL_Rect g = geometry();
    EXPECT_EQ(g.w, 800);
    EXPECT_EQ(g.h, 600);
    // Centred on the screen instead.
    EXPECT_EQ(g.x, (1280 - 800) / 2);
    EXPECT_EQ(g.y, (1024 - 600) / 2);
}

TEST_F(RememberedWindow, FullScreenIsRememberedWithTheWindowBeforeItAndGivesWayToTheCommandLine)
{
    open();
    SDL_SetWindowSize(sdl_window(), 900, 700);
    settle();
    // Alt+Enter: full screen.
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(sdl_window());
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    be_pump();
    settle();
    ASSERT_TRUE(full_screen());
    close();
    SdlWindowState st;
    ASSERT_TRUE(sdl_read_window_state(path_.c_str(), &st)) << read_file(path_);
    EXPECT_TRUE(st.fullscreen);
    EXPECT_EQ(st.w, 900);   // the window it had before, not the screen
    EXPECT_EQ(st.h, 700);

    open();
    EXPECT_TRUE(full_screen()) << "full screen was not remembered";
    close();

    // --window wins; the window is the one before full screen.
    pc_options.fullscreen = 0;
    pc_options.window_given = PC_GIVEN_MODE;
    open();
    settle();
    EXPECT_FALSE(full_screen());
    EXPECT_EQ(geometry().w, 900);
    close();
    // And the next start without a word on the command line is in a window.
    pc_options_reset();
    open();
    EXPECT_FALSE(full_screen());
    close();
    // --fullscreen wins over a window remembered.
    pc_options.fullscreen = 1;
    pc_options.window_given = PC_GIVEN_MODE;
    open();
    EXPECT_TRUE(full_screen());
}

TEST_F(RememberedWindow, ADamagedStateFileLeavesTheDefaultsAndIsReplacedAtExit)
{
    ASSERT_EQ(std::system(("mkdir -p '" + dir_.path + "/zumpek'").c_str()), 0);
    write_file(path_, "width=lots\n");
    open();
    EXPECT_EQ(geometry().w, 1280);   // the largest scale that fits: 2
    close();
    SdlWindowState st;
    EXPECT_TRUE(sdl_read_window_state(path_.c_str(), &st)) << read_file(path_);
    EXPECT_EQ(st.w, 1280);
}

// ---- No display at all ----

TEST(NoDisplay, OneLineSaysSoAndSdlSaysNothing)
{
    EnvVar box("ZUMPEK_NO_ERROR_BOX", "1");
    EnvVar x("DISPLAY", nullptr);
    EnvVar w("WAYLAND_DISPLAY", nullptr);
    EnvVar runtime("XDG_RUNTIME_DIR", nullptr);   // what SDL's Wayland driver would complain of
    for (const char* driver : {(const char*)nullptr, "x11", "wayland", "bogus"}) {
        EnvVar d("SDL_VIDEODRIVER", driver);
        testing::internal::CaptureStderr();
        const int rc = be_open_display();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LT(rc, 0) << (driver ? driver : "(unset)");
        EXPECT_EQ(err, "no display: set DISPLAY or WAYLAND_DISPLAY\n") << (driver ? driver : "(unset)");
        EXPECT_EQ(sdl_window(), nullptr);
        be_shutdown();
    }
}

// ---- The error box goes with the game ----

// The children of a process, as the kernel lists them.
std::vector<pid_t> children_of(pid_t p)
{
    std::vector<pid_t> v;
    std::ifstream in("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/children");
    pid_t c;
    while (in >> c) v.push_back(c);
    return v;
}

// A box as SDL shows one: in a child process of its own, waited for (on
// X11 SDL forks; elsewhere it runs zenity). The child stands in for the box
// on the screen until it is killed.
int forking_box(Uint32, const char*, const char*, SDL_Window*)
{
    const pid_t box = fork();
    if (box == 0) {
        for (;;) pause();
    }
    if (box > 0) waitpid(box, nullptr, 0);
    return 0;
}

// Starts a game that shows a fatal error in a box (`real`: SDL's own, on the
// private X server), kills it once the box's process is up, and says
// whether that process went with it: "" when it did, else what happened.
std::string box_after_killing_the_game(bool real, bool* shown)
{
    *shown = false;
    // The test takes in whatever the dead game leaves behind, so it can
    // tell whether the box's process outlived it.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return "no subreaper";
    const pid_t game = fork();
    if (game < 0) return "no fork";
    if (game == 0) {
        unsetenv("ZUMPEK_NO_ERROR_BOX");
        sdl_set_message_box(real ? nullptr : forking_box);
        sdl_show_error("Error: Program is corrupted\n");
        _exit(3);   // the box could not be shown
    }
    // The box is up once its own process is.
    std::vector<pid_t> box;
    int st = 0;
    for (int i = 0; i < 600 && box.empty(); i++) {
        box = children_of(game);
        if (!box.empty() || waitpid(game, &st, WNOHANG) == game) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (box.empty()) {
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        return "no box";
    }
    *shown = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the box on the screen
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    // The box's process ends with the game (it comes to us, dead or alive).
    std::string why = "the error box outlived the game";
    for (int i = 0; i < 600; i++) {
        int status = 0;
        if (waitpid(box[0], &status, WNOHANG) == box[0]) {
            why = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "" : "the box ended, but not killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!why.empty()) {
        kill(box[0], SIGKILL);
        waitpid(box[0], nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    return why;
}

TEST_F(RememberedWindow, TheErrorBoxGoesWhenTheGameIsKilled)
{
    bool shown = false;
    EXPECT_EQ(box_after_killing_the_game(false, &shown), "");
    EXPECT_TRUE(shown);
    // SDL's own box on the X server, where SDL can draw one (it needs the
    // X server's core fonts, xfonts-base).
    const std::string why = box_after_killing_the_game(true, &shown);
    if (!shown) GTEST_SKIP() << "SDL could not show a box on this X server (its fonts: xfonts-base)";
    EXPECT_EQ(why, "");
}

}  // namespace
