// The command line and the config file of the game executable. Both only
// fill the platform's options record; the game itself never sees them.
#include "shell/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ini.h>

#include "platform/keymap.h"

#ifndef ZUMPEK_VERSION
// Turns argv and the text of the ini file into fields of one PcOptions record, and collects
// messages as strings for the caller to print. cmdline_parse walks the arguments once. config_load
// reads the file, or writes the default text first if there is none, and hands the text to
// config_parse, which runs inih with next_line as its reader and on_setting as its handler, the
// two sharing one Reading. Both sources assign straight over the record, so whichever is applied
// last wins: the file has to be loaded before the command line is parsed into the same record.
#define ZUMPEK_VERSION "1.0"
#endif

namespace {

// Bounds both --scale and the ini file's scale. The usage text, the default config and two error
// messages spell out 16 themselves, so a change here has to be made there too.
const int kMaxScale = 16;

const char kUsage[] =
    "usage: zumpek [OPTION]...\n"
    "A maze game: eat every dot, trap the chasers with bars, catch the prey.\n"
    "\n"
    "  --fullscreen    start in full screen\n"
    "  --window        start in a window\n"
    "  --scale N       window size: N times 640x480 (1 to 16; 0 the largest that fits)\n"
    "  --fill          fill the screen or window, keeping the 4:3 shape\n"
    "  --nosound       start with the sound off\n"
    "  --data DIR      read the game's data from DIR\n"
    "  --record FILE   record the game to FILE\n"
    "  --replay FILE   play back a recorded game\n"
    "  --help          show this help and end\n"
    "  --version       show the version and end\n"
    "\n"
    "Settings are read from $XDG_CONFIG_HOME/zumpek/zumpek.ini (by default\n"
    "~/.config/zumpek/zumpek.ini); the options given here override them.\n";

// A whole number in [lo, hi], nothing else (no sign games, no trailing text).
bool parse_int(const char* s, int lo, int hi, int* out) {
    // The character loop refuses what strtol would accept: leading blanks, a '+', and trailing
    // text. A '-' passes only in first place, so "-5" reaches the range test and fails there when
    // lo is 0. A lone "-" converts nothing, which leaves end on the '-' and fails the *end test.
    if (!s || !*s) return false;
    for (const char* c = s; *c; c++)
        if ((*c < '0' || *c > '9') && !(c == s && *c == '-')) return false;
    // strtol reports overflow only through errno and never clears it, so an old error would make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

int usage_error(const std::string& line, std::string* err, int* status) {
    *err = "zumpek: " + line + "\n" + cmdline_usage();
    *status = 2;
    return CMDLINE_EXIT;
}

}  // namespace

const char* cmdline_usage() {
    // Static so that the returned pointer outlives the call; the next call rewrites the text. It
    // is built anew each time because keymap_describe follows the bindings in force, which a
    // config file may have changed.
    static std::string text;
    text = std::string(kUsage) + "\nKeys (the [keys] section of zumpek.ini changes them):\n" + keymap_describe();
    return text.c_str();
}

int cmdline_parse(int argc, const char* const* argv, PcOptions* o, std::string* out, std::string* err,
                  int* status) {
    out->clear();
    err->clear();
    *status = 0;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // "--name=value" is the same as "--name value".
        const char* inline_value = nullptr;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            // Points into argv, not into arg, so a path stored from it stays valid after this
            // function returns. Only the first '=' splits: "--data=a=b" gives "--data" and the
            // value "a=b".
            inline_value = argv[i] + eq + 1;
            arg.resize(eq);
        }
        const bool takes_value = arg == "--scale" || arg == "--data" || arg == "--record" || arg == "--replay";
        const bool flag = arg == "--help" || arg == "-h" || arg == "--version" || arg == "--fullscreen" ||
                          arg == "--window" || arg == "--fill" || arg == "--nosound";
        if (!takes_value && !flag) {
            // A lone "-" is reported as a stray argument, not as an option.
            if (arg.rfind("-", 0) == 0 && arg != "-")
                return usage_error("unknown option '" + std::string(argv[i]) + "'", err, status);
            return usage_error("unexpected argument '" + arg + "'", err, status);
        }
        if (flag && inline_value) return usage_error(arg + " takes no value", err, status);
        const char* value = inline_value;
        if (takes_value && !value) {
            if (i + 1 >= argc) return usage_error(arg + " needs a value", err, status);
            // Takes the next argument whatever it looks like: "--data --fill" names a directory
            // called "--fill". The increment keeps the loop from reading the value again as an
            // option.
            value = argv[++i];
        }
        if (takes_value && !*value) return usage_error(arg + " needs a value", err, status);

