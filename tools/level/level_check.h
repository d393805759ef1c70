// Proves that a level file can be played: the game loads it, every dot can
// be eaten (none lies in a slot's drop cell or inside a pen), every actor
// starts where it may stand and no two monsters on one cell, penned chasers
// can get out of a pen that has a door, slots lie across corridors, every
// edge opening has its mirror on the other side, the bar timers suffice for
// every bar that can stand, the files it names exist, its tag fits its name
// and the board fits the play area.
#pragma once
#include <string>

// Prints one line per failure (which cell or field, and why) and a summary;
// returns 0 when the level passes, 1 otherwise.
int check_level(const std::string& path, const std::string& data_dir);
