// Where the tools find the game's files: the installed data beside the
// program (as the launcher finds it), and the player's own directory that
// the game reads over it and writes into. A tool never writes into an
// installed data directory.
#pragma once
#include <string>

// The installed data directory, `rel` (for example "../share/zumpek/data")
// from the directory of the running program, as an absolute path without
// links; "" when there is none (a program run from its build tree).
std::string hl_installed_data_dir(const char* rel);

// The player's directory: $XDG_DATA_HOME/zumpek (when it is absolute), else
// $HOME/.local/share/zumpek; "" when neither is set.
std::string hl_player_dir();

// Whether `dir` holds installed data that nothing may write into: the
// installed directory itself (`installed`, "" for none), one under the
// system's own trees (/usr/share, /usr/lib, /usr/games, /usr/local/share,
// /usr/local/lib, /opt), or one this process may not write or that has no
// write bit at all (so also for root).
bool hl_is_installed_dir(const std::string& dir, const std::string& installed);

// Makes `dir` and its parents; true when it is a directory afterwards. A
// directory made here gets the mark of one that never held copies of the
// data (.data-in-place), as the game's own start does.
bool hl_make_player_dir(const std::string& dir);

// A fresh temporary directory that holds copies of the regular files (at
// most 16 MB each, links not followed) of `from` ("" for none); "" when it
// cannot be made. Removed again by hl_remove_tree.
std::string hl_scratch_copy(const std::string& from);
void hl_remove_tree(const std::string& dir);
