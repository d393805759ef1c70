/*
 * Converts one game level between three forms: the binary file, the LevelData held in memory and a
 * line-based text source. The binary functions pass through a LevelRecord and the codec's
 * level_decode and level_encode, while the text functions do their own parsing and printing. One
 * table of standard cell characters serves both text directions, and codes outside it travel
 * through "code" lines placed ahead of the map. Both readers build a local LevelData and assign it
 * to the caller's only on success, so a failed read leaves the old level as it was and puts the
 * reason in the error string.
 */
#include "level_format.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "files/codec.h"
#include "files/files.h"
#include "state/world.h"

namespace {

// ---------------------------------------------------------------- binary

// The reason a decode gave, in words, with the field's owner and byte.
std::string fault_text(const CodecFault& f) {
    // The item number tells who owns the field: negative means no owner, then come MAX_MONSTERS
    // chasers, MAX_MONSTERS prey, and the player after them. If MAX_MONSTERS is 10, item 12 reads
    // as "prey 2".
    std::string field = f.field;
    if (f.item >= 0) {
        // Tested before the monster ranges because here the item is a row number, and row 3 would
        // otherwise be reported as chaser 3.
        if (std::string(f.field) == "grid row") field += " " + std::to_string(f.item);
        else if (f.item < MAX_MONSTERS) field = "chaser " + std::to_string(f.item) + " " + field;
        else if (f.item < 2 * MAX_MONSTERS) field = "prey " + std::to_string(f.item - MAX_MONSTERS) + " " + field;
        else field = "player " + field;
    }
    std::string why;
    switch (f.kind) {
    case FAULT_ENDS: why = "file ends inside the " + field; break;
    case FAULT_TOO_LONG: why = "the " + field + " is longer than " + std::to_string(f.limit) + " characters"; break;
    case FAULT_RANGE:
        why = field + " " + std::to_string(f.value) + " is not " + std::to_string(f.low) + " .. " + std::to_string(f.limit);
        break;
    default: why = field + " " + std::to_string(f.value) + " is not " + std::to_string(f.limit); break;
    }
    return why + " (byte " + std::to_string(f.at) + ")";
}

// The result borrows the characters of m.sprite, so m must outlive it and keep its name unchanged
// meanwhile.
LevelStart start_of(const LevelMonster& m) { return LevelStart{m.sprite.c_str(), m.col, m.row, m.dir}; }

// Copies the name into a string of its own. A null name becomes an empty one, since a std::string
// cannot be built from a null pointer.
LevelMonster monster_of(const LevelStart& s) { return LevelMonster{s.sprite ? s.sprite : "", s.col, s.row, s.dir}; }

// ---------------------------------------------------------------- source

// The cell characters every level source knows.
struct CellChar { char ch; uint8_t code; };
// The blank is a real cell, so blanks at the end of a map row count towards its width. '#' is a
// wall inside the map but starts a comment outside it.
const CellChar standard_chars[] = {
    {' ', CELL_EMPTY}, {'.', CELL_DOT}, {'|', CELL_VSLOT}, {'-', CELL_HSLOT},
    {'v', CELL_VBAR}, {'h', CELL_HBAR}, {'#', CELL_WALL}, {'=', CELL_HDOOR},
    {'"', CELL_VDOOR},
};

// Codes are unsigned bytes, so a negative result can only mean that there was no match.
bool is_standard_char(char c) { return level_cell_code(c) >= 0; }

int standard_char_of(uint8_t code) { return level_cell_char(code); }

// Runs of blanks and tabs count as one separator, and a blank text gives an empty list, which the
// parser uses to skip a line.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

// The whole string must be a decimal number: "12x" stops at the x and fails. A number too big for
// long comes back from strtol as the nearest limit, which the range check refuses as long as lo
// and hi lie inside the limits. v is overwritten even on failure.
bool parse_int(const std::string& s, long lo, long hi, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == 0 && v >= lo && v <= hi;
}

// Takes the four names in either case, or a raw number 0 .. 255, which is how direction_name
// prints a value that has no name. dir is left alone on failure.
bool parse_direction(const std::string& s, uint8_t& dir) {
    std::string l;
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char c : s) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (l == "up") { dir = DIR_UP; return true; }
    if (l == "down") { dir = DIR_DOWN; return true; }
    if (l == "left") { dir = DIR_LEFT; return true; }
    if (l == "right") { dir = DIR_RIGHT; return true; }
    long v;
    if (!parse_int(s, 0, 255, v)) return false;
    dir = static_cast<uint8_t>(v);
    return true;
}

