// Proves that a level file can be played: the game loads it, every dot can
// be eaten (none lies in a slot's drop cell or inside a pen), every actor
// starts where it may stand and no two monsters on one cell, penned chasers
// can get out of a pen that has a door, slots lie across corridors, every
// edge opening has its mirror on the other side, the bar timers suffice for
// every bar that can stand, the files it names exist, its tag fits its name
// and the board fits the play area.
#pragma once
#include <string>
#include <vector>

// Prints one line per failure (which cell or field, and why) and a summary;
// returns 0 when the level passes, 1 otherwise.
int check_level(const std::string& path, const std::string& data_dir);

// One failure of the proof: its line, and the cell it names first ((-1, -1)
// when it is about the level as a whole).
struct LevelProblem {
    int col = -1, row = -1;
    std::string text;
};
// The same proof on a level's bytes, as the game would load them under the
// file name `name` (nivel1.bin .. nivel5.bin) with its tile and sprite sets
// in `data_dir`: every failure, in the order check_level prints them.
// Returns how many. The designer in the browser runs it as you draw.
int check_level_bytes(const std::string& bytes, const std::string& name, const std::string& data_dir,
                      std::vector<LevelProblem>& problems);
