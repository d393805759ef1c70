// Internals of the browser backend that need no browser: the key names of
// KeyboardEvent.code, and the text console shown when the program ends.
// Kept apart from the page glue so they build and are tested natively.
#pragma once
#include <string>

#include "platform/keymap_hid.h"

// ---- Keys ----
// The USB HID usage a KeyboardEvent.code names; 0 for codes without a PC
// key (media keys, modifiers on their own, unknown names).
int web_code_usage(const char* code);

// The modifier state of a key event as HidMod bits.
int web_mods(bool shift, bool ctrl, bool alt, bool altgraph, bool caps, bool numlock);

// The keystroke of a key press: `code` KeyboardEvent.code, `key`
// KeyboardEvent.key (the layout's text for the key, or a key name),
// `mods` HidMod bits. The browser's own text wins for a printable key; a
// dead key or a character outside ASCII gives nothing. kind is HK_NONE
// when the press gives no keystroke.
HidKey web_map_key(const char* code, const char* key, int mods);

// ---- Console at the end ----
// What a terminal of 80x25 shows after `out` (the program's standard output:
// UTF-8 text, CR, LF, and the ANSI sequences the console writes: colours,
// blink, clear, cursor moves), as HTML: one line per row up to the last row
// written, each run of one colour a <span class="cN"> (N the colour
// number 0..15, "bl" added when blinking), text escaped. Rows end without
// trailing blanks.
std::string web_term_html(const std::string& out);
