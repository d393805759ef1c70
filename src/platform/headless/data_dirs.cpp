// The installed data and the player's directory, for the tools.
#include "platform/headless/data_dirs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The result has no links and no "." or ".." parts. It is empty when the path cannot be resolved,
// for example because it does not exist, so callers test for that before they compare two results.
std::string real(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies one regular file, not through a link, at most 16 MB.
bool copy_file(const std::string& from, const std::string& to) {
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a FIFO.
    // The type and size are then checked on the open descriptor, so they belong to the file that
    // is read.
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (16 << 20)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        ok = write(out, buf, size_t(n)) == n;
    }
    // The close comes first in the expression so that it runs even after a failed write, and its
    // own error also fails the copy.
    if (out >= 0) ok = close(out) == 0 && ok;
    close(in);
    return ok;
}

}  // namespace

std::string hl_installed_data_dir(const char* rel) {
    if (!rel || !*rel) return "";
    std::string self = real("/proc/self/exe");
    if (self.empty()) return "";
    // With the program at /usr/games/x, dir is "/usr/games", and a rel of "../share/zumpek/data"
    // resolves to /usr/share/zumpek/data.
    std::string dir = self.substr(0, self.rfind('/'));
    std::string data = dir + "/" + rel;
    return is_dir(data) ? real(data) : "";
}

std::string hl_player_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/zumpek";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/zumpek";
    return "";
}

bool hl_is_installed_dir(const std::string& dir, const std::string& installed) {
    std::string r = real(dir);
    if (r.empty()) return false;
    if (!installed.empty() && r == real(installed)) return true;
    static const char* const system_trees[] = {"/usr/share/", "/usr/lib/", "/usr/games/", "/usr/local/share/",
                                               "/usr/local/lib/", "/opt/"};
    // The closing slash in each entry limits the match to whole names: /opt/game matches "/opt/",
    // /optional does not.
    for (const char* t : system_trees)
        if (r.compare(0, std::strlen(t), t) == 0) return true;
    // Write bits for nobody say "read only" even to root, who may write anyway.
    struct stat st;
    // A directory that cannot be examined counts as installed, which keeps callers from writing
    // there.
    if (stat(r.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return true;
    return access(r.c_str(), W_OK) != 0;
}

bool hl_make_player_dir(const std::string& dir) {
    if (dir.empty()) return false;
    // This must be read before the loop, which creates the directory and would make every one look
    // old.
    bool fresh = !is_dir(dir);
    // Each prefix that ends before a slash is made in turn, then the whole: "/a/b" gives "/a" and
    // "/a/b". EEXIST also covers a plain file of that name, hence the is_dir test after the loop.
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/') continue;
        if (mkdir(dir.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (!is_dir(dir)) return false;
    if (fresh) {
        int fd = open((dir + "/.data-in-place").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    return true;
}

std::string hl_scratch_copy(const std::string& from) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zumpek-headless.XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real name from here on.
    if (!mkdtemp(pattern.data())) return "";
    if (!from.empty() && is_dir(from)) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(from, ec)) {
            // is_regular_file follows links, so links need their own test.
            if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
            copy_file(e.path().string(), pattern + "/" + e.path().filename().string());
        }
    }
    return pattern;
}

void hl_remove_tree(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
