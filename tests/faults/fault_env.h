// Real file-system faults for the tests of this folder: a small tmpfs that
// can be filled to the last byte or made read-only. Mounting needs root (or
// CAP_SYS_ADMIN); where it is refused the tests that need it are skipped.
#pragma once
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <dirent.h>

namespace faults {

class Tmpfs {
public:
    // Mounts a tmpfs of `bytes` bytes on `dir` (created if missing).
    Tmpfs(const std::string& dir, long bytes) : path_(dir) {
        mkdir(dir.c_str(), 0755);
        options_ = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options_.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

    bool set_read_only(bool ro) {
        unsigned long flags = MS_REMOUNT | (ro ? MS_RDONLY : 0);
        return mount(nullptr, path_.c_str(), nullptr, flags, options_.c_str()) == 0;
    }

private:
    std::string path_, options_, why_;
    bool mounted_ = false;
};

// Writes a file `name` until the file system has no byte left; returns the
// bytes written. The file system is full afterwards.
inline long fill_up(const std::string& name) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    std::vector<char> block(4096, 'f');
    long total = 0;
    for (size_t chunk = block.size(); chunk > 0;) {
        ssize_t n = write(fd, block.data(), chunk);
        if (n > 0) {
            total += n;
        } else {
            chunk /= 2;   // the last pages: try smaller writes down to one byte
        }
    }
    close(fd);
    return total;
}

// The names in the current directory, sorted, without "." and "..".
inline std::vector<std::string> dir_names(const char* dir = ".") {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace faults
