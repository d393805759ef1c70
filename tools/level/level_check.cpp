#include "level_check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "actors/actors.h"
#include "files/files.h"
#include "level_format.h"
#include "platform/dos.h"
#include "platform/file_notes.h"
#include "platform/headless/data_dirs.h"
#include "play/play.h"
#include "state/world.h"

// Where the install puts the data, relative to this program (set by the
// install rules).
#ifndef ZP_DATA_FROM_BIN
#define ZP_DATA_FROM_BIN "../share/zumpek/data"
#endif

namespace fs = std::filesystem;

namespace {

enum { BOARD_COLS_MAX = 79, BOARD_ROWS_MAX = 67, DOT_LINES_MAX = 20 };

// The cell a failure's line names first, or (-1, -1) for a line about the
// level as a whole: the designer marks the failure there.
void first_cell(const std::string& what, int& col, int& row) {
    col = row = -1;
    size_t at = what.find("cell (");
    if (at == std::string::npos) return;
    int c = 0, r = 0;
    if (std::sscanf(what.c_str() + at, "cell (%d, %d)", &c, &r) == 2) {
        col = c;
        row = r;
    }
}

struct Report {
    std::vector<LevelProblem>* problems;
    int failures = 0;
    void fail(const std::string& what) {
        LevelProblem p;
        p.text = what;
        first_cell(what, p.col, p.row);
        problems->push_back(p);
        failures++;
    }
};

std::string cell_name(int col, int row) {
    return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The game's platform finds a name also when only its case differs.
bool find_file(const std::string& dir, const std::string& name, fs::path& found) {
    std::error_code ec;
    fs::path exact = fs::path(dir) / name;
    if (fs::is_regular_file(exact, ec)) {
        found = exact;
        return true;
    }
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec) && lower(e.path().filename().string()) == lower(name)) {
            found = e.path();
            return true;
        }
    }
    return false;
}

uint8_t grid_at(const LevelData& l, int col, int row) {
    if (col < 0 || row < 0 || col >= l.cols || row >= l.rows) return CELL_EMPTY;
    return l.at(col, row);
}

bool is_direction(uint8_t d) { return d == DIR_UP || d == DIR_DOWN || d == DIR_LEFT || d == DIR_RIGHT; }

// Start cell of one actor: the centre range, the wall-free block, the direction.
void check_start(Report& rep, const LevelData& l, const std::string& who, int col, int row, uint8_t dir) {
    std::string at = who + " starts at " + cell_name(col, row);
    if (col < 2 || col > l.cols - 3 || row < 2 || row > l.rows - 3) {
        rep.fail(at + ": outside the centres 2 .. " + std::to_string(l.cols - 3) + " x 2 .. " +
                 std::to_string(l.rows - 3) + " that keep its 5x5 block in the grid");
    } else {
        for (int r = row - 2; r <= row + 2; r++)
            for (int c = col - 2; c <= col + 2; c++)
                if (l.at(c, r) == CELL_WALL) rep.fail(at + ": " + cell_name(c, r) + " of its block is a wall");
    }
    if (!is_direction(dir)) rep.fail(at + ": start direction " + std::to_string(dir) + " is not Up, Down, Left or Right");
}

// A slot must lie exactly across a corridor: the band's two end cells are
// walls and the five cells between them are not. A bar standing from the
// start needs its slot four cells back.
void check_slots(Report& rep, const LevelData& l) {
    for (int row = 0; row < l.rows; row++) {
        for (int col = 0; col < l.cols; col++) {
            uint8_t code = l.at(col, row);
            if (code == CELL_VSLOT || code == CELL_HSLOT) {
                bool v = code == CELL_VSLOT;
                std::string what = std::string(v ? "vertical" : "horizontal") + " slot at " + cell_name(col, row);
                for (int k = -1; k <= 5; k++) {
                    int c = v ? col : col + k, r = v ? row + k : row;
                    bool end = k == -1 || k == 5;
                    bool wall = grid_at(l, c, r) == CELL_WALL;
                    if (end && !wall) rep.fail(what + ": its band ends in " + cell_name(c, r) + ", which is not a wall");
                    if (!end && wall) rep.fail(what + ": its band crosses the wall in " + cell_name(c, r));
                }
            } else if (code == CELL_VBAR || code == CELL_HBAR) {
                bool v = code == CELL_VBAR;
                int c = v ? col : col - 4, r = v ? row - 4 : row;
                if (grid_at(l, c, r) != (v ? CELL_VSLOT : CELL_HSLOT))
                    rep.fail(std::string(v ? "vertical" : "horizontal") + " bar at " + cell_name(col, row) +
                             ": no " + (v ? "vertical" : "horizontal") + " slot in " + cell_name(c, r));
            }
        }
    }
}