// Carries the caller's error string and the line that messages refer to. The parser keeps line_no
// current, and later moves it back to point at a faulty map row.
struct SourceParser {
    std::string* error;
    int line_no = 0;

    // Returns false in every case, so a caller can report and leave in one statement.
    bool fail(const std::string& what) {
        *error = "line " + std::to_string(line_no) + ": " + what;
        return false;
    }
};

}  // namespace

// Keep the result in an int until it has been tested; narrowed to a byte, -1 would turn into code
// 255.
int level_cell_code(char ch) {
    for (const auto& s : standard_chars)
        if (s.ch == ch) return s.code;
    return -1;
}

int level_cell_char(uint8_t code) {
    for (const auto& s : standard_chars)
        if (s.code == code) return s.ch;
    return -1;
}

// The width comes from the first row alone, while the grid receives every character of every row,
// so the rows must be equally long for the grid to match cols x rows. The other fields keep their
// LevelData defaults.
LevelData level_from_map(const std::vector<std::string>& map, const std::string& extra_chars,
                         const std::vector<uint8_t>& extra_codes) {
    LevelData l;
    l.rows = static_cast<int16_t>(map.size());
    l.cols = map.empty() ? 0 : static_cast<int16_t>(map[0].size());
    for (const std::string& row : map)
        for (char ch : row) {
            int code = level_cell_code(ch);
            // An extra character takes the code at its own position and overrides a standard one.
            // With extra_chars "ab" and the single code 20, 'a' becomes 20, while 'b' has no
            // partner and ends as CELL_EMPTY.
            size_t extra = extra_chars.find(ch);
            if (extra != std::string::npos && extra < extra_codes.size()) code = extra_codes[extra];
            l.grid.push_back(static_cast<uint8_t>(code < 0 ? CELL_EMPTY : code));
        }
    return l;
}

std::string direction_name(uint8_t dir) {
    switch (dir) {
    case DIR_UP: return "Up";
    case DIR_DOWN: return "Down";
    case DIR_LEFT: return "Left";
    case DIR_RIGHT: return "Right";
    default: return std::to_string(dir);
    }
}

// The record refers to its names and grid by pointer, so they are copied into LevelData's own
// storage before returning.
bool read_level_bin(const std::string& bytes, LevelData& out, std::string& error) {
    LevelRecord r;
    CodecFault fault{};
    if (!level_decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &r, &fault)) {
        error = fault_text(fault);
        return false;
    }
    LevelData l;
    l.tag = r.tag;
    l.tile = r.tile;
    l.cols = r.cols;
    l.rows = r.rows;
    for (int16_t i = 0; i < r.n_chasers; i++) l.chasers.push_back(monster_of(r.chasers[i]));
    for (int16_t i = 0; i < r.n_prey; i++) l.prey.push_back(monster_of(r.prey[i]));
    l.player_col = r.player.col;
    l.player_row = r.player.row;
    l.player_dir = r.player.dir;
    l.start_slot = r.start_slot;
    l.bar_stock = r.bar_stock;
    l.chase_odds = r.chase_odds;
    l.flee_odds = r.flee_odds;
    l.bar_life = r.bar_life;
    l.door = r.door;
    l.outline = r.outline;
    // The grid is one byte per cell, row after row: 40 columns by 25 rows copy 1000 bytes.
    l.grid.assign(r.grid, r.grid + static_cast<size_t>(r.cols) * static_cast<size_t>(r.rows));
    l.trailing = r.trailing;
    out = l;
    return true;
}

// Encodes everything but the grid through the codec, then appends the grid bytes. The record
// borrows its name pointers from l, which must stay unchanged until the encoding is done.
std::string write_level_bin(const LevelData& l) {
    LevelRecord r{};
    r.tag = l.tag;
    r.tile = l.tile.c_str();
    r.cols = l.cols;
    r.rows = l.rows;
    r.n_chasers = static_cast<int16_t>(l.chasers.size());
    r.n_prey = static_cast<int16_t>(l.prey.size());
    for (size_t i = 0; i < l.chasers.size() && i < MAX_MONSTERS; i++) r.chasers[i] = start_of(l.chasers[i]);
    for (size_t i = 0; i < l.prey.size() && i < MAX_MONSTERS; i++) r.prey[i] = start_of(l.prey[i]);
    r.player = LevelStart{nullptr, l.player_col, l.player_row, l.player_dir};
    r.start_slot = l.start_slot;
    r.bar_stock = l.bar_stock;
    r.chase_odds = l.chase_odds;
    r.flee_odds = l.flee_odds;
    r.bar_life = l.bar_life;
    r.door = l.door;
    r.outline = l.outline;
    r.grid = nullptr;   // the grid as the data holds it, whatever its length
    // An upper limit, cut to the real length after encoding. With MAX_MONSTERS at 10, an 8-letter
    // tile name and no monsters give 64 + 8 + 120 = 192 bytes; a chaser with a 7-letter name adds
    // 13.
    size_t room = 64 + l.tile.size() + 2 * MAX_MONSTERS * 6;   // the words, the NULs, every monster's place
    for (const auto* list : {&l.chasers, &l.prey})
        for (const LevelMonster& m : *list) room += m.sprite.size() + 6;
    std::string out(room, '\0');
    uint32_t n = level_encode(&r, reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()));
    if (n == 0) std::abort();   // the room above is too small
    out.resize(n);
    out.append(l.grid.begin(), l.grid.end());
    return out;
}

