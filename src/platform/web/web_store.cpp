// The player's files in the browser and replays in the page, the game's
// side (web_store.js is the page's).
//
// The score table and the replays live in /keep, a directory the page keeps
// in IndexedDB, which every tab of the site shares. The score file's lock
// (dos_lock_dir) is the browser's lock for that storage: taking it loads
// what the other tabs stored, so that an entry goes into the table as it is
// now; releasing it stores what was written. The game's own copy of the
// table, in its directory, is brought up to date under the lock.
//
// Every run is recorded as on the desktop: the games that enter the table
// as /keep/replays/best-RANK.zrp, the run as /keep/replays/last.zrp, kept
// when the page is hidden, when the page asks (a download) and at the end.
#include "platform/web/web_store.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/replay.h"

// ---- The page's side (web_store.js) ----
EM_ASYNC_JS(int, web_store_lock, (int max_wait_ms), { return await Module.zumpek.storeLock(max_wait_ms); });
EM_ASYNC_JS(void, web_store_unlock, (), { await Module.zumpek.storeUnlock(); });
EM_JS(int, web_store_request, (), { return Module.zumpek.takeRequest(); });
EM_JS(void, web_store_done, (int what), { Module.zumpek.requestDone(what); });
EM_JS(int, web_watch_path, (char* out, int len), {
    var p = Module.zumpek.watchPath || "";
    if (p) stringToUTF8(p, out, len);
    return p.length;
});
EM_JS(void, web_replay_begins, (), { Module.zumpek.replayBegins(); });
EM_JS(void, web_replay_over, (int status, const char* line), { Module.zumpek.replayOver(status, UTF8ToString(line)); });
EM_JS(void, web_replay_refused, (const char* why), { Module.zumpek.replayRefused(UTF8ToString(why)); });
EM_JS(int, web_replay_speed, (), { return Module.zumpek.replaySpeed; });

void be_pump();
void be_present_now();

namespace {

const char KEEP[] = "/keep";
const char LAST[] = "/keep/replays/last.zrp";

// ---- The lock ----
// A replay plays in memory and writes nothing: it needs no storage.
int lock_storage(const char*, unsigned max_wait_ms) {
    if (replay_playing()) return 0;
    return web_store_lock((int)max_wait_ms) ? 1 : -1;
}

void unlock_storage(int lock) {
    if (lock == 1) web_store_unlock();
}

bool read_all(const char* path, std::vector<uint8_t>* out) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (64 << 20)) return false;
    int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    out->resize((size_t)st.st_size);
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = read(fd, out->data() + got, out->size() - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    return got == out->size();
}

// Beside the file first, then renamed over it.
bool write_all(const char* path, const std::vector<uint8_t>& bytes) {
    mkdir("/keep/replays", 0755);
    const std::string temp = std::string(path) + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

// The run so far, as a replay that ends where the game stands now.
void keep_last(const std::vector<uint8_t>& bytes) {
    int lock = lock_storage(LAST, 5000);
    if (lock < 0) return;
    write_all(LAST, bytes);
    unlock_storage(lock);
}

// ---- Playback ----
bool watching = false;
long long base_page = 0, base_game = 0;
int speed = 1;

void finished(int status, const std::string& line, int at_exit) {
    web_replay_over(status, line.c_str());
    if (at_exit) return;
    // The last picture stays until the player leaves the replay (Esc: the
    // page goes back to the game; its time stands still meanwhile).
    for (;;) {
        be_present_now();
        be_pump();
        emscripten_sleep(50);
    }
}

}  // namespace

void web_store_start() {
    pc_set_lock_hooks(lock_storage, unlock_storage);
    char path[256];
    if (web_watch_path(path, sizeof path) > 0) {
        std::string error;
        if (replay_play(path, &error)) {
            watching = true;
            replay_set_finish_handler(finished);
            web_replay_begins();
            return;
        }
        web_replay_refused(error.c_str());
    }
    replay_keep_in(KEEP);
}

void web_store_poll() {
    int asked = web_store_request();
    if (!asked) return;
    if (replay_recording()) keep_last(replay_encode(replay_snapshot()));
    web_store_done(asked);
}

void web_store_at_exit() {
    // The run's replay has just been written beside the others, outside the
    // lock: written again under it, so that it goes into the storage.
    std::vector<uint8_t> bytes;
    if (!watching && read_all(LAST, &bytes)) keep_last(bytes);
}

long long web_replay_clock_us(long long page_us) {
    if (!watching) return page_us;
    int s = web_replay_speed() > 1 ? 8 : 1;
    if (s != speed) {
        base_game += (page_us - base_page) * speed;
        base_page = page_us;
        speed = s;
    }
    return base_game + (page_us - base_page) * speed;
}

double web_replay_page_ms(long long game_us) {
    if (!watching) return game_us / 1000.0;
    return (base_page + (double)(game_us - base_game) / speed) / 1000.0;
}