// A bar dropped into a slot writes its code into the drop cell, four cells
// along from the slot's own code: a dot lying there would be lost without
// being eaten, and the level could never be won.
void check_drop_cells(Report& rep, const LevelData& l) {
    for (int row = 0; row < l.rows; row++)
        for (int col = 0; col < l.cols; col++) {
            uint8_t code = l.at(col, row);
            if (code != CELL_VSLOT && code != CELL_HSLOT) continue;
            bool v = code == CELL_VSLOT;
            int c = v ? col : col + 4, r = v ? row + 4 : row;
            if (c >= l.cols || r >= l.rows || !(l.at(c, r) & 1)) continue;
            rep.fail(cell_name(c, r) + ": a dot in the drop cell of the " + (v ? "vertical" : "horizontal") +
                     " slot at " + cell_name(col, row) + ": a bar dropped there covers it for good");
        }
}

// Each monster marks its centre cell; two that start on the same cell share
// one mark, and the first to leave wipes the other's (and a dot under it).
void check_shared_starts(Report& rep, const LevelData& l) {
    struct Start { std::string who; int col, row; };
    std::vector<Start> seen;
    for (int kind = 0; kind < 2; kind++) {
        const std::vector<LevelMonster>& list = kind == 0 ? l.chasers : l.prey;
        for (size_t i = 0; i < list.size(); i++) {
            std::string who = std::string(kind == 0 ? "chaser " : "prey ") + std::to_string(i) + " (" +
                              list[i].sprite + ")";
            for (const Start& s : seen)
                if (s.col == list[i].col && s.row == list[i].row)
                    rep.fail(who + " and " + s.who + " both start at " + cell_name(s.col, s.row) +
                             ": monsters must start on cells of their own");
            seen.push_back(Start{who, list[i].col, list[i].row});
        }
    }
}

// A block that leaves the grid at one edge comes back whole at the other:
// the block it wraps to must be as free of walls as the one it leaves, or
// the monster lands inside a wall.
void check_edges(Report& rep, const LevelData& l) {
    if (l.cols < 5 || l.rows < 5) return;
    // The first wall cell in the 5x5 block centred on (col, row), or false.
    auto wall_in_block = [&l](int col, int row, int& wc, int& wr) {
        for (int r = row - 2; r <= row + 2; r++)
            for (int c = col - 2; c <= col + 2; c++)
                if (l.at(c, r) == CELL_WALL) {
                    wc = c;
                    wr = r;
                    return true;
                }
        return false;
    };
    struct Pair { int col_a, row_a, col_b, row_b, edge_a_col, edge_a_row, edge_b_col, edge_b_row; };
    std::vector<Pair> pairs;
    for (int row = 2; row <= l.rows - 3; row++)
        pairs.push_back(Pair{2, row, l.cols - 3, row, 0, row, l.cols - 1, row});
    for (int col = 2; col <= l.cols - 3; col++)
        pairs.push_back(Pair{col, 2, col, l.rows - 3, col, 0, col, l.rows - 1});
    for (const Pair& p : pairs) {
        int wc = 0, wr = 0, xc = 0, xr = 0;
        bool wall_a = wall_in_block(p.col_a, p.row_a, wc, wr);
        bool wall_b = wall_in_block(p.col_b, p.row_b, xc, xr);
        if (wall_a == wall_b) continue;
        int open_col = wall_a ? p.edge_b_col : p.edge_a_col, open_row = wall_a ? p.edge_b_row : p.edge_a_row;
        int from_col = wall_a ? p.col_b : p.col_a, from_row = wall_a ? p.row_b : p.row_a;
        int to_col = wall_a ? p.col_a : p.col_b, to_row = wall_a ? p.row_a : p.row_b;
        rep.fail("edge opening at " + cell_name(open_col, open_row) + " is not mirrored on the other side: a block at " +
                 cell_name(from_col, from_row) + " wraps to " + cell_name(to_col, to_row) + ", where " +
                 cell_name(wall_a ? wc : xc, wall_a ? wr : xr) + " is a wall");
    }
}