        // Ends the parse at once, so a mistake later on the line goes unreported, while one before
        // it has already returned an error.
        if (arg == "--help" || arg == "-h") {
            *out = cmdline_usage();
            return CMDLINE_EXIT;
        }
        if (arg == "--version") {
            *out = "zumpek " ZUMPEK_VERSION "\n";
            return CMDLINE_EXIT;
        }
        if (arg == "--fullscreen" || arg == "--window") {
            // The last of the two on the line wins. The flag records that a mode was asked for at
            // all, which the value alone cannot show when it equals the default.
            o->fullscreen = arg == "--fullscreen";
            o->window_given |= PC_GIVEN_MODE;
        }
        else if (arg == "--fill") o->fill = 1;
        else if (arg == "--nosound") o->sound = 0;
        else if (arg == "--scale") {
            if (!parse_int(value, 0, kMaxScale, &o->scale))
                return usage_error("--scale takes a whole number from 0 to 16, not '" + std::string(value) + "'",
                                   err, status);
            o->window_given |= PC_GIVEN_SCALE;
        } else if (arg == "--data") o->data_dir = value;
        else if (arg == "--record") o->record_path = value;
        else if (arg == "--replay") o->replay_path = value;
    }
    // Tested after the loop, so the order of the two options makes no difference.
    if (o->record_path && o->replay_path)
        return usage_error("--record and --replay cannot be used together", err, status);
    return CMDLINE_RUN;
}

// ---- Config file ----

