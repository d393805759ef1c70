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
#include "platform/options.h"
#include "platform/backend.h"
#include "platform/pc_core.h"

namespace {

std::set<int> open_handles;

long fault_write_left = -1;   // bytes dos_write may still write; -1 no limit
bool fault_rename = false;
bool fault_close = false;
bool fault_creat = false;
bool fault_flush = false;
int fault_alloc_left = -1;    // allocations that still succeed; -1 no limit
int fault_open_errno = 0;     // dos_open fails with this error; 0 it does not
bool open_absent = false;     // the last dos_open that failed found no file

// A name that does not exist as given is looked up in its directory without
// regard to case, as DOS would find it. Only bare names: a path with a
// directory part is taken as it is. Among several matches (a directory
// holding both "A.BIN" and "a.bin"), the first in byte order wins.
// `dir` is nullptr for the working directory; the result carries it.
std::string dos_name_in(const char* dir, const char* path) {
    std::string full = dir ? std::string(dir) + "/" + path : std::string(path);
    struct stat st;
    if (lstat(full.c_str(), &st) == 0) return full;
    DIR* d = opendir(dir ? dir : ".");
    if (!d) return full;
    std::vector<std::string> found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, path) == 0) found.emplace_back(e->d_name);
    }
    closedir(d);
    if (found.empty()) return full;
    const std::string& name = *std::min_element(found.begin(), found.end());
    return dir ? std::string(dir) + "/" + name : name;
}

bool is_bare(const char* path) { return path && *path && !std::strchr(path, '/'); }

// Where the game's files live: it reads a bare name from the per-user
// directory when the player put one there, else from the installed data;
// every write goes to the per-user directory. Unset directories are the
// working directory.
std::string write_name(const char* path) {
    if (!path || !*path) return std::string();
    if (!is_bare(path)) return path;
    return dos_name_in(pc_options.user_dir, path);
}

std::string read_name(const char* path) {
    std::string mine = write_name(path);
    if (!is_bare(path) || !pc_options.data_dir) return mine;
    struct stat st;
    if (lstat(mine.c_str(), &st) == 0) return mine;
    std::string installed = dos_name_in(pc_options.data_dir, path);
    return lstat(installed.c_str(), &st) == 0 ? installed : mine;
}

bool ours(int handle) { return open_handles.count(handle) != 0; }

// The file a write of `path` replaces. A symbolic link the player put in
// place of a file stands for the file it points to: the new file goes
// beside that one and takes its place, so the link stays and the table the
// player shares through it is the one written. A link that leads nowhere
// is no place to write ("" then).
std::string replaced_name(const char* path) {
    std::string name = write_name(path);
    struct stat st;
    if (name.empty() || lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* real = realpath(name.c_str(), nullptr);
    if (!real) return std::string();
    std::string target = real;
    std::free(real);
    return target;
}

}  // namespace

namespace {
// Opened without blocking and checked before anything is read: a FIFO, a
// device or a directory under a file's name is no file of the game's, and
// opening a FIFO with no writer must not wait for one.
int open_read(const char* path) {
    open_absent = false;
    if (fault_open_errno) {
        open_absent = fault_open_errno == ENOENT;
        errno = fault_open_errno;
        return -1;
    }
    std::string name = read_name(path);
    if (name.empty()) {
        open_absent = true;
        return -1;
    }
    int fd;
    do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        open_absent = errno == ENOENT;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    open_handles.insert(fd);
    return fd;
}

}  // namespace

// A layer over the backend sees each file the game reads: a replay records
// it, and on playback checks it or serves it from the recording.
int dos_open(const char* path) {
    int fd = open_read(path);
    const bool absent = open_absent;
    int r = pc_backend->file_opened(path, fd);
    if (r != fd && fd >= 0) dos_close(fd);
    if (r >= 0) open_handles.insert(r);
    // On playback a file the recording found absent is absent here too.
    open_absent = r < 0 && (fd < 0 ? absent : true);
    return r;
}

int dos_open_absent() { return open_absent ? 1 : 0; }