// Reads line by line through three states: header lines in free order, raw map rows, then nothing
// but blanks and comments. Checks that need the whole text, such as missing keywords and row
// widths, wait until the loop is over.
bool parse_level_source(const std::string& text, LevelData& out, std::string& error) {
    SourceParser p{&error};
    LevelData l;
    // Starts with the standard characters and grows with each "code" line, so the map cells need
    // just one lookup.
    std::map<char, uint8_t> legend;
    for (const auto& s : standard_chars) legend[s.ch] = s.code;
    std::map<std::string, int> seen;   // header keyword -> line it was given on
    std::vector<std::string> map_rows;
    int map_line = 0;                  // line of the first map row
    enum { HEADER, MAP, AFTER } state = HEADER;

    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        p.line_no++;
        // Must come before the map branch: a leftover carriage return would hide "end" and add a
        // cell to each row.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Map rows skip the comment and blank handling below, because '#' and the space are cells
        // there. Only a line that is exactly "end" closes the map, and an empty line counts as a
        // row.
        if (state == MAP) {
            if (raw == "end") { state = AFTER; continue; }
            if (map_rows.empty()) map_line = p.line_no;
            map_rows.push_back(raw);
            continue;
        }
        // Legend lines carry their character at a fixed place, before any
        // comment, so that it may be any printable character.
        std::string body = raw;
        size_t first = body.find_first_not_of(" \t");
        char legend_char = 0;
        if (state == HEADER && first != std::string::npos && body.compare(first, 5, "code ") == 0) {
            if (body.size() < first + 6) return p.fail("code line without a character");
            legend_char = body[first + 5];
            // Takes the character out before comments are cut and words split. "code % 12 # x"
            // becomes "code  12 # x" and ends as the two words "code" and "12"; '%' survives in
            // legend_char.
            body = "code " + body.substr(first + 6);
        }
        size_t hash = body.find('#');
        if (hash != std::string::npos) body.erase(hash);
        std::vector<std::string> t = split(body);
        if (t.empty()) continue;
        if (state == AFTER) return p.fail("text after the end of the map");

        const std::string& key = t[0];
        long v = 0;
        // Refuses a repeated keyword even when the value is the same. It runs after the value has
        // been stored, which does no harm as l is still local.
        auto once = [&](const std::string& k) {
            if (seen.count(k)) return p.fail(k + " given twice (first on line " + std::to_string(seen[k]) + ")");
            seen[k] = p.line_no;
            return true;
        };
        // lo and hi must fit in an int16_t, because the value is narrowed once the range check has
        // passed.
        auto word_arg = [&](int16_t& dest, long lo, long hi) {
            if (t.size() != 2 || !parse_int(t[1], lo, hi, v))
                return p.fail(key + " needs one number " + std::to_string(lo) + " .. " + std::to_string(hi));
            dest = static_cast<int16_t>(v);
            return once(key);
        };

        if (key == "level") {
            // Both keywords set l.tag, so only one of them may appear.
            if (seen.count("tag")) return p.fail("level and tag both given");
            int16_t n = 0;
            if (!word_arg(n, 1, 5)) return false;
            l.tag = static_cast<int16_t>(n * LEVEL_TAG_FACTOR);
        } else if (key == "tag") {
            // The raw first word, for files that are not one of the five levels.
            if (seen.count("level")) return p.fail("level and tag both given");
            if (!word_arg(l.tag, -32768, 32767)) return false;
        } else if (key == "tile") {
            if (t.size() != 2) return p.fail("tile needs one file name");
            if (t[1].size() > TILE_NAME_MAX) return p.fail("tile name longer than 13 characters");
            l.tile = t[1];
            if (!once(key)) return false;
        } else if (key == "outline") {
            if (!word_arg(l.outline, -32768, 32767)) return false;
        } else if (key == "start_slot") {
            if (t.size() != 2) return p.fail("start_slot needs horizontal or vertical");
            // Other numbers are accepted as they are, so that the raw form printed by
            // write_level_source can be read back.
            if (t[1] == "horizontal") l.start_slot = 1;
            else if (t[1] == "vertical") l.start_slot = 0;
            else if (parse_int(t[1], -32768, 32767, v)) l.start_slot = static_cast<int16_t>(v);
            else return p.fail("start_slot needs horizontal or vertical");
            if (!once(key)) return false;
        } else if (key == "bar_stock") {
            if (!word_arg(l.bar_stock, -32768, 32767)) return false;
        } else if (key == "chase_odds") {
            if (!word_arg(l.chase_odds, -32768, 32767)) return false;
        } else if (key == "flee_odds") {
            if (!word_arg(l.flee_odds, -32768, 32767)) return false;
        } else if (key == "bar_life") {
            if (!word_arg(l.bar_life, -32768, 32767)) return false;
        } else if (key == "door") {
            if (!word_arg(l.door, -32768, 32767)) return false;
        } else if (key == "player") {
            long c, r;
            if (t.size() != 4 || !parse_int(t[1], -32768, 32767, c) || !parse_int(t[2], -32768, 32767, r) ||
                !parse_direction(t[3], l.player_dir))
                return p.fail("player needs: column row direction");
            l.player_col = static_cast<int16_t>(c);
            l.player_row = static_cast<int16_t>(r);
            if (!once(key)) return false;
        } else if (key == "chaser" || key == "prey") {
            auto& list = key == "chaser" ? l.chasers : l.prey;
            LevelMonster m;
            long c, r;
            if (t.size() != 5 || !parse_int(t[2], -32768, 32767, c) || !parse_int(t[3], -32768, 32767, r) ||
                !parse_direction(t[4], m.dir))
                return p.fail(key + " needs: sprite-file column row direction");
            if (t[1].size() > SPRITE_NAME_MAX) return p.fail("sprite-set name longer than 12 characters");
            // These lines may repeat, so a count takes the place of once(); the order of the lines
            // is the order in the list.
            if (list.size() == MAX_MONSTERS) return p.fail("more than 10 " + key + " lines");
            m.sprite = t[1];
            m.col = static_cast<int16_t>(c);
            m.row = static_cast<int16_t>(r);
            list.push_back(m);
        } else if (key == "code") {
            // legend_char is still 0 here when "code" was followed by a tab or by nothing.
            if (legend_char == 0 || std::isspace(static_cast<unsigned char>(legend_char)) ||
                !std::isprint(static_cast<unsigned char>(legend_char)))
                return p.fail("code needs a printable character");
            // The legend already holds the standard characters, so without this earlier test they
            // would be reported as defined twice. Two characters may share one code, though.
            if (is_standard_char(legend_char))
                return p.fail(std::string("character '") + legend_char + "' already stands for a cell");
            if (legend.count(legend_char)) return p.fail(std::string("character '") + legend_char + "' defined twice");
            if (t.size() != 2 || !parse_int(t[1], 0, 255, v)) return p.fail("code needs: character number 0 .. 255");
            legend[legend_char] = static_cast<uint8_t>(v);
        } else if (key == "map") {
            if (t.size() != 1) return p.fail("map takes nothing after it");
            state = MAP;
        } else {
            return p.fail("unknown line '" + key + "'");
        }
    }
    if (state == HEADER) return p.fail("no map");
    if (state == MAP) return p.fail("map without end");

    // "level" or "tag" is checked apart because either will do. Chasers, prey and code lines are
    // optional. These messages carry the number of the last line read.
    static const char* const required[] = {"tile", "outline", "start_slot", "bar_stock", "chase_odds",
                                           "flee_odds", "bar_life", "door", "player"};
    if (!seen.count("level") && !seen.count("tag")) return p.fail("no level line");
    for (const char* k : required)
        if (!seen.count(k)) return p.fail(std::string("no ") + k + " line");

    if (map_rows.empty()) return p.fail("the map has no rows");
    if (map_rows.size() > GRID_MAX) return p.fail("the map has more than 100 rows");
    size_t width = map_rows[0].size();
    if (width == 0) return p.fail("map row 0 is empty");
    if (width > GRID_MAX) return p.fail("map row 0 has more than 100 cells");
    for (size_t r = 0; r < map_rows.size(); r++) {
        p.line_no = map_line + static_cast<int>(r);
        const std::string& row = map_rows[r];
        if (row.size() != width)
            return p.fail("map row " + std::to_string(r) + " has " + std::to_string(row.size()) +
                          " cells, row 0 has " + std::to_string(width));
        for (size_t c = 0; c < width; c++) {
            auto it = legend.find(row[c]);
            if (it == legend.end())
                return p.fail("map row " + std::to_string(r) + " column " + std::to_string(c) +
                              ": unknown cell character '" + row[c] + "'");
            l.grid.push_back(it->second);
        }
    }
    l.cols = static_cast<int16_t>(width);
    l.rows = static_cast<int16_t>(map_rows.size());
    out = l;
    return true;
}

