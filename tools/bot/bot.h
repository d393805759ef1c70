// zumpek-bot: plays the real game on the headless backend for as many frames
// as asked, checks the world state after every frame, and reports how the
// levels went.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- The checks made after every frame ----
// Every rule of the shared world state that no frame may break: bars out
// within the stock, dots eaten within the total, the trap bonus equal to the
// held monsters' shares, exactly the monsters' centre cells marked, known
// cell codes, lives within 0 .. 9, no monster inside another's block.
// Appends one line per broken rule to `out`; returns how many it found.
// Without a loaded level only the lives are checked.
int check_world(std::vector<std::string>* out);

// The state the checks look at, in a few lines, for a failure report, with
// where each monster stood when note_positions() was last called (after the
// frame before).
std::string describe_world();
void note_positions();

// Deliberate faults, so that a test can prove that the checks see each kind.
// Returns 0 for an unknown name (or one that cannot be made now). Names:
// bars, dots, bonus, stray-mark, lost-mark, overlap, lives.
int inject_fault(const std::string& name);

// ---- The player's brain ----
struct BotMove {
    int16_t dir;     // direction code to ask for, 0 for none
    bool drop;       // press Space (a chaser follows through the last slot)
};
void brain_reset_level();                 // a new level (or life) begins
BotMove brain_decide(long frame);         // after a frame: what to press next
