// The headless backend: no window, no audio, and virtual time that moves
// only when the program waits. Keys come from a script by BIOS tick, and
// callbacks at ticks take screenshots and dumps.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/keymap.h"
#include "platform/pc_core.h"

namespace {

struct ScriptKey { int32_t tick; int ascii, scan; };
struct TickCall { int32_t tick; void (*fn)(void*); void* arg; bool done; };

long long now_us = 0;
std::vector<ScriptKey> script;   // sorted by tick, in order of adding within a tick
size_t script_next = 0;          // first keystroke not yet delivered
std::vector<TickCall> tick_calls;
int32_t max_ticks = 0;
std::vector<HlTone> sound_log;   // only while sound_keep
bool sound_keep = false;
std::FILE* sound_stream = nullptr;

void deliver_keys() {
    int32_t tick = pc_ticks_at(now_us);
    while (script_next < script.size() && script[script_next].tick <= tick) {
        // A scripted key is a key pressed: bound as the player chose.
        int ascii = script[script_next].ascii, scan = script[script_next].scan;
        keymap_translate(&ascii, &scan);
        kb_push(ascii, scan);
        script_next++;
    }
    kb_update(now_us);
}

// Everything due at the current time: keys, the callbacks of ticks reached,
// and the tick limit (checked after the callbacks, so a screenshot at the
// last tick is still taken).
void run_due() {
    deliver_keys();
    int32_t tick = pc_ticks_at(now_us);
    for (size_t i = 0; i < tick_calls.size(); i++) {
        if (!tick_calls[i].done && tick_calls[i].tick <= tick) {
            tick_calls[i].done = true;
            tick_calls[i].fn(tick_calls[i].arg);
        }
    }
    if (max_ticks > 0 && tick >= max_ticks) {
        std::fflush(stdout);
        std::fprintf(stderr, "zumpek-headless: stopped at the tick limit (%ld ticks)\n",
                     static_cast<long>(max_ticks));
        pc_exit(4);
    }
}

// The earliest time after now at which something is due, but not after t.
long long next_event(long long t) {
    long long next = t;
    if (script_next < script.size())
        next = std::min(next, pc_tick_start_us(script[script_next].tick));
    for (const TickCall& c : tick_calls)
        if (!c.done) next = std::min(next, pc_tick_start_us(c.tick));
    long long r = kb_next_repeat_us();
    if (r >= 0) next = std::min(next, r);
    if (max_ticks > 0) next = std::min(next, pc_tick_start_us(max_ticks));
    return std::max(next, now_us);
}

}  // namespace

// ---- The backend seam ----
long long be_now_us() { return now_us; }

void be_wait_until(long long t_us, int wake_on_key) {
    run_due();
    while (now_us < t_us) {
        long long next = next_event(t_us);
        if (next == now_us) next = now_us + 1;  // everything at now has been handled
        now_us = next;
        int before = kb_count();
        run_due();
        if (wake_on_key && kb_count() > before) return;
    }
}

void be_pump() { deliver_keys(); }

void be_idle_for_key() {
    run_due();
    if (kb_count() > 0) return;
    if (script_next >= script.size() && kb_next_repeat_us() < 0 && !pc_backend->feeds_keys()) {
        std::fflush(stdout);
        std::fprintf(stderr, "zumpek-headless: waiting for a key after the key script ended\n");
        pc_exit(3);
    }
    be_wait_until(now_us + 1000, 1);
}

int be_open_display() { return 0; }
void be_close_display() {}
void be_present_now() {}

void be_speaker(long long t_us, unsigned hz) {
    if (sound_keep) sound_log.push_back(HlTone{t_us, hz});
    if (sound_stream) std::fputs(hl_sound_log_line(HlTone{t_us, hz}).c_str(), sound_stream);
}

void be_shutdown() {}

// ---- Controls ----
void hl_reset() {
    now_us = 0;
    script.clear();
    script_next = 0;
    tick_calls.clear();
    max_ticks = 0;
    sound_log.clear();
    sound_log.shrink_to_fit();
    sound_keep = false;
    sound_stream = nullptr;
    keymap_reset();
    kb_clear();
    kb_release_all();
    pc_core_reset();
    gfx_reset();
}

void hl_script_add(int32_t tick, int ascii, int scan) {
    if (tick < 0) tick = 0;
    ScriptKey k{tick, ascii, scan};
    // After every keystroke of the same or an earlier tick, but never before
    // one already delivered.
    auto pos = std::upper_bound(script.begin() + static_cast<long>(script_next), script.end(), k,
                                [](const ScriptKey& a, const ScriptKey& b) { return a.tick < b.tick; });
    script.insert(pos, k);
}

