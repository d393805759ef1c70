// Command line of zumpek-headless and the text form of the sound log.
#include "platform/headless/runner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/file_notes.h"
#include "platform/headless/data_dirs.h"
#include "platform/headless/headless.h"
#include "platform/options.h"
#include "platform/replay.h"

namespace {

// Accepts plain decimal digits only, so signs, spaces and an empty string fail. Ten characters at
// most keep strtoll far from overflow, and the range test then settles the rest: 2147483647
// passes, 2147483648 does not. On failure *out is left alone.
bool parse_count(const std::string& s, int32_t* out) {
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > 0x7FFFFFFF) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Splits at the first colon, so the file name may hold more of them: "120:a:b.png" gives tick 120
// and path "a:b.png". On failure *out may already hold the tick, so callers must drop it.
bool parse_tick_file(const std::string& s, HlTickFile* out) {
    size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    if (!parse_count(s.substr(0, colon), &out->tick)) return false;
    out->path = s.substr(colon + 1);
    return !out->path.empty();
}

}  // namespace

// Goes to standard output for --help and to standard error after a bad option. The statuses listed
// are set in several places: 3 and 4 come from the headless backend's pc_exit calls, 5 reaches
// finish through replay_status. A change there needs a change here.
const char* hl_runner_usage() {
    return "usage: zumpek-headless [--dir DIR] [--keep-nothing] [--config FILE] [--keys FILE]\n"
           "                       [--shot TICK:FILE.png]... [--dump TICK:FILE.json]...\n"
           "                       [--shot-at-exit FILE.png] [--sound-log FILE]\n"
           "                       [--max-ticks N] [--record FILE.zrp] [--replay FILE.zrp]\n"
           "                       [--dump-at-exit FILE.json]\n"
           "Runs the game with virtual time and no window. Without --dir it reads the\n"
           "installed game's data with the player's directory ($XDG_DATA_HOME/zumpek)\n"
           "over it, as the game does, and keeps its scores there; --dir DIR reads DIR\n"
           "instead (build/data in a build tree; a build's directory also gets the\n"
           "scores). --keep-nothing writes only into a temporary directory that is\n"
           "removed at the end. Nothing is ever written into installed data.\n"
           "--config FILE reads settings as zumpek.ini has them (the keys of its\n"
           "[keys] section; the player's own file is never read by itself).\n"
           "Key script lines are \"TICK KEY [KEY...]\"; '#' starts a comment.\n"
           "--record keeps the run as a replay; --replay plays one back (instead of\n"
           "--keys) as fast as it goes.\n"
           "Exit status: the game's own, 2 for bad options, 3 when the game waits for\n"
           "a key after the script ended, 4 at the tick limit. With --replay: 0 when\n"
           "the game ends as recorded, 5 when it does not (the line names the first\n"
           "field that differs), 6 when a data file differs from the recorded one,\n"
           "1 when the replay is damaged or cannot be read.\n";
}

// Returns 1 on success, or 0 with the reason in *error if error is not null. *out is reset first,
// so nothing is carried over from an earlier parse. A repeated option keeps its last value, except
// --shot and --dump, which collect. Nothing is opened or checked on disk here.
int hl_runner_parse(int argc, const char* const* argv, HlRunnerOptions* out, std::string* error) {
    *out = HlRunnerOptions{};
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return 0;
    };
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i] ? argv[i] : "";
        // Parsing goes on after --help, so a bad option later on the line still fails instead of
        // showing the help.
        if (arg == "--help" || arg == "-h") {
            out->help = true;
            continue;
        }
        if (arg == "--keep-nothing") {
            out->keep_nothing = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0) return fail("unexpected argument \"" + arg + "\"");
        std::string name = arg, value;
        bool has_value = false;
        // Only the first "=" separates name and value: "--shot=5:a=b.png" has the value
        // "5:a=b.png". The two flags without a value were matched whole above, so
        // "--keep-nothing=1" ends up as an unknown option.
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        // The last branch of the chain below takes whatever is left as --max-ticks. A name added
        // to this list therefore needs its own branch there as well.
        static const char* const known[] = {"--dir", "--config", "--keys", "--shot", "--dump",
                                            "--shot-at-exit", "--sound-log", "--max-ticks",
                                            "--record", "--replay", "--dump-at-exit"};
        bool is_known = false;
        for (const char* k : known) is_known = is_known || name == k;
        if (!is_known) return fail("unknown option \"" + name + "\"");
        if (!has_value) {
            if (i + 1 >= argc || !argv[i + 1]) return fail("option " + name + " needs a value");
            // The next argument is taken whatever it looks like, even when it starts with "--".
            // The increment keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        if (value.empty()) return fail("option " + name + " needs a value");

        if (name == "--dir") {
            out->dir = value;
        } else if (name == "--config") {
            out->config = value;
        } else if (name == "--keys") {
            out->keys = value;
        } else if (name == "--shot" || name == "--dump") {
            HlTickFile tf;
            if (!parse_tick_file(value, &tf)) return fail(name + " wants TICK:FILE, not \"" + value + "\"");
            (name == "--shot" ? out->shots : out->dumps).push_back(tf);
        } else if (name == "--shot-at-exit") {
            out->shot_at_exit = value;
        } else if (name == "--sound-log") {
            out->sound_log = value;
        } else if (name == "--record") {
            out->record = value;
        } else if (name == "--replay") {
            out->replay = value;
        } else if (name == "--dump-at-exit") {
            out->dump_at_exit = value;
        } else {  // --max-ticks
            // Zero is refused because hl_set_max_ticks takes it as no limit.
            if (!parse_count(value, &out->max_ticks) || out->max_ticks == 0)
                return fail("--max-ticks wants a positive number, not \"" + value + "\"");
        }
    }
    if (!out->replay.empty() && !out->keys.empty()) return fail("--replay and --keys cannot go together");
    if (!out->replay.empty() && !out->record.empty()) return fail("--replay and --record cannot go together");
    return 1;
}

