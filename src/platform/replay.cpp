// Recording and playing back the keys of a run (the format and the stamp
// are described in replay.h).
#include "platform/replay.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <utility>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/fonts_internal.h"
#include "platform/pc_core.h"

uint32_t replay_crc32(const void* data, size_t n) { return zp_crc32(data, n); }

// ===================================================================
// The file format
// ===================================================================
namespace {

void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
void put64(std::vector<uint8_t>& o, uint64_t v) {
    put32(o, uint32_t(v));
    put32(o, uint32_t(v >> 32));
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

}  // namespace

std::vector<uint8_t> replay_encode(const ReplayData& d) {
    std::vector<uint8_t> o = {'Z', 'R', 'P', 'L'};
    put16(o, REPLAY_VERSION);
    put16(o, 0);
    put32(o, uint32_t(d.files.size()));
    put32(o, uint32_t(d.keys.size()));
    for (const ReplayFileEntry& f : d.files) {
        o.push_back(f.kind);
        size_t len = f.name.size() > 255 ? 255 : f.name.size();
        o.push_back(uint8_t(len));
        o.insert(o.end(), f.name.begin(), f.name.begin() + long(len));
        put32(o, f.crc);
        put32(o, f.kind == REPLAY_FILE_PLAYER ? uint32_t(f.contents.size()) : f.size);
        if (f.kind == REPLAY_FILE_PLAYER) o.insert(o.end(), f.contents.begin(), f.contents.end());
    }
    for (const ReplayKey& k : d.keys) {
        put32(o, k.query);
        put32(o, k.where == REPLAY_IDLE ? k.offset_us : 0);
        o.push_back(k.where);
        o.push_back(k.ascii);
        o.push_back(k.scan);
        o.push_back(0);
    }
    o.insert(o.end(), {'Z', 'E', 'N', 'D'});
    put32(o, d.end.query);
    put32(o, (d.end.flags & REPLAY_END_IN_QUERY) ? 0 : d.end.wait);
    o.push_back(d.end.flags);
    o.push_back(d.end.how);
    put16(o, uint16_t(d.end.status));
    put64(o, uint64_t(d.end.time_us));
    put32(o, uint32_t(d.state.score));
    put16(o, uint16_t(d.state.lives));
    put16(o, uint16_t(d.state.level_number));
    put16(o, uint16_t(d.state.file_number));
    put16(o, uint16_t(d.state.dots_eaten));
    put32(o, d.state.frames);
    put32(o, replay_crc32(o.data(), o.size()));
    return o;
}

int replay_decode(const uint8_t* b, size_t n, ReplayData* out, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return 0;
    };
    if (!b || n < REPLAY_HEADER_BYTES + REPLAY_TRAILER_BYTES) return fail("too short to be a replay");
    if (std::memcmp(b, "ZRPL", 4) != 0) return fail("not a zumpek replay (wrong magic)");
    if (get16(b + 4) != REPLAY_VERSION) return fail("a replay of an unknown version");
    if (get16(b + 6) != 0) return fail("damaged (reserved header bytes set)");
    if (replay_crc32(b, n - 4) != get32(b + n - 4)) return fail("damaged or truncated (check value wrong)");
    const uint32_t n_files = get32(b + 8), n_keys = get32(b + 12);
    if (n_files > REPLAY_MAX_FILES) return fail("damaged (too many files)");
    if (n_keys > REPLAY_MAX_KEYS) return fail("damaged (too many keys)");
    const size_t body_end = n - REPLAY_TRAILER_BYTES;
    ReplayData d;
    size_t at = REPLAY_HEADER_BYTES;
    for (uint32_t i = 0; i < n_files; i++) {
        if (body_end - at < 2) return fail("damaged (file list cut short)");
        ReplayFileEntry f;
        f.kind = b[at];
        size_t len = b[at + 1];
        at += 2;
        if (f.kind > REPLAY_FILE_ABSENT) return fail("damaged (unknown file kind)");
        if (len == 0) return fail("damaged (empty file name)");
        if (body_end - at < len + 8) return fail("damaged (file list cut short)");
        for (size_t k = 0; k < len; k++)
            if (b[at + k] < 0x20 || b[at + k] == 0x7F) return fail("damaged (control byte in a file name)");
        f.name.assign(reinterpret_cast<const char*>(b + at), len);
        at += len;
        f.crc = get32(b + at);
        f.size = get32(b + at + 4);
        at += 8;
        if (f.kind == REPLAY_FILE_ABSENT && (f.crc || f.size)) return fail("damaged (an absent file with contents)");
        if (f.kind == REPLAY_FILE_PLAYER) {
            if (f.size > REPLAY_MAX_PLAYER_FILE) return fail("damaged (a kept file too large)");
            if (body_end - at < f.size) return fail("damaged (file contents cut short)");
            f.contents.assign(b + at, b + at + f.size);
            at += f.size;
            if (replay_crc32(f.contents.data(), f.contents.size()) != f.crc)
                return fail("damaged (a kept file does not match its check value)");
        }
        d.files.push_back(std::move(f));
    }
    if ((body_end - at) / REPLAY_KEY_BYTES < n_keys) return fail("damaged (key list cut short)");
    if (body_end - at != size_t(n_keys) * REPLAY_KEY_BYTES) return fail("damaged (bytes after the keys)");
    d.keys.reserve(n_keys);
    for (uint32_t i = 0; i < n_keys; i++, at += REPLAY_KEY_BYTES) {
        ReplayKey k;
        k.query = get32(b + at);
        k.offset_us = get32(b + at + 4);
        k.where = b[at + 8];
        k.ascii = b[at + 9];
        k.scan = b[at + 10];
        if (b[at + 11] != 0 || k.where > REPLAY_IDLE) return fail("damaged (bad key entry)");
        if (k.query == 0) return fail("damaged (a key before the first query)");
        if (k.where != REPLAY_IDLE && k.offset_us) return fail("damaged (bad key entry)");
        if (!d.keys.empty()) {
            const ReplayKey& p = d.keys.back();
            if (k.query < p.query || (k.query == p.query && k.where < p.where))
                return fail("damaged (keys out of order)");
        }
        d.keys.push_back(k);
    }
    const uint8_t* t = b + body_end;
    if (std::memcmp(t, "ZEND", 4) != 0) return fail("damaged (no trailer)");
    d.end.query = get32(t + 4);
    d.end.wait = get32(t + 8);
    d.end.flags = t[12];
    d.end.how = t[13];
    d.end.status = int16_t(get16(t + 14));
    d.end.time_us = static_cast<long long>(get64(t + 16));
    if (d.end.flags > (REPLAY_END_IN_QUERY | REPLAY_END_IN_WAIT) || d.end.how > REPLAY_HOW_KEPT)
        return fail("damaged (bad trailer)");
    if ((d.end.flags & REPLAY_END_IN_QUERY) ? d.end.wait != 0 : d.end.wait == 0)
        return fail("damaged (bad trailer)");
    if (d.end.time_us < 0) return fail("damaged (bad trailer)");
    if (!d.keys.empty() && d.keys.back().query > d.end.query) return fail("damaged (keys after the end)");
    d.state.score = int32_t(get32(t + 24));
    d.state.lives = int16_t(get16(t + 28));
    d.state.level_number = int16_t(get16(t + 30));
    d.state.file_number = int16_t(get16(t + 32));
    d.state.dots_eaten = int16_t(get16(t + 34));
    d.state.frames = get32(t + 36);
    if (out) *out = std::move(d);
    return 1;
}

