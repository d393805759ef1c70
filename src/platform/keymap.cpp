// The player's key bindings (see keymap.h).
#include "platform/keymap.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// A key of the keyboard: a character key by its character (letters as
// capitals), an extended key as EXT + its scan code.
enum { EXT = 0x100 };

struct GameKey {
    const char* name;   // in zumpek.ini
    int code;           // what the game's key reader gives for it
    int own;            // the key it is on by default
    const char* shown;  // in the help text
};
const GameKey game_keys[KEYMAP_GAME_KEYS] = {
    {"up", 72, EXT | 72, "move up"},          {"down", 80, EXT | 80, "move down"},
    {"left", 75, EXT | 75, "move left"},      {"right", 77, EXT | 77, "move right"},
    {"enter", 13, 13, "choose"},              {"esc", 27, 27, "leave, quit"},
    {"space", 32, 32, "drop a bar"},          {"s", 'S', 'S', "sound on/off"},
    {"r", 'R', 'R', "restart the level"},     {"w", 'W', 'W', "pause"},
    {"y", 'Y', 'Y', "yes"},                   {"n", 'N', 'N', "no"},
};

struct NamedKey { const char* name; int key; };
const NamedKey named_keys[] = {
    {"Up", EXT | 72},   {"Down", EXT | 80}, {"Left", EXT | 75}, {"Right", EXT | 77},
    {"Home", EXT | 71}, {"End", EXT | 79},  {"PgUp", EXT | 73}, {"PgDn", EXT | 81},
    {"Ins", EXT | 82},  {"Del", EXT | 83},  {"F1", EXT | 59},   {"F2", EXT | 60},
    {"F3", EXT | 61},   {"F4", EXT | 62},   {"F5", EXT | 63},   {"F6", EXT | 64},
    {"F7", EXT | 65},   {"F8", EXT | 66},   {"F9", EXT | 67},   {"F10", EXT | 68},
    {"F11", EXT | 133}, {"F12", EXT | 134}, {"Enter", 13},      {"Esc", 27},
    {"Space", 32},      {"Backspace", 8},   {"Tab", 9},
};

std::vector<int> bound[KEYMAP_GAME_KEYS];   // empty: on its own key
bool rebound[KEYMAP_GAME_KEYS];

int key_of(int ascii, int scan) {
    if (ascii == 0) return EXT | (scan & 0xFF);
    return std::toupper(ascii & 0xFF);
}

bool key_by_name(const std::string& name, int* key) {
    for (const NamedKey& k : named_keys)
        if (strcasecmp(k.name, name.c_str()) == 0) return (*key = k.key), true;
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return (*key = std::toupper(name[0])), true;
    return false;
}

std::string key_name(int key) {
    for (const NamedKey& k : named_keys)
        if (k.key == key) return k.name;
    return std::string(1, static_cast<char>(key));
}

// The game key a key of the keyboard is bound to: -1 none (it keeps its
// own meaning), KEYMAP_GAME_KEYS when its own game key has other keys now.
int game_key_of(int key) {
    for (int g = 0; g < KEYMAP_GAME_KEYS; g++)
        if (rebound[g])
            for (int k : bound[g])
                if (k == key) return g;
    for (int g = 0; g < KEYMAP_GAME_KEYS; g++)
        if (rebound[g] && game_keys[g].own == key) return KEYMAP_GAME_KEYS;
    return -1;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

void keymap_reset() {
    for (int g = 0; g < KEYMAP_GAME_KEYS; g++) {
        bound[g].clear();
        rebound[g] = false;
    }
}

int keymap_bind(const char* game, const char* keys, std::string* why) {
    int g = 0;
    while (g < KEYMAP_GAME_KEYS && strcasecmp(game_keys[g].name, game ? game : "") != 0) g++;
    if (g == KEYMAP_GAME_KEYS) {
        if (why) *why = std::string("no game key '") + (game ? game : "") +
                        "' (up, down, left, right, enter, esc, space, s, r, w, y, n)";
        return 0;
    }
    std::vector<int> list;
    std::string all = keys ? keys : "";
    size_t at = 0;
    for (;;) {
        size_t comma = all.find(',', at);
        // A comma alone ("w = ,") is the comma key.
        if (comma == at && trim(all.substr(at)) == ",") comma = std::string::npos;
        std::string name = trim(all.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        int key = 0;
        if (!key_by_name(name, &key)) {
            if (why) *why = name.empty() ? "a key name is missing in '" + all + "'" : "unknown key '" + name + "'";
            return 0;
        }
        for (int h = 0; h < KEYMAP_GAME_KEYS; h++)
            for (int k : bound[h])
                if (h != g && rebound[h] && k == key) {
                    if (why) *why = key_name(key) + " is already the key of " + game_keys[h].name;
                    return 0;
                }
        list.push_back(key);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    bound[g] = list;
    rebound[g] = true;
    return 1;
}

void keymap_translate(int* ascii, int* scan) {
    const int key = key_of(*ascii, *scan);
    const int g = game_key_of(key);
    if (g < 0 || (g < KEYMAP_GAME_KEYS && game_keys[g].own == key)) return;   // as it is
    *scan = KEYMAP_SCAN_BASE + g;
}

int keymap_game_code(int scan) {
    if (scan < KEYMAP_SCAN_BASE || scan > KEYMAP_SCAN_NONE) return -1;
    return scan == KEYMAP_SCAN_NONE ? -2 : game_keys[scan - KEYMAP_SCAN_BASE].code;
}

std::string keymap_describe() {
    std::string out;
    for (int g = 0; g < KEYMAP_GAME_KEYS; g++) {
        std::string keys;
        if (!rebound[g]) {
            // Its own key, unless another game key took it.
            if (game_key_of(game_keys[g].own) < 0) keys = key_name(game_keys[g].own);
        } else {
            for (int k : bound[g]) keys += (keys.empty() ? "" : ", ") + key_name(k);
        }
        std::string line = std::string("  ") + game_keys[g].shown;
        line.resize(22, ' ');
        out += line + (keys.empty() ? "(no key)" : keys) + "\n";
    }
    return out;
}
