// DOS file calls on POSIX files: binary, handles that are only ours, and
// DOS's case-blind names for bare file names. Also the heap blocks and the
// faults tests can inject into both.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos.h"
#include "platform/pc_core.h"

namespace {

std::set<int> open_handles;

long fault_write_left = -1;   // bytes dos_write may still write; -1 no limit
bool fault_rename = false;
bool fault_close = false;
bool fault_creat = false;
bool fault_flush = false;
int fault_alloc_left = -1;    // allocations that still succeed; -1 no limit

// A name that does not exist as given is looked up in the current directory
// without regard to case, as DOS would find it. Only bare names: a path with
// a directory part is taken as it is. Among several matches (a directory
// holding both "A.BIN" and "a.bin"), the first in byte order wins.
std::string dos_name(const char* path) {
    if (!path || !*path) return std::string();
    struct stat st;
    if (lstat(path, &st) == 0 || std::strchr(path, '/')) return path;
    DIR* d = opendir(".");
    if (!d) return path;
    std::vector<std::string> found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, path) == 0) found.emplace_back(e->d_name);
    }
    closedir(d);
    if (found.empty()) return path;
    return *std::min_element(found.begin(), found.end());
}

bool ours(int handle) { return open_handles.count(handle) != 0; }

}  // namespace

int dos_open(const char* path) {
    std::string name = dos_name(path);
    if (name.empty()) return -1;
    int fd;
    do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // DOS cannot open a directory
        close(fd);
        return -1;
    }
    open_handles.insert(fd);
    return fd;
}

int dos_creat(const char* path) {
    if (fault_creat) return -1;
    std::string name = dos_name(path);
    if (name.empty()) return -1;
    int fd;
    do fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    open_handles.insert(fd);
    return fd;
}

int dos_read(int handle, void* buf, unsigned count) {
    if (!ours(handle) || (!buf && count)) return -1;
    unsigned done = 0;
    while (done < count) {
        ssize_t n = read(handle, static_cast<char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? static_cast<int>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(done);
}

int dos_write(int handle, const void* buf, unsigned count) {
    if (!ours(handle) || (!buf && count)) return -1;
    if (fault_write_left >= 0 && count > static_cast<unsigned long>(fault_write_left))
        count = static_cast<unsigned>(fault_write_left);  // the disk is full
    unsigned done = 0;
    while (done < count) {
        ssize_t n = write(handle, static_cast<const char*>(buf) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!done) return -1;
            break;
        }
        done += static_cast<unsigned>(n);
    }
    if (fault_write_left >= 0) fault_write_left -= static_cast<long>(done);
    return static_cast<int>(done);
}

int dos_close(int handle) {
    if (!ours(handle)) return -1;
    open_handles.erase(handle);
    int r = close(handle);
    if (fault_close) return -1;
    return r == 0 ? 0 : -1;
}

int dos_setattr(const char* path, int attrib) {
    std::string name = dos_name(path);
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return -1;
    // Only the read-only bit has a meaning here: set, nobody may write the
    // file; clear (0x20, archive only), its owner may.
    mode_t mode = st.st_mode & 07777;
    if (attrib & 0x01)
        mode &= static_cast<mode_t>(~0222);
    else
        mode |= S_IWUSR;
    return chmod(name.c_str(), mode) == 0 ? 0 : -1;
}

int dos_unlink(const char* path) {
    std::string name = dos_name(path);
    if (name.empty()) return -1;
    return unlink(name.c_str()) == 0 ? 0 : -1;
}

int dos_flush(int handle) {
    if (!ours(handle) || fault_flush) return -1;
    return fsync(handle) == 0 ? 0 : -1;
}

int dos_rename(const char* from, const char* to) {
    if (fault_rename) return -1;
    std::string a = dos_name(from), b = dos_name(to);
    if (a.empty() || b.empty()) return -1;
    return rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}

// ---- Memory ----
namespace {
PcHeapWatch watch_alloc = nullptr, watch_free = nullptr;
}  // namespace

void pc_set_heap_watch(PcHeapWatch on_alloc, PcHeapWatch on_free) {
    watch_alloc = on_alloc;
    watch_free = on_free;
}

void* dos_alloc(long size) {
    if (size <= 0 || size >= 65536) return nullptr;
    if (fault_alloc_left == 0) return nullptr;
    if (fault_alloc_left > 0) fault_alloc_left--;
    // Zeroed, so that a run never depends on what the heap held before.
    void* block = std::calloc(1, static_cast<size_t>(size));
    if (block && watch_alloc) watch_alloc(block);
    return block;
}

void dos_free(void* block) {
    if (block && watch_free) watch_free(block);
    std::free(block);
}

// ---- Faults ----
void pc_fault_short_write_after(long bytes) { fault_write_left = bytes < 0 ? -1 : bytes; }
void pc_fault_rename_fails(int on) { fault_rename = on != 0; }
void pc_fault_close_fails(int on) { fault_close = on != 0; }
void pc_fault_creat_fails(int on) { fault_creat = on != 0; }
void pc_fault_flush_fails(int on) { fault_flush = on != 0; }
void pc_fault_alloc_fails_after(int n) { fault_alloc_left = n < 0 ? -1 : n; }

void pc_faults_clear() {
    fault_write_left = -1;
    fault_rename = fault_close = fault_creat = fault_flush = false;
    fault_alloc_left = -1;
}

void pc_files_reset() {
    pc_faults_clear();
    for (int fd : open_handles) close(fd);
    open_handles.clear();
}