namespace {
struct NamedKey { const char* name; int ascii, scan; };
// Scan codes as the PC keyboard reports them (set 1); extended keys read as
// 0 and then the code.
const NamedKey named_keys[] = {
    {"Up", 0, 72},      {"Down", 0, 80},     {"Left", 0, 75},   {"Right", 0, 77},
    {"Home", 0, 71},    {"End", 0, 79},      {"PgUp", 0, 73},   {"PgDn", 0, 81},
    {"Ins", 0, 82},     {"Del", 0, 83},      {"Insert", 0, 82}, {"Delete", 0, 83},
    {"F1", 0, 59},      {"F2", 0, 60},       {"F3", 0, 61},     {"F4", 0, 62},
    {"F5", 0, 63},      {"F6", 0, 64},       {"F7", 0, 65},     {"F8", 0, 66},
    {"F9", 0, 67},      {"F10", 0, 68},      {"F11", 0, 133},   {"F12", 0, 134},
    {"Enter", 13, 0x1C}, {"Esc", 27, 0x01},  {"Space", 32, 0x39},
    {"Backspace", 8, 0x0E}, {"Tab", 9, 0x0F},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The keystroke a name stands for; false when the name is unknown.
bool key_by_name(const char* name, int* ascii, int* scan) {
    if (!name || !*name) return false;
    size_t len = std::strlen(name);
    if (len == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c < 0x21 || c > 0x7E) return false;
        *ascii = c;
        *scan = 0;
        return true;
    }
    if (len == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        int hi = hex_digit(name[2]), lo = hex_digit(name[3]);
        if (hi < 0 || lo < 0) return false;
        *ascii = hi * 16 + lo;
        *scan = 0;
        return true;
    }
    for (const NamedKey& k : named_keys) {
        if (strcasecmp(k.name, name) == 0) {
            *ascii = k.ascii;
            *scan = k.scan;
            return true;
        }
    }
    return false;
}
}  // namespace

int hl_script_add_name(int32_t tick, const char* name) {
    int ascii = 0, scan = 0;
    if (!key_by_name(name, &ascii, &scan)) return 0;
    hl_script_add(tick, ascii, scan);
    return 1;
}

int hl_script_parse(const std::string& text, const char* source, std::string* error) {
    struct Pending { int32_t tick; int ascii, scan; };
    std::vector<Pending> keys;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = std::string(source ? source : "keys") + ":" + std::to_string(line_no) + ": " + why;
        return 0;
    };
    while (std::getline(in, line)) {
        line_no++;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string tick_word;
        if (!(words >> tick_word)) continue;  // blank or comment only
        char* end = nullptr;
        errno = 0;
        long tick = std::strtol(tick_word.c_str(), &end, 10);
        if (!std::isdigit(static_cast<unsigned char>(tick_word[0])) || *end || errno || tick > 0x7FFFFFFF)
            return fail("bad tick \"" + tick_word + "\"");
        std::string key;
        int n = 0;
        while (words >> key) {
            int ascii = 0, scan = 0;
            if (!key_by_name(key.c_str(), &ascii, &scan)) return fail("unknown key \"" + key + "\"");
            keys.push_back(Pending{static_cast<int32_t>(tick), ascii, scan});
            n++;
        }
        if (n == 0) return fail("no key after the tick");
    }
    for (const Pending& k : keys) hl_script_add(k.tick, k.ascii, k.scan);
    return 1;
}

int hl_script_load(const char* path, std::string* error) {
    std::ifstream f(path ? path : "", std::ios::binary);
    if (!f) {
        if (error) *error = std::string("cannot read the key script ") + (path ? path : "");
        return 0;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return hl_script_parse(ss.str(), path, error);
}

int hl_script_remaining() { return static_cast<int>(script.size() - script_next); }

void hl_set_max_ticks(int32_t ticks) { max_ticks = ticks > 0 ? ticks : 0; }

void hl_at_tick(int32_t tick, void (*fn)(void* arg), void* arg) {
    if (!fn) return;
    tick_calls.push_back(TickCall{tick, fn, arg, false});
}

const std::vector<HlTone>& hl_sound_log() { return sound_log; }
void hl_sound_log_clear() { sound_log.clear(); }
void hl_sound_log_keep(int on) { sound_keep = on != 0; }
void hl_sound_log_stream(std::FILE* f) { sound_stream = f; }

std::string hl_sound_log_line(const HlTone& t) {
    char line[48];
    std::snprintf(line, sizeof line, "%lld.%03lld %u\n", t.t_us / 1000, t.t_us % 1000, t.hz);
    return line;
}
