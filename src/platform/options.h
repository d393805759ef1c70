// Start-up choices of the player (command line and config file) that the
// platform honours. The game never reads these. The executable's main fills
// them before it calls game_main(); a backend reads them when it opens its
// display and speaker. Every field starts at its default, so a program that
// never touches them behaves as before.
#pragma once

struct PcOptions {
    int fullscreen;           // 1 start in full screen, 0 in a window
    int scale;                // window scale factor; 0 = the largest that fits
    int fill;                 // 1 fill the screen/window at the largest 4:3 size
    int sound;                // 0 start with the speaker muted (no audio device)
    int pause_on_focus_loss;  // 1 time stands still while the window lacks focus
    int gamepad_buttons[8];   // button number for each pad action; -1 = default
    const char* data_dir;     // installed data directory; nullptr = working dir
    const char* user_dir;     // per-user directory (scores, screenshots, overrides);
                              // nullptr = the working directory
    const char* record_path;  // record this game's keys to a replay file
    const char* replay_path;  // play back a replay file instead of the keyboard
    int window_given;         // PC_GIVEN_* bits: what the command line or the config
                              // chose for the window; the window remembered from
                              // the last run gives way to it
};
enum { PC_GIVEN_MODE = 1, PC_GIVEN_SCALE = 2 };   // full screen or window; the scale

extern PcOptions pc_options;

// Restores every field to its default.
void pc_options_reset();