// Covers only changes kept in memory after hl_sound_log_keep(1). Those streamed by --sound-log
// alone are not in it, so the text is then empty.
std::string hl_sound_log_text() {
    std::string out;
    for (const HlTone& t : hl_sound_log()) out += hl_sound_log_line(t);
    return out;
}

// ---- Running ----
namespace {

HlRunnerOptions run_opts;
// It stays -1 until replay_finished stores a verdict. Zero is a real verdict, so it cannot serve
// as the empty value.
int replay_status = -1;   // the playback's verdict, which replaces the game's status

// --sound-log: the changes go straight into a file made beside the one asked
// for, which takes its place when the run ends; memory stays flat however
// long the run.
std::FILE* sound_file = nullptr;
std::string sound_tmp;

// The temporary name is the target plus a suffix, which puts both in one directory and lets the
// closing rename replace the target in one step. On failure sound_file stays null and the
// temporary file is removed.
bool open_sound_log(const std::string& path) {
    sound_tmp = path + ".XXXXXX";
    int fd = mkstemp(sound_tmp.data());
    if (fd >= 0) {   // the mode a file written plainly would get, not mkstemp's 0600
        // umask can only be read by setting it, so it is set to 0 and put straight back. With a
        // mask of 022 the file gets 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (fd < 0 || !(sound_file = fdopen(fd, "wb"))) {
        if (fd >= 0) {
            close(fd);
            unlink(sound_tmp.c_str());
        }
        sound_tmp.clear();
        return false;
    }
    hl_sound_log_stream(sound_file);
    return true;
}

// Does nothing when no log is open, so finish can call it on every run. A file already at the
// target is replaced only after a complete write; on an error the temporary file goes and the old
// one stays.
void close_sound_log(const std::string& path) {
    if (!sound_file) return;
    // The backend must let go of the stream before fclose, or a later speaker change would write
    // to a closed file.
    hl_sound_log_stream(nullptr);
    bool ok = std::fflush(sound_file) == 0 && !std::ferror(sound_file);
    // fclose stands first so that it runs even when the flush has failed.
    ok = std::fclose(sound_file) == 0 && ok;
    sound_file = nullptr;
    if (!ok || std::rename(sound_tmp.c_str(), path.c_str()) != 0) {
        unlink(sound_tmp.c_str());
        std::fprintf(stderr, "zumpek-headless: cannot write %s\n", path.c_str());
    }
    sound_tmp.clear();
}

// An empty path means the option was not given and has to stay empty, since callers test for that.
// Paths resolve against the current directory, so this must run before enter_dirs changes it. If
// the lookup fails, the path comes back as it was.
std::string absolute(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) std::fprintf(stderr, "zumpek-headless: cannot write %s\n", path.c_str());
}

// A callback for hl_at_tick. arg points at an element of run_opts.shots, so that vector must not
// grow or be reassigned while callbacks are pending. A failed write is reported and the run goes
// on.
void take_shot(void* arg) {
    const HlTickFile* tf = static_cast<const HlTickFile*>(arg);
    if (!hl_write_png(tf->path.c_str()))
        std::fprintf(stderr, "zumpek-headless: cannot write %s\n", tf->path.c_str());
}

void take_dump(void* arg) {
    const HlTickFile* tf = static_cast<const HlTickFile*>(arg);
    write_text(tf->path, hl_dump_json());
}

