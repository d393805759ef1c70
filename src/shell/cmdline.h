// The game executable's start-up choices: the command line and the config
// file, both filling the platform's options record (platform/options.h).
// Nothing here opens a window; every function is testable on its own.
#pragma once

#include <string>

#include "platform/options.h"

// ---- Command line ----
enum { CMDLINE_RUN = 0, CMDLINE_EXIT = 1 };

// Reads argv[1..argc-1] into *o (fields not named keep their value).
// CMDLINE_RUN: start the game. CMDLINE_EXIT: end at once with *status:
// 0 after --help or --version (their text in *out), 2 for an unknown option,
// a missing or bad value or a stray argument (one line saying which, then
// the usage, in *err). String fields point into argv.
int cmdline_parse(int argc, const char* const* argv, PcOptions* o, std::string* out, std::string* err,
                  int* status);

// The usage text --help prints.
const char* cmdline_usage();

// ---- Config file ----
// The gamepad actions in the order of PcOptions::gamepad_buttons; each entry
// holds the button number (as the game controller layer numbers them: a 0,
// b 1, x 2, y 3, back 4, guide 5, start 6, leftstick 7, rightstick 8,
// leftshoulder 9, rightshoulder 10, dpup 11, dpdown 12, dpleft 13,
// dpright 14, misc1 15, paddle1-4 16-19, touchpad 20), or -1 for the usual.
enum PadAction {
    PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT,  // steering
    PAD_ENTER, PAD_ESCAPE, PAD_BAR, PAD_PAUSE,
    PAD_ACTIONS
};

// The file's place: $XDG_CONFIG_HOME/zumpek/zumpek.ini when that variable
// is an absolute path, else $HOME/.config/zumpek/zumpek.ini; empty when
// neither is usable.
std::string config_path(const char* xdg_config_home, const char* home);

// The text written on first start: every setting, commented out at its
// default, with a line on what it does.
const char* config_default_text();

// Applies the settings in `text` to *o. A line that is not a setting, an
// unknown section or key, or a bad value adds one line "NAME:LINE: why" to
// *err and is otherwise ignored. Returns the number of such lines.
int config_parse(const std::string& text, const char* name, PcOptions* o, std::string* err);

// Reads the file at `path` into *o; when it does not exist, writes the
// default text there first (making its directory). Problems (bad lines, a
// file that cannot be read or written) go to *err, one line each; none is
// fatal. Returns the number of problems.
int config_load(const std::string& path, PcOptions* o, std::string* err);
