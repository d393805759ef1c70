// The world state as JSON, for the headless runner's state dumps and the
// scripted checks that read them.
#pragma once
#include <cstdint>
#include <string>

// One JSON object: `tick` (as given), the score, lives, level and file
// numbers, the dot and bar counters, the switches, and the player's, the
// chasers' and the prey's cells, directions and trap states, keyed by the
// world state's own names.
std::string world_json(int32_t tick);