// The program has ended: the files asked for at the end, then the real exit
// with the program's own status.
std::string scratch_dir;   // --keep-nothing: removed at the end

// The exit hook, set just before the game starts. The dump and the picture are taken while the
// program's state still exists, then the sound log is closed.
void finish(int status) {
    // A playback's verdict wins over the status the game ended with.
    if (replay_status >= 0) status = replay_status;
    if (!run_opts.dump_at_exit.empty()) write_text(run_opts.dump_at_exit, hl_dump_json());
    if (!run_opts.shot_at_exit.empty() && !hl_write_png(run_opts.shot_at_exit.c_str()))
        std::fprintf(stderr, "zumpek-headless: cannot write %s\n", run_opts.shot_at_exit.c_str());
    close_sound_log(run_opts.sound_log);
    std::fflush(stdout);
    std::fflush(stderr);
    // The process first steps out of the temporary directory it has been running in. The output
    // files are unaffected, because their paths were made absolute at the start.
    if (!scratch_dir.empty() && chdir("/") == 0) hl_remove_tree(scratch_dir);
    std::exit(status);
}

// The game's directories (see hl_runner_main); 0 with a line on standard
// error when they cannot be had.
int enter_dirs(const char* installed_rel, const std::string& dir_given) {
    std::string installed = installed_rel ? hl_installed_data_dir(installed_rel) : std::string();
    std::string data;         // read under the game's own files; "" = none
    std::string own;          // where the game runs, reads first and writes; "" = here
    bool player = false;      // `own` is the player's directory over installed data
    if (!run_opts.dir.empty()) {
        struct stat st;
        // run_opts.dir is absolute by now; the message shows dir_given, the path as the user typed
        // it.
        if (stat(run_opts.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "zumpek-headless: cannot enter the directory %s\n", dir_given.c_str());
            return 0;
        }
        // An installed directory given with --dir is only read, and the player's directory is laid
        // over it. Any other directory becomes the place where the game runs and writes. Without
        // installed_rel there is no such split, and the given directory is used directly.
        player = installed_rel && hl_is_installed_dir(run_opts.dir, installed);
        (player ? data : own) = run_opts.dir;
    } else if (installed_rel) {
        if (installed.empty()) {
            std::fprintf(stderr, "zumpek-headless: no installed game data beside this program (%s); "
                                 "give --dir DIR (build/data in a build tree)\n", installed_rel);
            return 0;
        }
        data = installed;
        player = true;
    }
    if (player) {
        own = hl_player_dir();
        if (own.empty() && !run_opts.keep_nothing) {
            std::fprintf(stderr, "zumpek-headless: neither XDG_DATA_HOME nor HOME is set "
                                 "(--keep-nothing runs without the player's directory)\n");
            return 0;
        }
        // With --keep-nothing the player's directory is not even created; it is only a source for
        // the copy below.
        if (!run_opts.keep_nothing && !hl_make_player_dir(own)) {
            std::fprintf(stderr, "zumpek-headless: cannot use the directory %s: %s\n", own.c_str(),
                         std::strerror(errno));
            return 0;
        }
    }
    if (run_opts.keep_nothing) {
        // A copy of the files the run would write beside (the player's, or
        // the build directory's whole), so it sees them as they are.
        std::string from = own.empty() ? "." : own;
        // For a build directory given with --dir, the original turns into the data that is read,
        // while the game runs in the copy. The copy holds only regular files from the top level,
        // so anything deeper is still found through data.
        if (!player) data = from;
        scratch_dir = hl_scratch_copy(from);
        if (scratch_dir.empty()) {
            std::fprintf(stderr, "zumpek-headless: cannot make a temporary directory\n");
            return 0;
        }
        own = scratch_dir;
    }
    if (!own.empty() && chdir(own.c_str()) != 0) {
        std::fprintf(stderr, "zumpek-headless: cannot enter the directory %s\n", own.c_str());
        return 0;
    }
    // pc_options keeps bare pointers into these strings, so they must outlive this call; locals
    // would leave the pointers dangling.
    static std::string data_abs, own_abs;
    data_abs = absolute(data);
    own_abs = absolute(".");
    pc_options.data_dir = data.empty() ? nullptr : data_abs.c_str();
    // Null when the game runs directly in its own directory with nothing laid over other data, as
    // with --dir build/data alone.
    pc_options.user_dir = player || run_opts.keep_nothing ? own_abs.c_str() : nullptr;
    return 1;
}