// Prints the header, then a "code" line for each cell code without a standard character, then the
// map. It fails only when the characters run out, and out is then left untouched.
bool write_level_source(const LevelData& l, std::string& out, std::string& error) {
    std::ostringstream s;
    bool numbered = false;
    for (int n = 1; n <= 5; n++) {
        // The same cast as in the parser, so that both sides agree even if the product does not
        // fit in an int16_t.
        if (l.tag == static_cast<int16_t>(n * LEVEL_TAG_FACTOR)) {
            s << "level " << n << "\n";
            numbered = true;
        }
    }
    if (!numbered) s << "tag " << l.tag << "\n";
    s << "tile " << l.tile << "\n";
    s << "outline " << l.outline << "\n";
    if (l.start_slot == 1) s << "start_slot horizontal\n";
    else if (l.start_slot == 0) s << "start_slot vertical\n";
    else s << "start_slot " << l.start_slot << "\n";
    s << "bar_stock " << l.bar_stock << "\n";
    s << "chase_odds " << l.chase_odds << "\n";
    s << "flee_odds " << l.flee_odds << "\n";
    s << "bar_life " << l.bar_life << "\n";
    s << "door " << l.door << "\n";
    s << "player " << l.player_col << " " << l.player_row << " " << direction_name(l.player_dir) << "\n";
    for (const auto& m : l.chasers)
        s << "chaser " << m.sprite << " " << m.col << " " << m.row << " " << direction_name(m.dir) << "\n";
    for (const auto& m : l.prey)
        s << "prey " << m.sprite << " " << m.col << " " << m.row << " " << direction_name(m.dir) << "\n";

    // Characters for the codes without a standard one, in rising code order:
    // a code below 10 by its own digit, the others from a fixed list.
    bool used[256] = {};
    for (uint8_t c : l.grid) used[c] = true;
    // Handed out in this order: capitals, small letters without 'v' and 'h', punctuation, then
    // digits that no code has claimed.
    std::string pool;
    for (char c = 'A'; c <= 'Z'; c++) pool.push_back(c);
    for (char c = 'a'; c <= 'z'; c++)
        if (!is_standard_char(c)) pool.push_back(c);
    // Starting at 33 leaves out the space, which already stands for an empty cell.
    for (int c = 33; c < 127; c++)
        if (!std::isalnum(c) && !is_standard_char(static_cast<char>(c))) pool.push_back(static_cast<char>(c));
    char char_of[256] = {};
    bool taken[256] = {};
    // Claimed before the pool is used, so code 7 without a standard character is always '7' and no
    // other code can take that digit.
    for (int code = 0; code < 10; code++) {
        if (used[code] && standard_char_of(static_cast<uint8_t>(code)) < 0) {
            char_of[code] = static_cast<char>('0' + code);
            taken[static_cast<unsigned char>('0' + code)] = true;
        }
    }
    for (int d = 0; d < 10; d++)
        if (!taken['0' + d]) pool.push_back(static_cast<char>('0' + d));
    size_t next = 0;
    // Rising order makes the output depend on the set of codes alone. If 20 and 30 are the only
    // ones without a standard character, they become 'A' and 'B'.
    for (int code = 0; code < 256; code++) {
        if (!used[code]) continue;
        int std_char = standard_char_of(static_cast<uint8_t>(code));
        // No "code" line is written for these, as the parser refuses to redefine a standard
        // character.
        if (std_char >= 0) {
            char_of[code] = static_cast<char>(std_char);
            continue;
        }
        if (char_of[code] == 0) {
            // The pool has 26 capitals, 24 small letters and 26 punctuation marks; with the ten
            // digits, 86 codes without a standard character can be told apart.
            if (next == pool.size()) {
                error = "the grid holds more different cell codes than there are characters for them";
                return false;
            }
            char_of[code] = pool[next++];
        }
        s << "code " << char_of[code] << " " << code << "\n";
    }

    s << "map\n";
    for (int r = 0; r < l.rows; r++) {
        std::string row;
        for (int c = 0; c < l.cols; c++) row.push_back(char_of[l.at(c, r)]);
        s << row << "\n";
    }
    s << "end\n";
    out = s.str();
    return true;
}
