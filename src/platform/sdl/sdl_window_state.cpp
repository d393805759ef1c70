// The window as it was when the game last closed it: size, position and
// full screen, kept in a small state file of the game's own
// ($XDG_STATE_HOME/zumpek/window, by default ~/.local/state/zumpek/window),
// apart from the player's config. The file is read with care (a regular
// file of a sane size, opened without blocking) and replaced whole (a
// temporary file beside it, then a rename), so a damaged or odd file never
// does more than leave the window at its defaults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace {

enum { MAX_STATE_BYTES = 4096, MAX_COORD = 1 << 16, MAX_SIDE = 1 << 15 };

// Creates `dir` and the folders above it that are missing (0700: the
// player's own).
bool make_dirs(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A whole number in [lo, hi], nothing else on the line.
bool parse_number(const char* s, long lo, long hi, int* out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
    *out = (int)v;
    return true;
}

}  // namespace

std::string sdl_window_state_path()
{
    // A relative XDG_STATE_HOME is to be ignored, as the desktop's rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/zumpek/window";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/zumpek/window";
    return "";
}

bool sdl_read_window_state(const char* path, SdlWindowState* out)
{
    *out = SdlWindowState{};
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    char buf[MAX_STATE_BYTES + 1];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MAX_STATE_BYTES) n = read(fd, buf, MAX_STATE_BYTES + 1);
    close(fd);
    if (n < 0 || n > MAX_STATE_BYTES) return false;
    buf[n] = '\0';
    if (std::memchr(buf, '\0', (size_t)n)) return false;
    SdlWindowState s{};
    bool have_w = false, have_h = false, have_x = false, have_y = false;
    for (char* line = buf; line && *line;) {
        char* next = std::strchr(line, '\n');
        if (next) *next++ = '\0';
        if (line[0] != '#' && line[0] != '\0') {
            char* eq = std::strchr(line, '=');
            if (!eq) return false;
            *eq = '\0';
            const char* key = line;
            const char* value = eq + 1;
            bool good = true;
            int v = 0;
            if (!std::strcmp(key, "width")) good = have_w = parse_number(value, GFX_W, MAX_SIDE, &s.w);
            else if (!std::strcmp(key, "height")) good = have_h = parse_number(value, GFX_H, MAX_SIDE, &s.h);
            else if (!std::strcmp(key, "x")) good = have_x = parse_number(value, -MAX_COORD, MAX_COORD, &s.x);
            else if (!std::strcmp(key, "y")) good = have_y = parse_number(value, -MAX_COORD, MAX_COORD, &s.y);
            else if (!std::strcmp(key, "fullscreen")) {
                good = parse_number(value, 0, 1, &v);
                s.fullscreen = v == 1;
            }
            // Keys of a later version are left alone.
            if (!good) return false;
        }
        line = next;
    }
    s.have_size = have_w && have_h;
    s.have_pos = have_x && have_y;
    *out = s;
    return true;
}

bool sdl_write_window_state(const char* path, const SdlWindowState& s)
{
    const std::string p = path;
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    if (!make_dirs(p.substr(0, slash))) return false;
    std::string text = "# The game's window when it last closed (written by zumpek at every exit).\n";
    char line[64];
    if (s.have_size) {
        std::snprintf(line, sizeof line, "width=%d\nheight=%d\n", s.w, s.h);
        text += line;
    }
    if (s.have_pos) {
        std::snprintf(line, sizeof line, "x=%d\ny=%d\n", s.x, s.y);
        text += line;
    }
    text += s.fullscreen ? "fullscreen=1\n" : "fullscreen=0\n";
    std::string tmp = p + ".XXXXXX";
    const int fd = mkstemp(&tmp[0]);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), path) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

bool sdl_window_on_a_screen(int x, int y, int w, int)
{
    // Enough of the window's top (where its title bar is held) on one of
    // today's screens to take hold of it.
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; i++) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        const int x1 = x > b.x ? x : b.x, x2 = x + w < b.x + b.w ? x + w : b.x + b.w;
        const int y1 = y > b.y ? y : b.y, y2 = y + 32 < b.y + b.h ? y + 32 : b.y + b.h;
        if (x2 - x1 >= 64 && y2 - y1 >= 16) return true;
    }
    return false;
}