// The playback has ended: say how, and end with its status.
void replay_finished(int status, const std::string& line, int at_exit) {
    // Stored before anything can exit, because finish reads it to choose the status.
    replay_status = status;
    std::fflush(stdout);
    if (status == 0)
        std::fprintf(stderr, "zumpek-headless: the replay ends as recorded\n");
    else
        std::fprintf(stderr, "zumpek-headless: the replay differs from its recording: %s\n", line.c_str());
    // With at_exit set, the program is already ending and finish will pick up the stored verdict.
    // Otherwise the run has to be ended from here.
    if (!at_exit) pc_exit(status);
}

}  // namespace

// Returns a status only for help or for errors before the game starts. Once entry is called, the
// process ends through pc_exit and finish. The order of the steps matters: resolve paths, reset
// the backend, load settings and keys, enter the directories, then attach replay, recording and
// callbacks.
int hl_runner_main(int argc, const char* const* argv, void (*entry)(), HlDumpFn dump, const char* installed_data,
                   HlConfigFn config) {
    std::string error;
    // A verdict or handler left by an earlier call in the same process must not affect this run.
    replay_status = -1;
    replay_set_finish_handler(nullptr);
    if (!hl_runner_parse(argc, argv, &run_opts, &error)) {
        std::fprintf(stderr, "zumpek-headless: %s\n%s", error.c_str(), hl_runner_usage());
        return 2;
    }
    if (run_opts.help) {
        std::fputs(hl_runner_usage(), stdout);
        return 0;
    }
    // Files named on the command line are relative to where we were started,
    // not to the data directory.
    run_opts.keys = absolute(run_opts.keys);
    run_opts.shot_at_exit = absolute(run_opts.shot_at_exit);
    run_opts.sound_log = absolute(run_opts.sound_log);
    run_opts.record = absolute(run_opts.record);
    run_opts.replay = absolute(run_opts.replay);
    run_opts.dump_at_exit = absolute(run_opts.dump_at_exit);
    for (HlTickFile& tf : run_opts.shots) tf.path = absolute(tf.path);
    for (HlTickFile& tf : run_opts.dumps) tf.path = absolute(tf.path);

    // The reset clears the key bindings, script, callbacks, tick limit and sound stream, so
    // everything that sets one of them has to come after it.
    hl_reset();
    if (!run_opts.config.empty()) {
        std::string problems;
        if (!config) {
            std::fprintf(stderr, "zumpek-headless: --config is not known to this program\n");
            return 2;
        }
        if (!config(absolute(run_opts.config).c_str(), &problems)) {
            std::fprintf(stderr, "%s", problems.c_str());
            return 2;
        }
    }
    if (!run_opts.keys.empty() && !hl_script_load(run_opts.keys.c_str(), &error)) {
        std::fprintf(stderr, "zumpek-headless: %s\n", error.c_str());
        return 2;
    }
    const std::string dir_given = run_opts.dir;
    run_opts.dir = absolute(run_opts.dir);
    // Used on error returns once enter_dirs may have made a temporary directory. finish is not yet
    // installed as the exit hook, so the removal has to happen here. Clearing the name keeps a
    // later call from removing it again.
    auto leave = [](int status) {   // before the game: the temporary directory goes
        if (!scratch_dir.empty() && chdir("/") == 0) hl_remove_tree(scratch_dir);
        scratch_dir.clear();
        return status;
    };
    if (!enter_dirs(installed_data, dir_given)) return leave(2);
    pc_note_data_option("--dir");
    if (!run_opts.replay.empty()) {
        if (!replay_play(run_opts.replay.c_str(), &error)) {
            std::fprintf(stderr, "zumpek-headless: %s\n", error.c_str());
            return leave(1);
        }
        // Set only after the replay has loaded, so a damaged file ends with status 1 and no
        // verdict.
        replay_set_finish_handler(replay_finished);
    }
    if (!run_opts.record.empty() && !replay_record_to(run_opts.record.c_str(), &error)) {
        std::fprintf(stderr, "zumpek-headless: %s\n", error.c_str());
        return leave(2);
    }
    if (!run_opts.sound_log.empty() && !open_sound_log(run_opts.sound_log)) {
        std::fprintf(stderr, "zumpek-headless: cannot write %s\n", run_opts.sound_log.c_str());
        return leave(2);
    }
    hl_set_max_ticks(run_opts.max_ticks);
    hl_set_dump(dump);
    // The addresses of the vector elements are handed over, which is why the paths were made
    // absolute earlier and the vectors stay untouched from here on.
    for (HlTickFile& tf : run_opts.shots) hl_at_tick(tf.tick, take_shot, &tf);
    for (HlTickFile& tf : run_opts.dumps) hl_at_tick(tf.tick, take_dump, &tf);
    pc_set_exit_hook(finish);

    entry();
    // An entry that simply returns counts as status 0 and still passes through finish, so the end
    // files are written and a replay's verdict can replace the 0.
    pc_exit(0);
}