// Every free-standing bar needs one of the bar timers. The player can have
// as many bars standing as the stock and the captured prey give, in as many
// slots as there are.
void check_bar_timers(Report& rep, const LevelData& l) {
    int slots = 0;
    for (uint8_t code : l.grid) slots += code == CELL_VSLOT || code == CELL_HSLOT;
    int bars = l.bar_stock + static_cast<int>(l.prey.size());
    int standing = slots < bars ? slots : bars;
    if (standing > N_BAR_TIMERS)
        rep.fail(std::to_string(slots) + " slots and " + std::to_string(l.bar_stock) + " bars in stock plus " +
                 std::to_string(l.prey.size()) + " from captures let " + std::to_string(standing) +
                 " bars stand at once, more than the " + std::to_string(N_BAR_TIMERS) + " bar timers");
}

// ---- Running the game's own loader ----

struct LoaderExit { int status; };
void loader_exit_hook(int status) { throw LoaderExit{status}; }
std::string* loader_sink = nullptr;
void loader_output(const char* bytes, size_t n) {
    if (loader_sink) loader_sink->append(bytes, n);
}

// Loads the level with load_level from a scratch directory that holds it as
// "nivelN.bin" beside its wall tile. Returns the exit status the loader
// ended with (0 when it returned) and what it printed.
int run_loader(const std::string& bytes, int number, const fs::path& tile, std::string& printed) {
    char tmpl[] = "/tmp/zumpek-level-XXXXXX";
    if (!mkdtemp(tmpl)) {
        printed = "cannot make a scratch directory";
        return -1;
    }
    fs::path scratch = tmpl;
    {
        std::ofstream f(scratch / ("nivel" + std::to_string(number) + ".bin"), std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::error_code ec;
    if (!tile.empty()) fs::copy_file(tile, scratch / tile.filename(), ec);
    fs::path old_cwd = fs::current_path();
    fs::current_path(scratch);

    // The loader's own error line is kept for the report, not shown twice.
    std::fflush(stdout);
    int saved = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 1);
    loader_sink = &printed;
    pc_note_quiet(1);   // the refusal is in the report already
    pc_capture_output(loader_output);
    pc_set_exit_hook(loader_exit_hook);
    int status = 0;
    try {
        load_level(static_cast<int16_t>(number));
    } catch (const LoaderExit& e) {
        status = e.status;
    }
    pc_set_exit_hook(nullptr);
    pc_note_quiet(0);
    pc_capture_output(nullptr);
    loader_sink = nullptr;
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (null_fd >= 0) close(null_fd);

    fs::current_path(old_cwd);
    fs::remove_all(scratch, ec);
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
    return status;
}

// ---- Searches on the loaded grid ----

const int16_t dir_codes[4] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
const int16_t dcols[4] = {0, 0, -1, 1};
const int16_t drows[4] = {-1, 1, 0, 0};

// Where one step from centre (col, row) leads, wrap-around included.
void step_from(int col, int row, int d, int& ncol, int& nrow) {
    ncol = col;
    nrow = row;
    switch (d) {
    case 0: nrow = row == 2 ? maze_rows - 3 : row - 1; break;
    case 1: nrow = row + 3 == maze_rows ? 2 : row + 1; break;
    case 2: ncol = col == 2 ? maze_cols - 3 : col - 1; break;
    default: ncol = col + 3 == maze_cols ? 2 : col + 1; break;
    }
}

// Every dot must lie under the eating pattern of some centre the player can
// step to from its start. The search moves the player only as the game's
// own movement test allows; the eating is done afterwards, once for each
// centre reached, by the game's own eating routine.
void check_dots(Report& rep) {
    const int cols = maze_cols, rows = maze_rows;
    std::vector<char> seen(static_cast<size_t>(cols) * rows, 0);
    std::vector<int> from(static_cast<size_t>(cols) * rows, -1);   // predecessor * 4 + direction
    auto idx = [cols](int c, int r) { return static_cast<size_t>(r) * cols + c; };
    std::vector<std::pair<int, int>> queue;
    queue.emplace_back(player.start_col, player.start_row);
    seen[idx(player.start_col, player.start_row)] = 1;
    for (size_t q = 0; q < queue.size(); q++) {
        auto [c, r] = queue[q];
        for (int d = 0; d < 4; d++) {
            player.col = static_cast<int16_t>(c);
            player.row = static_cast<int16_t>(r);
            if (!player_can_move(dir_codes[d])) continue;
            int nc, nr;
            step_from(c, r, d, nc, nr);
            if (from[idx(nc, nr)] < 0) from[idx(nc, nr)] = static_cast<int>(idx(c, r)) * 4 + d;
            if (!seen[idx(nc, nr)]) {
                seen[idx(nc, nr)] = 1;
                queue.emplace_back(nc, nr);
            }
        }
    }
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            int f = from[idx(c, r)];
            if (f < 0) continue;
            int pred = f / 4, d = f % 4;
            player.col = static_cast<int16_t>(pred % cols);
            player.row = static_cast<int16_t>(pred / cols);
            eat_dots_around(dcols[d], drows[d]);
        }
    }
    int uneaten = 0;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            if (maze_start[r][c] != CELL_DOT || !(maze[r][c] & 1)) continue;
            if (++uneaten <= DOT_LINES_MAX)
                rep.fail(cell_name(c, r) + ": this dot cannot be eaten: no centre the player can reach from " +
                         cell_name(player.start_col, player.start_row) + " covers it");
        }
    }
    if (uneaten > DOT_LINES_MAX)
        rep.fail("... and " + std::to_string(uneaten - DOT_LINES_MAX) + " more dots that cannot be eaten");
}