namespace {

// Each setting is commented out but the section headers are live, so a freshly written file parses
// without changing an option, and removing one ';' is enough to put a setting in force.
const char kDefaultConfig[] =
    "; zumpek settings. A line starting with ';' is a comment: remove the ';'\n"
    "; in front of a setting to change it. Options on the command line\n"
    "; override what is set here (see zumpek --help).\n"
    "\n"
    "[display]\n"
    "; Start in full screen (true) or in a window (false). Alt+Enter switches.\n"
    ";fullscreen = false\n"
    "; Window size as a multiple of 640x480, 1 to 16; 0 picks the largest that fits.\n"
    ";scale = 0\n"
    "; Fill the screen (or a large window) at the largest size that keeps the\n"
    "; 4:3 shape, instead of a whole multiple of 640x480.\n"
    ";fill = false\n"
    "\n"
    "[sound]\n"
    "; Start with the sound on (true) or off (false). S switches during play.\n"
    ";sound = true\n"
    "\n"
    "[pause]\n"
    "; Time stands still while the window is minimised or hidden, and also,\n"
    "; with this on, while another window has the focus.\n"
    ";focus_loss = true\n"
    "\n"
    "[gamepad]\n"
    "; The button for each action: a, b, x, y, back, guide, start, leftstick,\n"
    "; rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright,\n"
    "; misc1, paddle1 to paddle4, touchpad, or the button's number (0 to 20).\n"
    "; The left stick always steers too.\n"
    ";up = dpup\n"
    ";down = dpdown\n"
    ";left = dpleft\n"
    ";right = dpright\n"
    ";enter = a\n"
    ";escape = b\n"
    ";bar = x\n"
    ";pause = start\n"
    "\n"
    "[keys]\n"
    "; The keys for each of the game's keys, separated by commas: Up, Down,\n"
    "; Left, Right, Enter, Esc, Space, Backspace, Tab, Home, End, PgUp, PgDn,\n"
    "; Ins, Del, F1 to F12, or a letter, digit or sign. A game key set here has\n"
    "; exactly the keys listed; a key given to another loses its own meaning.\n"
    "; A name is always typed as it is.\n"
    ";up = Up\n"
    ";down = Down\n"
    ";left = Left\n"
    ";right = Right\n"
    ";enter = Enter\n"
    ";esc = Esc\n"
    ";space = Space\n"
    ";s = S\n"
    ";r = R\n"
    ";w = W\n"
    ";y = Y\n"
    ";n = N\n";

// The position of a name is its button number, so the order must not change: "a" is 0, "start" 6,
// "dpup" 11 and "touchpad" 20.
const char* const kButtonNames[] = {
    "a",         "b",         "x",          "y",          "back",         "guide",   "start",
    "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
    "dpright",   "misc1",     "paddle1",    "paddle2",    "paddle3",      "paddle4", "touchpad",
};
const int kButtons = static_cast<int>(sizeof kButtonNames / sizeof kButtonNames[0]);

// Indexed by PadAction, as PcOptions::gamepad_buttons is; on_setting uses one index for both.
const char* const kPadKeys[PAD_ACTIONS] = {"up", "down", "left", "right", "enter", "escape", "bar", "pause"};

// Case does not matter. A word in neither list leaves *out alone, so callers can pass an option's
// own field and it keeps its value after a bad setting.
bool parse_bool(const char* v, int* out) {
    static const char* const yes[] = {"true", "yes", "on", "1"};
    static const char* const no[] = {"false", "no", "off", "0"};
    for (const char* y : yes)
        if (strcasecmp(v, y) == 0) return (*out = 1), true;
    for (const char* n : no)
        if (strcasecmp(v, n) == 0) return (*out = 0), true;
    return false;
}

bool parse_button(const char* v, int* out) {
    // Names are tried first, then a plain number: "Start" and "6" both give 6, and "21" is refused
    // because the last button is 20.
    for (int b = 0; b < kButtons; b++)
        if (strcasecmp(v, kButtonNames[b]) == 0) return (*out = b), true;
    return parse_int(v, 0, kButtons - 1, out);
}

// The state of one config_parse run. inih passes it to next_line as the stream and to on_setting
// as the user pointer, which is how a bad value found by the handler gets the line number counted
// by the reader.
struct Reading {
    const std::string* text;
    size_t pos;
    int line;          // the line the handler is being called for
    const char* name;  // the file's name in messages
    PcOptions* o;
    std::string* err;
    int problems;
};

// A report line is printed whole: a NUL byte read from the file shows as \0.
std::string shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

void complain(Reading* r, const std::string& why) {
    *r->err += std::string(r->name) + ":" + std::to_string(r->line) + ": " + shown(why) + "\n";
    r->problems++;
}

// Hands inih one line at a time, so that the line number of every setting is
// known. A line that inih would take for neither a comment, a section nor a
// setting is reported here, as inih only counts the first of those.
char* next_line(char* str, int num, void* stream) {
    Reading* r = static_cast<Reading*>(stream);
    const std::string& t = *r->text;
    // A null return tells inih that the input is over. That is why a rejected line is handed on as
    // an empty one instead: the lines after it must still be read.
    if (r->pos >= t.size()) return nullptr;
    size_t end = t.find('\n', r->pos);
    if (end == std::string::npos) end = t.size();
    std::string line = t.substr(r->pos, end - r->pos);
    // For a last line without a newline this is one past the end of the text, which the test at
    // the top treats as finished.
    r->pos = end + 1;
    r->line++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (r->line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 mark some editors write
    // Keeps the copy at the end inside inih's buffer. With num at 200, a line of 198 characters
    // passes and one of 199 is reported and emptied.
    if (line.size() + 2 > static_cast<size_t>(num)) {
        complain(r, "line too long");
        line.clear();
    }
    // Stays npos for a blank line or one emptied above, and the checks below then pass it through.
    // A NUL is not a blank, so a line holding one always has a valid position for substr.
    size_t first = line.find_first_not_of(" \t");
    if (line.find('\0') != std::string::npos) {
        // inih would see the line end at the NUL and take what is left.
        complain(r, "a NUL byte in the line: '" + line.substr(first) + "'");
        line.clear();
    } else if (first != std::string::npos) {
        const char c = line[first];
        if (c == '[') {
            if (line.find(']', first) == std::string::npos) {
                complain(r, "a section name needs a closing ']'");
                line.clear();
            }
        } else if (c != ';' && c != '#' && line.find_first_of("=:") == std::string::npos) {
            complain(r, "not a setting (NAME = VALUE): '" + line.substr(first) + "'");
            line.clear();
        }
    }
    std::memcpy(str, line.c_str(), line.size() + 1);
    return str;
}

int on_setting(void* user, const char* section, const char* key, const char* value) {
    Reading* r = static_cast<Reading*>(user);
    PcOptions* o = r->o;
    const std::string s = section, k = key;
    int n = 0;
    // Two flags because the messages differ: known is false for a name or section that does not
    // exist, good is false for a value that does not parse. A setting given twice takes its later
    // good value.
    bool known = true, good = true;
    if (s == "display" && k == "fullscreen") {
        good = parse_bool(value, &o->fullscreen);
        if (good) o->window_given |= PC_GIVEN_MODE;
    }
    else if (s == "display" && k == "fill") good = parse_bool(value, &o->fill);
    else if (s == "display" && k == "scale") {
        good = parse_int(value, 0, kMaxScale, &n);
        if (good) o->scale = n;
        // A scale of 0 asks for the largest that fits and is not marked as a given size, whereas
        // --scale 0 on the command line is.
        if (good && n > 0) o->window_given |= PC_GIVEN_SCALE;
    } else if (s == "sound" && k == "sound") good = parse_bool(value, &o->sound);
    else if (s == "pause" && k == "focus_loss") good = parse_bool(value, &o->pause_on_focus_loss);
    else if (s == "gamepad") {
        known = false;
        for (int a = 0; a < PAD_ACTIONS; a++)
            if (k == kPadKeys[a]) {
                known = true;
                // Goes through n so that a bad button leaves the action's earlier one in place.
                good = parse_button(value, &n);
                if (good) o->gamepad_buttons[a] = n;
            }
    } else if (s == "keys") {
        std::string why;
        // keymap_bind supplies its own reason, so this section returns before the general messages
        // below; that is also why "keys" is absent from their list of sections.
        if (!keymap_bind(key, value, &why)) complain(r, why);
        return 1;
    } else known = false;

    if (!known) {
        if (s != "display" && s != "sound" && s != "pause" && s != "gamepad")
            complain(r, s.empty() ? "'" + k + "' is outside any section"
                                  : "unknown section [" + s + "]");
        else
            complain(r, "unknown setting '" + k + "' in [" + s + "]");
    } else if (!good) {
        const char* want = s == "display" && k == "scale" ? "a whole number from 0 to 16"
                           : s == "gamepad"               ? "a button name or number"
                                                          : "true or false";
        complain(r, k + " takes " + want + ", not '" + value + "'");
    }
    return 1;  // go on with the next line whatever happened
}

}  // namespace

std::string config_path(const char* xdg_config_home, const char* home) {
    // Either pointer may be null, as getenv gives for an unset variable. An empty result makes
    // config_load do nothing.
    if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/zumpek/zumpek.ini";
    if (home && home[0] == '/') return std::string(home) + "/.config/zumpek/zumpek.ini";
    return std::string();
}

const char* config_default_text() { return kDefaultConfig; }

int config_parse(const std::string& text, const char* name, PcOptions* o, std::string* err) {
    Reading r{&text, 0, 0, name, o, err, 0};
    // One setting per line: an indented line is not the continuation of the
    // line before.
    ini_allow_multiline = false;
    // The result is not needed, since complain counts the problems in r.
    ini_parse_stream(next_line, &r, on_setting, &r);
    return r.problems;
}

namespace {

// Makes every missing directory of `path` (mode 0755).
bool make_dirs(const std::string& dir) {
    // Takes each prefix that ends before a '/' and then the whole: "/a/b" makes "/a", then "/a/b".
    // Starting at 1 skips the leading slash.
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // mkdir also gives EEXIST when a plain file has the name, so only this test shows that a
    // directory is there.
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the default text beside the file, then renames it into place, so
// that two first starts at once never leave a half-written file.
bool write_defaults(const std::string& path, std::string* why) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) {
        *why = std::strerror(errno);
        return false;
    }
    // The process id keeps two starts running at once from sharing a temporary file, and the same
    // directory keeps link() within one file system.
    std::string tmp = path + "." + std::to_string(getpid()) + ".new";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const size_t len = std::strlen(kDefaultConfig);
    bool ok = write(fd, kDefaultConfig, len) == static_cast<ssize_t>(len);
    if (!ok) *why = std::strerror(errno ? errno : ENOSPC);
    // Closing can report a late write error; an earlier reason is kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        *why = std::strerror(errno);
    }
    // link() keeps a file that another start made meanwhile.
    if (ok && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        ok = false;
        *why = std::strerror(errno);
    }
    // After a successful link the file lives on under its real name. After a failure this clears
    // away the partial copy.
    unlink(tmp.c_str());
    return ok;
}

}  // namespace