// ===================================================================
// Recording and playback
// ===================================================================
namespace {

enum Mode { OFF, RECORD, PLAY };

// What the program registered: kept by replay_reset.
struct ReplayProgram {
    void (*state_source)(ReplayState*) = nullptr;
    void (*finish_handler)(int, const std::string&, int) = nullptr;
    std::vector<std::string> player_files;
};

// The replay's whole state, in one record whose fresh value neither records
// nor plays.
struct Replay {
    ReplayProgram program;
    Mode mode = OFF;
    std::string record_path;   // --record FILE
    std::string keep_dir;      // else DIR/replays/last.zrp and best-RANK.zrp
    bool game_played = false;  // recording: a game was started (else nothing is written)

    ReplayData rec{};          // being recorded, or being played
    bool ended = false;        // recording: the end has been stamped
    bool finished = false;     // playback: the end has been reached
    size_t next_key = 0;       // playback: first key not yet put in
    std::vector<bool> file_used;
    bool stop_in_wait = false; // playback: the end lies inside the current wait
    bool pushing = false;      // playback puts a key in (not the player)

    // Progress of the game.
    uint32_t queries = 0;
    bool in_query = false, query_is_kbhit = false, in_idle = false;
    long long query_start_us = 0;
    uint32_t waits = 0;        // backend waits since the last query ended
    int wait_depth = 0;
    bool after_clock = false;
    uint32_t frames = 0;
};
Replay R;

extern const PcBackend replay_backend;   // the layer, at the end of the file

bool is_player_file(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    for (const std::string& p : R.program.player_files)
        if (strcasecmp(p.c_str(), base) == 0) return true;
    return false;
}

ReplayState state_now() {
    ReplayState s{};
    s.frames = R.frames;
    if (R.program.state_source) R.program.state_source(&s);
    return s;
}

ReplayEnd end_now(uint8_t how, int status) {
    ReplayEnd e{};
    e.query = R.queries;
    e.how = how;
    e.status = int16_t(status);
    e.time_us = be_now_us();
    if (R.in_query) {
        e.flags = REPLAY_END_IN_QUERY;
    } else if (R.wait_depth > 0) {
        e.flags = REPLAY_END_IN_WAIT;
        e.wait = R.waits;
    } else {
        e.wait = R.waits + 1;
    }
    return e;
}

// Keys that came after the last query were never seen by the game.
void drop_unseen_keys(ReplayData* d) {
    while (!d->keys.empty() && d->keys.back().query > d->end.query) d->keys.pop_back();
}

// A replay's place is only ever a regular file of ours, or nothing yet: a
// symlink, a device, a FIFO or a directory of that name is left alone.
bool ours_or_absent(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// Why a replay could not be put at `path` ("" when it can): checked before
// the run, so that a recording is never played for nothing. Creating a file
// beside it (and removing it again) is the only sure test of the directory.
std::string place_problem(const std::string& path) {
    if (path.empty()) return "no file named";
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
        if (S_ISDIR(st.st_mode)) return "it is a directory";
        if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    std::string probe;
    int fd = pc_create_unique(path, O_WRONLY | O_NOFOLLOW, &probe);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

// The recording written whole beside `path`; the temporary file's name, or
// "" (nothing left behind) when it could not be written.
std::string write_beside(const std::string& path, const ReplayData& d) {
    std::vector<uint8_t> bytes = replay_encode(d);
    std::string temp;
    int fd = pc_create_unique(path, O_WRONLY | O_NOFOLLOW, &temp);
    if (fd < 0) return "";
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // A replaced file keeps the permissions its owner gave it.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    bool ok = done == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        return "";
    }
    return temp;
}

void cannot_write(const std::string& path) {
    std::fprintf(stderr, "zumpek: cannot write the replay %s\n", path.c_str());
}

// Puts the recording at slot `at` of `slots` (the newest first): the files
// from there on move down one place and the last one is dropped, but only
// once the new one is written whole, and only files that are ours.
bool write_shifting(const std::vector<std::string>& slots, size_t at, const ReplayData& d) {
    const std::string& path = slots[at];
    if (!ours_or_absent(path)) {
        cannot_write(path);
        return false;
    }
    std::string temp = write_beside(path, d);
    if (temp.empty()) {
        cannot_write(path);
        return false;
    }
    const std::string& oldest = slots.back();
    if (slots.size() > at + 1 && ours_or_absent(oldest)) unlink(oldest.c_str());
    for (size_t r = slots.size() - 1; r > at; r--) {
        struct stat st;
        const std::string& from = slots[r - 1];
        if (lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ours_or_absent(slots[r]))
            rename(from.c_str(), slots[r].c_str());
    }
    if (!ours_or_absent(path) || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        cannot_write(path);
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const ReplayData& d) {
    return write_shifting(std::vector<std::string>{path}, 0, d);
}

std::string replays_dir_name() { return (R.keep_dir.empty() ? std::string(".") : R.keep_dir) + "/replays"; }

// The folder of kept replays, made when missing; "" when what has its name
// is not a directory of ours.
std::string replays_dir() {
    const std::string dir = replays_dir_name();
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return "";
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return dir;
}

// The names of the kept games: "last" for the runs (last.zrp, last-2.zrp
// ...), "best" for the table's entries (best-1.zrp ...), REPLAY_KEPT each.
std::vector<std::string> kept_slots(const std::string& dir, const char* kind) {
    std::vector<std::string> slots;
    for (int r = 1; r <= REPLAY_KEPT; r++) {
        const bool plain = r == 1 && std::strcmp(kind, "last") == 0;
        std::string name = dir;
        name += '/';
        name += kind;
        if (!plain) {
            name += '-';
            name += std::to_string(r);
        }
        name += ".zrp";
        slots.push_back(std::move(name));
    }
    return slots;
}

// ---- Playback ----
void push_key(const ReplayKey& k) {
    R.pushing = true;
    kb_push(k.ascii, k.scan);
    R.pushing = false;
}

std::string field_line(const char* name, long recorded, long now) {
    return std::string(name) + ": " + std::to_string(now) + " on playback, " + std::to_string(recorded) +
           " in the recording";
}

void finish(int status, const std::string& line, int at_exit = 0) {
    if (R.finished) return;
    R.finished = true;
    if (R.program.finish_handler) {
        R.program.finish_handler(status, line, at_exit);
        if (at_exit) return;
    }
    if (!line.empty()) std::fprintf(stderr, "zumpek: %s\n", line.c_str());
    if (!at_exit) pc_exit(status);
}

void finish_compared(int at_exit = 0) {
    std::string line = replay_compare_now();
    finish(line.empty() ? 0 : 5, line, at_exit);
}

}  // namespace

std::string replay_compare_now() {
    ReplayState s = state_now();
    const ReplayState& r = R.rec.state;
    if (s.score != r.score) return field_line("score", r.score, s.score);
    if (s.lives != r.lives) return field_line("lives", r.lives, s.lives);
    if (s.level_number != r.level_number) return field_line("level_number", r.level_number, s.level_number);
    if (s.file_number != r.file_number) return field_line("file_number", r.file_number, s.file_number);
    if (s.dots_eaten != r.dots_eaten) return field_line("dots_eaten", r.dots_eaten, s.dots_eaten);
    if (s.frames != r.frames) return field_line("frames", long(r.frames), long(s.frames));
    size_t unread = 0;
    for (size_t i = R.next_key; i < R.rec.keys.size(); i++) {
        const ReplayKey& k = R.rec.keys[i];
        if (k.query < R.rec.end.query || (k.query == R.rec.end.query && !(R.rec.end.flags & REPLAY_END_IN_QUERY)))
            unread++;
    }
    if (unread) return "keys: " + std::to_string(unread) + " of the recorded keys were never read";
    if (R.queries < R.rec.end.query)
        return "end: the game ended at key query " + std::to_string(R.queries) + ", the recording at " +
               std::to_string(R.rec.end.query);
    return "";
}

void replay_set_state_source(void (*source)(ReplayState*)) { R.program.state_source = source; }
int replay_has_state_source() { return R.program.state_source != nullptr; }
void replay_add_player_file(const char* base_name) {
    if (base_name && *base_name) R.program.player_files.emplace_back(base_name);
}
void replay_set_finish_handler(void (*handler)(int, const std::string&, int)) { R.program.finish_handler = handler; }

namespace {
// A program that ends by returning from main still leaves its recording.
void write_at_exit() { replay_program_exit(0); }
void arm_exit_writer() {
    static bool armed = false;
    if (!armed) std::atexit(write_at_exit);
    armed = true;
}

}  // namespace

int replay_record_to(const char* path, std::string* error) {
    if (R.mode == PLAY || !path || !*path) return 0;
    const std::string why = place_problem(path);
    if (!why.empty()) {
        if (error) *error = std::string("cannot record to ") + path + ": " + why;
        return 0;
    }
    arm_exit_writer();
    R.mode = RECORD;
    R.record_path = path;
    pc_backend = &replay_backend;
    return 1;
}

std::string replay_record_problem(const char* path) {
    const std::string why = place_problem(path ? path : "");
    return why.empty() ? why : std::string("cannot record to ") + (path ? path : "") + ": " + why;
}

std::string replay_keep_problem(const char* dir) {
    const std::string saved = R.keep_dir;
    R.keep_dir = dir && *dir ? dir : ".";
    const std::string folder = replays_dir_name();
    R.keep_dir = saved;
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) return "cannot keep replays in " + folder + ": " + std::strerror(errno);
        // Made with the first kept game: until then it is enough that it can be.
        const std::string why = place_problem(folder);
        return why.empty() ? why : "cannot keep replays in " + folder + ": " + why;
    }
    if (S_ISLNK(st.st_mode)) return "cannot keep replays in " + folder + ": it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "cannot keep replays in " + folder + ": it is not a directory";
    for (const char* kind : {"last", "best"})
        for (const std::string& slot : kept_slots(folder, kind)) {
            if (lstat(slot.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
                return "cannot keep replays in " + folder + ": " + slot + " is not a regular file";
        }
    const std::string why = place_problem(folder + "/last.zrp");
    return why.empty() ? why : "cannot keep replays in " + folder + ": " + why;
}

int replay_keep_in(const char* dir, std::string* error) {
    if (R.mode == PLAY) return 0;
    const std::string why = replay_keep_problem(dir);
    if (!why.empty()) {
        if (error) *error = why;
        return 0;
    }
    arm_exit_writer();
    R.mode = RECORD;
    R.keep_dir = dir && *dir ? dir : ".";
    pc_backend = &replay_backend;
    return 1;
}

void replay_game_started() {
    if (R.mode == RECORD) R.game_played = true;
}

int replay_play(const char* path, std::string* error) {
    const std::string name = path ? path : "";
    auto refuse = [&](const std::string& why) {
        if (error) *error = "cannot read the replay " + name + ": " + why;
        return 0;
    };
    // Without blocking: a FIFO or a device under the name is refused at once.
    int fd;
    do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return refuse(std::strerror(errno));
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
    }
    if (st.st_size > REPLAY_MAX_BYTES) {
        close(fd);
        return refuse("it is larger than " + std::to_string(REPLAY_MAX_BYTES >> 20) + " MB, which no recording is");
    }
    std::vector<uint8_t> bytes(size_t(st.st_size) + 1);
    size_t got = 0;
    while (got < bytes.size()) {   // one byte more than its size: a file that grows is seen
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            close(fd);
            return refuse(std::strerror(e));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    if (got > size_t(REPLAY_MAX_BYTES))
        return refuse("it is larger than " + std::to_string(REPLAY_MAX_BYTES >> 20) + " MB, which no recording is");
    bytes.resize(got);
    ReplayData d;
    std::string why;
    if (!replay_decode(bytes.data(), bytes.size(), &d, &why)) {
        if (error) *error = std::string("the replay ") + path + " is " + why;
        return 0;
    }
    replay_reset();
    R.rec = std::move(d);
    R.file_used.assign(R.rec.files.size(), false);
    R.mode = PLAY;
    pc_backend = &replay_backend;
    return 1;
}

int replay_playing() { return R.mode == PLAY; }
int replay_recording() { return R.mode == RECORD; }

ReplayData replay_snapshot() {
    ReplayData d = R.rec;
    if (!R.ended) {
        d.end = end_now(REPLAY_HOW_EXIT, 0);
        d.state = state_now();
        drop_unseen_keys(&d);
    }
    return d;
}

void replay_reset() {
    ReplayProgram program = std::move(R.program);
    R = Replay{};
    R.program = std::move(program);
    pc_backend = &pc_backend_linked;
}

// ===================================================================
// The layer over the backend
// ===================================================================
namespace {

void layer_wait_until(long long t_us, int wake_on_key);

void query_begin(int is_kbhit) {
    if (R.mode == OFF) return;
    // A query the recording never made: the playback has come to its end.
    if (R.mode == PLAY && !R.finished && R.queries >= R.rec.end.query) {
        finish_compared();
        return;
    }
    R.queries++;
    R.in_query = true;
    R.query_is_kbhit = is_kbhit != 0;
    R.query_start_us = be_now_us();
    if (is_kbhit && R.after_clock) R.frames++;
    R.after_clock = false;
    if (R.mode != PLAY || R.finished) return;
    if (R.queries == R.rec.end.query && (R.rec.end.flags & REPLAY_END_IN_QUERY)) {
        // The recording ended inside this query, also after waiting in it
        // for a key that never came (a tick limit, the window closed): the
        // playback waits as long, so that it ends at the same time.
        if (be_now_us() < R.rec.end.time_us) layer_wait_until(R.rec.end.time_us, 0);
        finish_compared();
        return;
    }
    // Keys that were waiting when this query looked; an idle key the last
    // query did not wait for comes too (the replay has left its recording,
    // which the comparison at the end will tell).
    while (R.next_key < R.rec.keys.size() && R.rec.keys[R.next_key].query <= R.queries &&
           (R.rec.keys[R.next_key].query < R.queries || R.rec.keys[R.next_key].where != REPLAY_IDLE))
        push_key(R.rec.keys[R.next_key++]);
}

void query_end() {
    if (R.mode == OFF) return;
    R.in_query = false;
    R.waits = 0;
}

// Playback: waits for and puts in the key due in this idle; 1 if it did.
int idle_key() {
    if (R.mode != PLAY || R.finished) return 0;
    if (R.next_key < R.rec.keys.size() && R.rec.keys[R.next_key].query == R.queries) {
        const long long due = R.query_start_us + R.rec.keys[R.next_key].offset_us;
        if (be_now_us() < due) layer_wait_until(due, 0);
        while (R.next_key < R.rec.keys.size() && R.rec.keys[R.next_key].query == R.queries)
            push_key(R.rec.keys[R.next_key++]);
        return 1;
    }
    // getch waits until a key comes; none ever will here.
    if (!R.query_is_kbhit) finish_compared();
    return 0;
}

void layer_idle_for_key() {
    R.in_idle = true;
    if (!idle_key()) be_idle_for_key();
    R.in_idle = false;
}

int feeds_keys() { return R.mode == PLAY; }

void key_taken(int ascii, int scan) {
    if (R.mode != RECORD || R.ended || R.pushing) return;
    if (R.rec.keys.size() >= REPLAY_MAX_KEYS) {   // days of keys: the recording ends here
        R.rec.end = end_now(REPLAY_HOW_EXIT, 0);
        R.rec.state = state_now();
        drop_unseen_keys(&R.rec);
        R.ended = true;
        return;
    }
    ReplayKey k{};
    k.ascii = uint8_t(ascii);
    k.scan = uint8_t(scan);
    if (!R.in_query) {
        k.query = R.queries + 1;
        k.where = REPLAY_BEFORE;
    } else if (R.in_idle) {
        k.query = R.queries;
        k.where = REPLAY_IDLE;
        long long off = be_now_us() - R.query_start_us;
        k.offset_us = off < 0 ? 0 : off > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(off);
    } else {
        k.query = R.queries;
        k.where = REPLAY_PUMP;
    }
    R.rec.keys.push_back(k);
}

void clock_read() { R.after_clock = true; }

// The whole of an open file, read without moving its offset (the game reads
// it afterwards from the beginning).
// Past REPLAY_MAX_BYTES a file is checked by its beginning only, the same
// on recording and playback: no file the game reads is nearly as large.
std::vector<uint8_t> whole_file(int fd) {
    std::vector<uint8_t> all;
    uint8_t buf[8192];
    off_t at = 0;
    ssize_t n;
    while (all.size() < size_t(REPLAY_MAX_BYTES) &&
           (n = pread(fd, buf, std::min(sizeof buf, size_t(REPLAY_MAX_BYTES) - all.size()), at)) > 0) {
        all.insert(all.end(), buf, buf + n);
        at += n;
    }
    return all;
}

int scratch_file();

int file_opened(const char* name, int fd) {
    if (R.mode == OFF || !name) return fd;
    if (R.mode == RECORD) {
        if (R.ended || R.rec.files.size() >= REPLAY_MAX_FILES) return fd;
        ReplayFileEntry f{};
        f.name = std::string(name).substr(0, 255);
        if (f.name.empty()) return fd;
        if (fd < 0) {
            f.kind = REPLAY_FILE_ABSENT;
        } else {
            std::vector<uint8_t> all = whole_file(fd);
            f.crc = replay_crc32(all.data(), all.size());
            f.size = uint32_t(all.size());
            f.kind = REPLAY_FILE_DATA;
            if (is_player_file(name) && all.size() <= REPLAY_MAX_PLAYER_FILE) {
                f.kind = REPLAY_FILE_PLAYER;
                f.contents = std::move(all);
            } else {
                // Each level is loaded again in every game: once is enough.
                for (const ReplayFileEntry& g : R.rec.files)
                    if (g.kind == REPLAY_FILE_DATA && g.name == f.name && g.crc == f.crc && g.size == f.size)
                        return fd;
            }
        }
        R.rec.files.push_back(std::move(f));
        return fd;
    }
    // Playback. The player's files (and files that were absent) come in the
    // order the recording met them; data files must match one recorded
    // under their name.
    size_t i = 0;
    while (i < R.rec.files.size() &&
           (R.file_used[i] || R.rec.files[i].kind == REPLAY_FILE_DATA || R.rec.files[i].name != name))
        i++;
    bool is_data = false;
    if (i == R.rec.files.size()) {
        size_t last = R.rec.files.size();
        for (size_t k = 0; k < R.rec.files.size(); k++) {
            if (R.rec.files[k].name != name) continue;
            if (R.rec.files[k].kind == REPLAY_FILE_DATA) is_data = true;
            else last = k;
        }
        if (!is_data && last == R.rec.files.size()) {
            finish(6, std::string("data file ") + name + " was not loaded by the recorded game");
            return fd;
        }
        i = last;   // a data file, or a player's file opened once more: its last form
    }
    if (!is_data) {
        R.file_used[i] = true;
        const ReplayFileEntry& f = R.rec.files[i];
        if (f.kind == REPLAY_FILE_ABSENT) return -1;
        int m = scratch_file();
        if (m < 0) return fd;
        size_t done = 0;
        while (done < f.contents.size()) {
            ssize_t w = write(m, f.contents.data() + done, f.contents.size() - done);
            if (w <= 0) break;
            done += size_t(w);
        }
        lseek(m, 0, SEEK_SET);
        return m;
    }
    if (fd < 0) {
        finish(6, std::string("data file ") + name + " is missing");
        return fd;
    }
    std::vector<uint8_t> all = whole_file(fd);
    const uint32_t crc = replay_crc32(all.data(), all.size());
    for (const ReplayFileEntry& f : R.rec.files)
        if (f.kind == REPLAY_FILE_DATA && f.name == name && f.crc == crc && f.size == all.size()) return fd;
    finish(6, std::string("data file ") + name + " differs from the recorded one");
    return fd;
}

int writes_held() { return R.mode == PLAY; }

// Playback: a handle that swallows the game's writes, or -1.
int scratch_file() {
    if (R.mode != PLAY) return -1;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    return memfd_create("zumpek-replay", MFD_CLOEXEC);
#else
    // A file nobody can name: made, then its name removed at once.
    char name[] = "/tmp/zumpek-replay-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
#endif
}

// A wait of the backend begins / ends: the end of a run may be due at
// either.
void wait_begin() {
    if (R.mode == OFF) return;
    R.waits++;
    R.wait_depth++;
    if (R.mode != PLAY || R.finished || R.in_query || R.wait_depth != 1) return;
    const ReplayEnd& e = R.rec.end;
    if (R.queries != e.query || (e.flags & REPLAY_END_IN_QUERY) || R.waits != e.wait) return;
    if (e.flags & REPLAY_END_IN_WAIT)
        R.stop_in_wait = true;   // at the recorded time within this wait, or at its end
    else
        finish_compared();
}

// As time moves within a wait: an end that lies inside it.
void wait_time(long long now_us) {
    if (R.stop_in_wait && now_us >= R.rec.end.time_us) {
        R.stop_in_wait = false;
        finish_compared();
    }
}

void wait_end() {
    if (R.mode == OFF) return;
    if (R.wait_depth > 0) R.wait_depth--;
    if (R.stop_in_wait && R.wait_depth == 0) {
        R.stop_in_wait = false;
        finish_compared();
    }
}

// A wait of the backend, counted. When the playback's end lies inside it,
// the backend waits only up to the end's time, and the run ends there; an
// end due as the wait ends comes after it (never from a destructor: the
// end leaves through pc_exit).
void layer_wait_until(long long t_us, int wake_on_key) {
    wait_begin();
    if (R.stop_in_wait && R.rec.end.time_us <= t_us) {
        be_wait_until(R.rec.end.time_us, wake_on_key);
        wait_time(be_now_us());
    } else {
        be_wait_until(t_us, wake_on_key);
    }
    wait_end();
}

void quit_requested() {
    if (R.mode != RECORD || R.ended) return;
    R.rec.end = end_now(REPLAY_HOW_CLOSED, 0);
    R.rec.state = state_now();
    drop_unseen_keys(&R.rec);
    R.ended = true;
}

const PcBackend replay_backend = {
    .now_us = be_now_us,
    .wait_until = layer_wait_until,
    .pump = be_pump,
    .idle_for_key = layer_idle_for_key,
    .open_display = be_open_display,
    .close_display = be_close_display,
    .speaker = be_speaker,
    .shutdown = be_shutdown,
    .query_begin = query_begin,
    .query_end = query_end,
    .key_taken = key_taken,
    .clock_read = clock_read,
    .file_opened = file_opened,
    .writes_held = writes_held,
    .scratch_file = scratch_file,
    .quit_requested = quit_requested,
    .program_exit = replay_program_exit,
    .reset = replay_reset,
    .feeds_keys = feeds_keys,
};

}  // namespace

void replay_program_exit(int status) {
    if (R.mode == PLAY) {
        if (!R.finished) finish_compared(1);
        return;
    }
    if (R.mode != RECORD) return;
    if (!R.ended) {
        R.rec.end = end_now(REPLAY_HOW_EXIT, status);
        R.rec.state = state_now();
        drop_unseen_keys(&R.rec);
        R.ended = true;
    }
    R.mode = OFF;   // once: the exit may come back through here
    if (!R.game_played) return;   // a run with no game keeps the replays as they were
    if (!R.record_path.empty()) {
        write_file(R.record_path, R.rec);
    } else if (!R.keep_dir.empty()) {
        const std::string dir = replays_dir();
        if (dir.empty())
            cannot_write(replays_dir_name() + "/last.zrp");
        else
            write_shifting(kept_slots(dir, "last"), 0, R.rec);
    }
}

void replay_score_kept(int rank) {
    if (R.mode != RECORD || R.ended || R.keep_dir.empty() || rank < 1 || rank > REPLAY_KEPT) return;
    const std::string dir = replays_dir();
    if (dir.empty()) {
        cannot_write(replays_dir_name() + "/best-" + std::to_string(rank) + ".zrp");
        return;
    }
    // The entries below move down one place, and their games with them.
    ReplayData d = R.rec;
    d.end = end_now(REPLAY_HOW_KEPT, 0);
    d.state = state_now();
    drop_unseen_keys(&d);
    write_shifting(kept_slots(dir, "best"), size_t(rank - 1), d);
}