// The chaser leaves the pen from a centre whose line beyond the block has
// the door's code at its corner.
bool at_door(int c, int r) {
    return maze_at(c - 2, r + 3) == CELL_HDOOR || maze_at(c - 2, r - 3) == CELL_HDOOR ||
           maze_at(c - 3, r - 2) == CELL_VDOOR || maze_at(c + 3, r - 2) == CELL_VDOOR;
}

// Every cell a chaser's block can cover while it is still in its pen. The
// pen is closed to the player, and a chaser stepping out through the door
// clears the centre it leaves: a dot inside can never be eaten.
// One step of a search over a chaser's reachable centres: queues the
// centres the block at (c, r) can move to that were not seen before.
void add_open_neighbours(int c, int r, std::vector<char>& seen, std::vector<std::pair<int, int>>& queue) {
    const auto idx = [](int cc, int rr) { return static_cast<size_t>(rr) * maze_cols + cc; };
    count_exits(static_cast<int16_t>(c), static_cast<int16_t>(r));
    for (int d = 0; d < 4; d++) {
        if (!exit_open[d]) continue;
        int nc, nr;
        step_from(c, r, d, nc, nr);
        if (!seen[idx(nc, nr)]) {
            seen[idx(nc, nr)] = 1;
            queue.emplace_back(nc, nr);
        }
    }
}

void check_pen_dots(Report& rep) {
    const int cols = maze_cols;
    auto idx = [cols](int c, int r) { return static_cast<size_t>(r) * cols + c; };
    std::vector<int> pen_of(static_cast<size_t>(maze_cols) * maze_rows, -1);
    for (int i = 0; i < n_chasers; i++) {
        std::vector<char> seen(static_cast<size_t>(maze_cols) * maze_rows, 0);
        std::vector<std::pair<int, int>> queue;
        queue.emplace_back(chasers[i].start_col, chasers[i].start_row);
        seen[idx(chasers[i].start_col, chasers[i].start_row)] = 1;
        for (size_t q = 0; q < queue.size(); q++) {
            auto [c, r] = queue[q];
            for (int rr = r - 2; rr <= r + 2; rr++)
                for (int cc = c - 2; cc <= c + 2; cc++)
                    if (pen_of[idx(cc, rr)] < 0) pen_of[idx(cc, rr)] = i;
            add_open_neighbours(c, r, seen, queue);
        }
    }
    int found = 0;
    for (int r = 0; r < maze_rows; r++)
        for (int c = 0; c < maze_cols; c++) {
            int i = pen_of[idx(c, r)];
            if (i < 0 || !(maze_start[r][c] & 1)) continue;
            if (++found <= DOT_LINES_MAX)
                rep.fail(cell_name(c, r) + ": a dot inside the pen of chaser " + std::to_string(i) + " (" +
                         chasers[i].sprite_file + "), where the player never comes");
        }
    if (found > DOT_LINES_MAX)
        rep.fail("... and " + std::to_string(found - DOT_LINES_MAX) + " more dots inside a pen");
}

