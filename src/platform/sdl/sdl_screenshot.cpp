// Ctrl+F5: the screen as the player sees it, saved beside the player's
// scores (the game runs in the per-user directory) under a name that sorts
// by the moment it was taken.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/sdl/sdl_internal.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The directory as an absolute path for the message, as given if that fails.
std::string absolute(const char* dir)
{
    char buf[PATH_MAX];
    if (realpath(dir, buf)) return buf;
    return dir;
}

}  // namespace

std::string sdl_save_screenshot(const char* dir)
{
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "zumpek: cannot save a screenshot: cannot create %s: %s\n", dir,
                     std::strerror(errno));
        return std::string();
    }
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "zumpek: cannot save a screenshot: %s is not a directory\n", dir);
        return std::string();
    }

    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local;
    localtime_r(&secs, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "zumpek-%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  (int)(tv.tv_usec / 1000));

    const std::string base = absolute(dir) + "/" + stamp;
    std::string path = base + ".png";
    for (int n = 2; exists(path); n++) {
        if (n > 999) {
            std::fprintf(stderr, "zumpek: cannot save a screenshot: too many taken at %s\n", stamp);
            return std::string();
        }
        path = base + "-" + std::to_string(n) + ".png";
    }
    errno = 0;
    if (!gfx_write_png_indexed(path.c_str())) {
        std::fprintf(stderr, "zumpek: cannot save a screenshot as %s: %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "write failed");
        return std::string();
    }
    std::fprintf(stderr, "zumpek: screenshot saved as %s\n", path.c_str());
    return path;
}