namespace {
enum { CONFIG_MAX_BYTES = 64 * 1024 };   // far above any settings file a player writes

// Opens the file without blocking (a FIFO with no writer must not hang the
// start) and reads it if it is a regular file of a sane size. 0 with the
// text, ENOENT when there is nothing, or 1 with the one line saying why not.
int read_config(const std::string& path, std::string* text, std::string* err) {
    int fd;
    do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return ENOENT;
        *err += "zumpek: cannot read " + path + ": " + std::strerror(errno) + "\n";
        return 1;
    }
    struct stat st{};
    const bool stat_ok = fstat(fd, &st) == 0;
    std::string why;
    if (!stat_ok) why = std::string("cannot read it: ") + std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) why = "it is a directory, not a settings file";
    else if (!S_ISREG(st.st_mode)) why = "it is not a regular file";
    else if (st.st_size > CONFIG_MAX_BYTES) why = "it is larger than 64 KB, which no settings file is";
    char buf[4096];
    // A filled why doubles as the stop signal. The size is tested again in the loop because the
    // file may grow after fstat.
    while (why.empty()) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::string("cannot read it: ") + std::strerror(errno);
        if (n <= 0) break;
        text->append(buf, size_t(n));
        if (text->size() > CONFIG_MAX_BYTES) why = "it is larger than 64 KB, which no settings file is";
    }
    close(fd);
    if (why.empty()) return 0;
    *err += "zumpek: " + path + ": " + why + "; no settings are read from it\n";
    return 1;
}
}  // namespace

int config_load(const std::string& path, PcOptions* o, std::string* err) {
    if (path.empty()) return 0;
    std::string text;
    int r = read_config(path, &text, err);
    if (r == ENOENT) {
        std::string why;
        if (!write_defaults(path, &why)) {
            *err += "zumpek: cannot write the default settings to " + path + ": " + why + "\n";
            return 1;
        }
        // Read back rather than assumed, as another start may have put its own file there first.
        r = read_config(path, &text, err);
        // read_config adds no message for ENOENT, so a file that vanished again is reported here;
        // a result of 1 already has its line.
        if (r == ENOENT) {
            *err += "zumpek: cannot read " + path + ": " + std::strerror(ENOENT) + "\n";
            return 1;
        }
    }
    if (r != 0) return 1;
    return config_parse(text, path.c_str(), o, err);
}