void check_pen(Report& rep) {
    bool any_door = false;
    for (int r = 0; r < maze_rows; r++)
        for (int c = 0; c < maze_cols; c++)
            if (maze[r][c] == CELL_HDOOR || maze[r][c] == CELL_VDOOR) any_door = true;
    if (!any_door) {
        rep.fail("the door flag is set but the map has no door cell");
        return;
    }
    check_pen_dots(rep);
    const int cols = maze_cols;
    auto idx = [cols](int c, int r) { return static_cast<size_t>(r) * cols + c; };
    for (int i = 0; i < n_chasers; i++) {
        std::vector<char> seen(static_cast<size_t>(maze_cols) * maze_rows, 0);
        std::vector<std::pair<int, int>> queue;
        queue.emplace_back(chasers[i].start_col, chasers[i].start_row);
        seen[idx(chasers[i].start_col, chasers[i].start_row)] = 1;
        bool out = false;
        for (size_t q = 0; q < queue.size() && !out; q++) {
            auto [c, r] = queue[q];
            if (at_door(c, r)) {
                out = true;
                break;
            }
            add_open_neighbours(c, r, seen, queue);
        }
        if (!out)
            rep.fail("chaser " + std::to_string(i) + " (" + chasers[i].sprite_file + ") starts at " +
                     cell_name(chasers[i].start_col, chasers[i].start_row) +
                     " in the pen and can never stand in line with its door");
    }
}

}  // namespace

