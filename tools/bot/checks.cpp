// The rules of the world state that hold after every frame, and faults that
// break them on purpose (for the bot's own test).
#include "bot.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "state/world.h"

namespace {

// Gives column first, then row, although the grid itself is indexed maze[row][col].
std::string cell(int col, int row) {
    return "(" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

bool known_code(uint8_t code) {
    switch (code) {
    case CELL_EMPTY: case CELL_DOT: case CELL_VSLOT: case CELL_HSLOT: case CELL_VBAR: case CELL_HBAR:
    case CELL_WALL: case CELL_ACTOR: case CELL_ACTOR_DOT: case CELL_HDOOR: case CELL_VDOOR:
        return true;
    default:
        return false;
    }
}

// The actors as they stood after the frame before, for the failure report.
Cast before;

// A captured prey (TRAP_GONE) is not held, so it adds nothing to the shares that check_world sums.
bool is_held(const Actor& a) { return a.trap_state == TRAP_HBAR || a.trap_state == TRAP_VBAR; }

// The monsters that stand on the board: every chaser, and every prey that
// has not been captured.
struct Standing { const Actor* actor; std::string name; };

// The entries point into the live chasers and prey arrays, so they show the actors' current
// fields. Capping at MAX_MONSTERS keeps a bad count from running past the arrays.
std::vector<Standing> standing_monsters() {
    std::vector<Standing> list;
    for (int i = 0; i < n_chasers && i < MAX_MONSTERS; i++) list.push_back({&chasers[i], "chaser " + std::to_string(i)});
    for (int i = 0; i < n_prey && i < MAX_MONSTERS; i++)
        if (prey[i].trap_state != TRAP_GONE) list.push_back({&prey[i], "prey " + std::to_string(i)});
    return list;
}

// True when one centre lies within two cells of the other on both axes, so inside its 5 by 5
// block. Centres (10, 10) and (12, 8) overlap; (10, 10) and (13, 10) do not, though the edges of
// their blocks still share cells.
bool overlap(const Actor* a, const Actor* b) {
    return std::abs(a->col - b->col) <= 2 && std::abs(a->row - b->row) <= 2;
}

}  // namespace

int check_world(std::vector<std::string>* out) {
    int found = 0;
    // Counts the broken rule even when `out` is null, so a caller may ask for the number alone.
    auto fail = [&](const std::string& what) {
        found++;
        if (out) out->push_back(what);
    };

    // Comes before the maze test because lives have a meaning without a level; everything after
    // that test reads level state or the grid.
    if (lives < 0 || lives > 9) fail("lives " + std::to_string(lives) + " outside 0 .. 9");
    if (!maze) return found;

    if (bars_out < 0 || bars_out > bar_stock)
        fail("bars_out " + std::to_string(bars_out) + " outside 0 .. bar_stock " + std::to_string(bar_stock));
    if (dots_eaten < 0 || dots_eaten > dots_total)
        fail("dots_eaten " + std::to_string(dots_eaten) + " outside 0 .. dots_total " + std::to_string(dots_total));

    // A held chaser is worth 1 and a held prey 3: two chasers and one prey under bars must give a
    // trap_bonus of 5.
    int shares = 0;
    for (int i = 0; i < n_chasers && i < MAX_MONSTERS; i++) shares += is_held(chasers[i]) ? 1 : 0;
    for (int i = 0; i < n_prey && i < MAX_MONSTERS; i++) shares += is_held(prey[i]) ? 3 : 0;
    // The shares are never below 0, so a negative bonus also fails the next test and is reported
    // as two broken rules.
    if (trap_bonus < 0) fail("trap_bonus " + std::to_string(trap_bonus) + " is negative");
    if (trap_bonus != shares)
        fail("trap_bonus " + std::to_string(trap_bonus) + " but the held monsters' shares add up to " +
             std::to_string(shares));

    // Each standing monster marks its own centre cell, no two share a centre
    // or stand inside each other's blocks, and nothing else is marked. Every
    // move, the wrap at the edge and the step out of the pen included, looks
    // at the cells it enters and stops at a monster's mark.
    std::vector<Standing> list = standing_monsters();
    // Filled by the monster loop and looked up by the grid sweep after it, so the loop has to
    // finish first.
    std::set<std::pair<int, int>> centres;
    for (size_t i = 0; i < list.size(); i++) {
        const Actor* a = list[i].actor;
        int c = a->col, r = a->row;
        // A centre needs two cells on every side: with 40 columns it may lie in 2 .. 37. Skipping
        // the rest for such a monster keeps maze[r][c] within the grid. Its centre is not recorded
        // either, so a mark it has inside the grid is reported by the sweep too.
        if (c < 2 || r < 2 || c > maze_cols - 3 || r > maze_rows - 3) {
            fail(list[i].name + " has its centre " + cell(c, r) + " outside the grid's centres");
            continue;
        }
        if (maze[r][c] != CELL_ACTOR && maze[r][c] != CELL_ACTOR_DOT)
            fail(list[i].name + " stands at " + cell(c, r) + " but the cell holds " + std::to_string(maze[r][c]) +
                 ", not 12 or 13");
        if (!centres.insert({c, r}).second)
            fail(list[i].name + " shares its centre " + cell(c, r) + " with another monster");
        // Starting at i + 1 tests each pair once. Two monsters on one centre are reported here as
        // well as by the shared-centre rule.
        for (size_t j = i + 1; j < list.size(); j++)
            if (overlap(a, list[j].actor))
                fail(list[i].name + " at " + cell(c, r) + " and " + list[j].name + " at " +
                     cell(list[j].actor->col, list[j].actor->row) + " stand inside each other's blocks");
    }
    // A mark on a recorded centre falls through to known_code, which accepts it.
    for (int r = 0; r < maze_rows; r++) {
        for (int c = 0; c < maze_cols; c++) {
            uint8_t code = maze[r][c];
            if ((code == CELL_ACTOR || code == CELL_ACTOR_DOT) && !centres.count({c, r}))
                fail("cell " + cell(c, r) + " holds " + std::to_string(code) + " but no monster stands there");
            else if (!known_code(code))
                fail("cell " + cell(c, r) + " holds the unknown code " + std::to_string(code));
        }
    }
    int pc = player.col, pr = player.row;
    if (pc < 2 || pr < 2 || pc > maze_cols - 3 || pr > maze_rows - 3)
        fail("the player's centre " + cell(pc, pr) + " is outside the grid's centres");
    return found;
}

std::string describe_world() {
    char line[256];
    std::string s;
    std::snprintf(line, sizeof line, "  level %d (nivel%d.bin), lives %d, score %ld\n", level_number, file_number,
                  lives, static_cast<long>(score));
    s += line;
    if (!maze) return s + "  no level loaded\n";
    std::snprintf(line, sizeof line,
                  "  dots %d of %d, bars_out %d, bar_stock %d, trap_bonus %d, bar_life %d, drop (%d, %d) %s\n",
                  dots_eaten, dots_total, bars_out, bar_stock, trap_bonus, bar_life, drop_col(), drop_row(),
                  slot_horizontal ? "horizontal" : "vertical");
    s += line;
    std::snprintf(line, sizeof line, "  player at (%d, %d) dir %d\n", player.col, player.row, player.dir);
    s += line;
    // The first letter of `kind` picks the array of earlier positions, so chasers must be passed
    // with a word starting with 'c'.
    auto monster = [&](const char* kind, int i, const Actor& a) {
        // 255 stands for a centre outside the grid, since the report must also work for a monster
        // that broke the position rule.
        uint8_t code = (a.col >= 0 && a.row >= 0 && a.col < maze_cols && a.row < maze_rows) ? maze[a.row][a.col] : 255;
        const Actor& w = kind[0] == 'c' ? before.chasers[i] : before.prey[i];
        std::snprintf(line, sizeof line,
                      "  %s %d at (%d, %d) (before: (%d, %d)) dir %d, trap_state %d, trap_count %d, bar (%d, %d), "
                      "cell code %d\n",
                      kind, i, a.col, a.row, w.col, w.row, a.dir, a.trap_state, a.trap_count, a.trap_col, a.trap_row,
                      code);
        s += line;
    };
    for (int i = 0; i < n_chasers && i < MAX_MONSTERS; i++) monster("chaser", i, chasers[i]);
    // Captured prey are listed too, unlike in standing_monsters.
    for (int i = 0; i < n_prey && i < MAX_MONSTERS; i++) monster("prey", i, prey[i]);
    for (int i = 0; i < N_BAR_TIMERS; i++) {
        if (!bar_timers[i].active) continue;
        std::snprintf(line, sizeof line, "  bar timer %d: %s bar at (%d, %d), age %d\n", i,
                      bar_timers[i].vertical ? "vertical" : "horizontal", bar_timers[i].col, bar_timers[i].row,
                      bar_timers[i].age);
        s += line;
    }
    return s;
}

// Call it after check_world and any describe_world for the frame; earlier, and the "before"
// positions would equal the current ones.
void note_positions() { before = world.cast; }

int inject_fault(const std::string& name) {
    if (name == "lives") {
        // The lowest value above the allowed range; it needs no level, hence its place before the
        // maze test.
        lives = 10;
        return 1;
    }
    if (!maze) return 0;
    if (name == "bars") {
        bars_out = static_cast<int16_t>(bar_stock + 1);
    } else if (name == "dots") {
        dots_eaten = static_cast<int16_t>(dots_total + 1);
    } else if (name == "bonus") {
        // One more than the present bonus, so it no longer matches the shares whatever is held.
        trap_bonus = static_cast<int16_t>(trap_bonus + 1);
    } else if (name == "overlap") {
        // A second monster put beside the first, both marked, as if it had
        // walked there.
        if (n_chasers < 1) return 0;
        // Prefers the second chaser, then the first prey unless it is captured; with neither, the
        // fault cannot be made.
        Actor* other = n_chasers > 1 ? &chasers[1] : (n_prey > 0 && prey[0].trap_state != TRAP_GONE ? &prey[0] : nullptr);
        if (!other) return 0;
        // One column to the right, or to the left at the last centre column: with 40 columns, 37
        // gives 36.
        int16_t c = static_cast<int16_t>(chasers[0].col + (chasers[0].col + 1 <= maze_cols - 3 ? 1 : -1));
        int16_t r = chasers[0].row;
        // The low bit is the dot, so 13 becomes 1 and 12 becomes 0. This must precede the change
        // of col and row, which are what locate the old mark.
        maze[other->row][other->col] &= 1;
        other->col = c;
        other->row = r;
        // Keeps x and y in step with the new cell: 7 units a cell, counted from centre 2, so
        // column 10 gives 56.
        other->x = static_cast<int16_t>(7 * c - 14);
        other->y = static_cast<int16_t>(7 * r - 14);
        maze[r][c] = static_cast<uint8_t>((maze[r][c] & 1) | CELL_ACTOR);
        return 1;
    } else if (name == "stray-mark" || name == "lost-mark") {
        if (name == "lost-mark") {
            if (n_chasers < 1) return 0;
            // The chaser stays where it is and only its mark goes, so check_world finds a centre
            // cell without 12 or 13.
            maze[chasers[0].row][chasers[0].col] &= 1;
            return 1;
        }
        // A mark left on an empty cell, as a monster that forgot to clear
        // the cell it left would leave it.
        for (int r = 0; r < maze_rows; r++)
            for (int c = 0; c < maze_cols; c++)
                if (maze[r][c] == CELL_EMPTY) {
                    maze[r][c] = CELL_ACTOR;
                    return 1;
                }
        return 0;
    } else {
        return 0;
    }
    return 1;
}
