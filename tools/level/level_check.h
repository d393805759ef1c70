// Proves that a level file can be played: the game loads it, every dot can
// be eaten, every actor starts where it may stand, penned chasers can get out,
// slots lie across corridors, the files it names exist, its tag fits its name
// and the board fits the play area.
#pragma once
#include <string>

// Prints one line per failure (which cell or field, and why) and a summary;
// returns 0 when the level passes, 1 otherwise.
int check_level(const std::string& path, const std::string& data_dir);
