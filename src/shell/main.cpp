// The game executable's entry: the command line and the config file set
// the platform's start-up options, then the game runs.
//
// Directories: the game reads its data from --data DIR (by default the
// working directory) and writes the player's files (score.scr,
// screenshots/) into the per-user directory named by ZUMPEK_USER_DIR (by
// default the working directory), where a level or picture of the player's
// own also takes the place of the installed one. The launcher installed as
// `zumpek` sets both.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/options.h"
#include "platform/replay.h"
#include "shell/cmdline.h"
#include "shell/replay_source.h"
#include "shell/shell.h"

namespace {

// Absolute forms of the paths given relative to where the game was started,
// kept for the program's life: the game then runs in the per-user directory.
std::string data_abs, user_abs, record_abs, replay_abs;

std::string absolute(const char* path) {
    if (!path || path[0] == '/') return path ? path : "";
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

bool make_dirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/') continue;
        if (mkdir(dir.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    game_replay_register();
    std::string out, err;
    int status = 0;
    // A first pass only to see whether the game is to start at all: --help,
    // --version and mistakes end here, before any file is touched.
    PcOptions scratch = pc_options;
    // The help shows the keys in force: those of a config file already there
    // (none is written for it).
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "-h") != 0) continue;
        std::string path = config_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), ignored;
        struct stat st;
        if (!path.empty() && stat(path.c_str(), &st) == 0) config_load(path, &scratch, &ignored);
        scratch = pc_options;
        break;
    }
    if (cmdline_parse(argc, argv, &scratch, &out, &err, &status) == CMDLINE_EXIT) {
        std::fputs(out.c_str(), stdout);
        std::fputs(err.c_str(), stderr);
        return status;
    }

    // A recording that could not be kept is refused before anything else,
    // not at the end of the game it was to keep.
    if (scratch.record_path) {
        std::string why = replay_record_problem(scratch.record_path);
        if (!why.empty()) {
            std::fprintf(stderr, "zumpek: %s\n", why.c_str());
            return 2;
        }
    }

    pc_options_reset();
    std::string problems;
    config_load(config_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), &pc_options, &problems);
    std::fwrite(problems.data(), 1, problems.size(), stderr);
    cmdline_parse(argc, argv, &pc_options, &out, &err, &status);  // the command line wins

    if (pc_options.data_dir) {
        struct stat st;
        if (stat(pc_options.data_dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "zumpek: the data directory %s does not exist\n", pc_options.data_dir);
            return 1;
        }
        data_abs = absolute(pc_options.data_dir);
        pc_options.data_dir = data_abs.c_str();
    }
    if (pc_options.record_path) pc_options.record_path = (record_abs = absolute(pc_options.record_path)).c_str();
    if (pc_options.replay_path) pc_options.replay_path = (replay_abs = absolute(pc_options.replay_path)).c_str();
    const char* user = std::getenv("ZUMPEK_USER_DIR");
    if (user && *user) {
        user_abs = absolute(user);
        struct stat st;
        const bool fresh = stat(user_abs.c_str(), &st) != 0;
        if (!make_dirs(user_abs) || chdir(user_abs.c_str()) != 0) {
            std::fprintf(stderr, "zumpek: cannot use the directory %s: %s\n", user_abs.c_str(), std::strerror(errno));
            return 1;
        }
        pc_options.user_dir = user_abs.c_str();
        // A directory made now holds no copies of the data from the time
        // the game ran in such a copy: the mark tells the launcher so, and
        // the player's own files put here later are never moved aside.
        if (fresh) {
            FILE* mark = std::fopen(".data-in-place", "wb");
            if (mark) std::fclose(mark);
        }
    }

    if (!pc_options.record_path && !pc_options.replay_path) {
        std::string why = replay_keep_problem(pc_options.user_dir ? pc_options.user_dir : ".");
        if (!why.empty()) {
            std::fprintf(stderr, "zumpek: %s\n", why.c_str());
            return 2;
        }
    }

    game_main();
    return 0;
}
