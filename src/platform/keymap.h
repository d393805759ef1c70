// Keys of the player's own: the [keys] section of zumpek.ini binds keys of
// the keyboard to the keys the game knows (the arrows, Enter, Esc, Space,
// S, R, W, Y, N). A game key that is bound has exactly the keys listed; one
// that is not keeps its own key.
//
// The binding acts where a key is pressed (the backends' key presses and
// the headless key script), not where the game reads it: a key pressed for
// another game key still gives its own character, so a name typed with a
// re-bound letter keeps that letter, and only the game's key reader
// (read_key) takes the meaning. That meaning travels in the keystroke's
// scan byte, which the game reads for nothing else of a character key: the
// keystroke of a key bound to game key G carries KEYMAP_SCAN_BASE + G
// (KEYMAP_SCAN_NONE for a key whose own game key was given other keys), and
// a replay, which records keystrokes as they were pushed, plays the same
// whatever the keys of the machine that plays it.
#pragma once
#include <string>

enum { KEYMAP_GAME_KEYS = 12 };
enum { KEYMAP_SCAN_BASE = 0xF0, KEYMAP_SCAN_NONE = KEYMAP_SCAN_BASE + KEYMAP_GAME_KEYS };

// Back to today's keys: every game key on its own key.
void keymap_reset();

// Binds game key `game` (up, down, left, right, enter, esc, space, s, r, w,
// y, n; any case) to the comma-separated key names in `keys` (Up Down Left
// Right Enter Esc Space Backspace Tab Home End PgUp PgDn Ins Del F1..F12, or
// one printable character; letters in any case). Returns 1, or 0 with the
// reason in `why` (nothing is changed then).
int keymap_bind(const char* game, const char* keys, std::string* why);

// The keystroke a pressed key makes, bound as the player chose (both are
// changed in place: the scan byte only).
void keymap_translate(int* ascii, int* scan);

// The code the game's key reader gives for a keystroke with this scan byte
// (the folded code: the scan code of an arrow, 13, 27, 32, or the capital
// letter), -2 for a key that means nothing now, -1 for a keystroke that is
// not bound (read as it is).
int keymap_game_code(int scan);

// The keys in force, one line per game key ("  up      Up, W"), for the
// help text.
std::string keymap_describe();