int dos_creat(const char* path) {
    if (fault_creat) return -1;
    if (pc_backend->writes_held()) {   // a replay playing writes nothing
        int fd = pc_backend->scratch_file();
        if (fd >= 0) open_handles.insert(fd);
        return fd;
    }
    std::string name = write_name(path);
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
    if (pc_backend->writes_held()) return 0;
    std::string name = write_name(path);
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
    if (pc_backend->writes_held()) return 0;
    std::string name = write_name(path);
    if (name.empty()) return -1;
    return unlink(name.c_str()) == 0 ? 0 : -1;
}

int dos_flush(int handle) {
    if (!ours(handle) || fault_flush) return -1;
    return fsync(handle) == 0 ? 0 : -1;
}

int dos_rename(const char* from, const char* to) {
    if (fault_rename) return -1;
    if (pc_backend->writes_held()) return 0;
    std::string a = write_name(from), b = replaced_name(to);
    if (a.empty() || b.empty()) return -1;
    // Only a regular file is replaced, and the new one keeps its mode and
    // (where the system lets us) its owner.
    struct stat st;
    if (lstat(b.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return -1;
        if (chmod(a.c_str(), st.st_mode & 07777) != 0) return -1;
        if (chown(a.c_str(), st.st_uid, st.st_gid) != 0) {
            // Not ours to give away: the file stays ours, with the same mode.
        }
    }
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
void pc_fault_open_fails(int err) { fault_open_errno = err > 0 ? err : 0; }

void pc_faults_clear() {
    fault_write_left = -1;
    fault_rename = fault_close = fault_creat = fault_flush = false;
    fault_alloc_left = -1;
    fault_open_errno = 0;
}

void pc_files_reset() {
    pc_faults_clear();
    for (int fd : open_handles) close(fd);
    open_handles.clear();
}

// ---- Files that several running games share ----
#include <sys/file.h>
#include <ctime>

int dos_creat_unique(const char* path, char* name_out, size_t size) {
    if (fault_creat || !path || !*path || !name_out) return -1;
    // Beside the file it will replace, wherever writes of that name go.
    const std::string target = replaced_name(path);
    if (target.empty()) return -1;
    if (pc_backend->writes_held()) {   // a replay playing writes nothing: a file in memory
        if (target.size() + 1 > size) return -1;
        std::memcpy(name_out, target.c_str(), target.size() + 1);
        int fd = pc_backend->scratch_file();
        if (fd >= 0) open_handles.insert(fd);
        return fd;
    }
    if (target.size() + 8 > size) return -1;   // the dot, six characters, the NUL
    std::string name;
    int fd = pc_create_unique(target, O_RDWR, &name);
    if (fd < 0) return -1;
    std::memcpy(name_out, name.c_str(), name.size() + 1);
    open_handles.insert(fd);
    return fd;
}

int pc_create_unique(const std::string& target, int flags, std::string* name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Different in every process and on every try; O_EXCL makes sure.
    unsigned long long seed = (static_cast<unsigned long long>(getpid()) << 32) ^
                              static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL + ++counter;
        std::string candidate = target;
        candidate += '.';
        unsigned long long bits = seed >> 16;
        for (int i = 0; i < 6; ++i, bits /= 62) candidate += letters[bits % 62];
        int fd;
        do fd = open(candidate.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

namespace {
PcLockHook lock_hook = nullptr;
PcUnlockHook unlock_hook = nullptr;
}  // namespace

void pc_set_lock_hooks(PcLockHook lock, PcUnlockHook unlock) {
    lock_hook = lock;
    unlock_hook = unlock;
}

int dos_lock_dir(const char* path, unsigned max_wait_ms) {
    if (!path || !*path) return -1;
    if (lock_hook) return lock_hook(path, max_wait_ms);
    // The directory of the file that is replaced, the same for every game
    // whether it names the file or a link to it.
    std::string dir = replaced_name(path);
    if (dir.empty()) return -1;
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : dir.substr(0, slash);
    int fd;
    do fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // Polled without blocking, so that a lock held for ever (a game stopped
    // in the middle of a save) costs this one at most the wait.
    const unsigned step_ms = 5;
    for (unsigned waited = 0;; waited += step_ms) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= max_wait_ms) break;
        struct timespec pause = {0, static_cast<long>(step_ms) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    close(fd);
    return -1;
}

void dos_unlock_dir(int lock) {
    if (lock < 0) return;
    if (unlock_hook) {
        unlock_hook(lock);
        return;
    }
    flock(lock, LOCK_UN);
    close(lock);
}