static int check_level_in(const std::string& bytes, const std::string& name, const std::vector<std::string>& dirs,
                   std::vector<LevelProblem>& problems) {
    Report rep{&problems};
    LevelData l;
    std::string error;
    if (!read_level_bin(bytes, l, error)) {
        rep.fail(error);
        return rep.failures;
    }
    if (dirs.empty()) {
        rep.fail("no data directory to look for the files it names");
        return rep.failures;
    }
    std::string data_dir = dirs[0];
    for (size_t i = 1; i < dirs.size(); i++) data_dir += (i + 1 == dirs.size() ? " or " : ", ") + dirs[i];
    auto find_in_dirs = [&dirs](const std::string& name, fs::path& found) {
        for (const std::string& d : dirs)
            if (find_file(d, name, found)) return true;
        return false;
    };

    // The name gives the file number; the tag must be that number's.
    std::string base = lower(name);
    int number = 0;
    if (base.size() == 10 && base.compare(0, 5, "nivel") == 0 && base[5] >= '1' && base[5] <= '5' &&
        base.compare(6, 4, ".bin") == 0)
        number = base[5] - '0';
    int tag_number = 0;
    for (int n = 1; n <= 5; n++)
        if (l.tag == static_cast<int16_t>(n * LEVEL_TAG_FACTOR)) tag_number = n;
    if (number == 0) {
        rep.fail("the game loads levels only by the names nivel1.bin .. nivel5.bin");
        number = tag_number ? tag_number : 1;
    } else if (l.tag != static_cast<int16_t>(number * LEVEL_TAG_FACTOR)) {
        rep.fail("level tag " + std::to_string(l.tag) + " is not that of file number " + std::to_string(number) +
                 " (" + std::to_string(number * LEVEL_TAG_FACTOR) + ")" +
                 (tag_number ? ", it is that of nivel" + std::to_string(tag_number) + ".bin" : ""));
    }

    if (l.cols > BOARD_COLS_MAX)
        rep.fail(std::to_string(l.cols) + " columns do not fit the play area (at most 79)");
    if (l.rows > BOARD_ROWS_MAX)
        rep.fail(std::to_string(l.rows) + " rows reach the stock strip at the bottom (at most 67)");
    if (l.outline < 0 || l.outline > 15)
        rep.fail("wall outline colour " + std::to_string(l.outline) + " is not a colour 0 .. 15");

    if (l.chase_odds == 0) rep.fail("chase odds 0: every chaser's choice divides by them");
    if (l.flee_odds == 0) rep.fail("flee odds 0: every prey's choice divides by them");

    check_start(rep, l, "the player", l.player_col, l.player_row, l.player_dir);
    for (size_t i = 0; i < l.chasers.size(); i++)
        check_start(rep, l, "chaser " + std::to_string(i) + " (" + l.chasers[i].sprite + ")", l.chasers[i].col,
                    l.chasers[i].row, l.chasers[i].dir);
    for (size_t i = 0; i < l.prey.size(); i++)
        check_start(rep, l, "prey " + std::to_string(i) + " (" + l.prey[i].sprite + ")", l.prey[i].col,
                    l.prey[i].row, l.prey[i].dir);
    check_slots(rep, l);
    check_drop_cells(rep, l);
    check_shared_starts(rep, l);
    check_edges(rep, l);
    check_bar_timers(rep, l);

    fs::path tile_path, found;
    if (!find_in_dirs(l.tile, tile_path))
        rep.fail("wall tile file " + l.tile + " is not in " + data_dir);
    for (const auto* list : {&l.chasers, &l.prey})
        for (const auto& m : *list)
            if (!find_in_dirs(m.sprite, found))
                rep.fail("sprite-set file " + m.sprite + " is not in " + data_dir);

    std::string printed;
    int status = run_loader(bytes, number, tile_path, printed);
    if (status != 0 && status != 255) {
        rep.fail("the game refuses the level: " + printed);
        world_free_level();
        return rep.failures;
    }
    // The wall tile is loaded last: when only it fails, the level itself is
    // in place and the searches can still run.
    if (status == 255) rep.fail("the game cannot load the wall tile: " + printed);

    if (has_door != 0) check_pen(rep);
    check_dots(rep);
    // What the loader allocated goes back: the designer proves a level at
    // every change.
    world_free_level();
    return rep.failures;
}

int check_level(const std::string& path, const std::string& data_dir_arg) {
    std::string bytes;
    {
        std::ifstream f(path, std::ios::binary);
        if (!f) {
            std::printf("%s: cannot be read\n", path.c_str());
            return 1;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        bytes = ss.str();
    }
    // Where the files it names are looked for: the directory given, or else
    // the level's own, then the player's directory and the installed data
    // under it, as the game reads them.
    std::vector<std::string> dirs;
    if (!data_dir_arg.empty()) {
        dirs.push_back(data_dir_arg);
    } else {
        std::string own = fs::path(path).parent_path().string();
        dirs.push_back(own.empty() ? "." : own);
        std::error_code ec;
        for (const std::string& d : {hl_player_dir(), hl_installed_data_dir(ZP_DATA_FROM_BIN)})
            if (!d.empty() && fs::is_directory(d, ec) && !fs::equivalent(d, dirs[0], ec)) dirs.push_back(d);
    }
    std::vector<LevelProblem> problems;
    check_level_in(bytes, fs::path(path).filename().string(), dirs, problems);
    for (const LevelProblem& p : problems) std::printf("%s: %s\n", path.c_str(), p.text.c_str());
    if (!problems.empty()) return 1;
    LevelData l;
    std::string error;
    read_level_bin(bytes, l, error);
    int dots = 0;
    for (uint8_t c : l.grid) dots += c == CELL_DOT;
    std::printf("%s: ok: %dx%d cells, %d dots all reachable, %d chasers, %d prey\n", path.c_str(), l.cols, l.rows,
                dots, static_cast<int>(l.chasers.size()), static_cast<int>(l.prey.size()));
    return 0;
}

int check_level_bytes(const std::string& bytes, const std::string& name, const std::string& data_dir,
                      std::vector<LevelProblem>& problems) {
    return check_level_in(bytes, name, {data_dir}, problems);
}
