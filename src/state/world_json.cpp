// The game state as JSON for scripted checks, keyed by the world state's
// own names.
#include "state/world_json.h"

#include <string>

#include "state/world.h"

namespace {
// Builds one JSON text by appending to a single string passed down by reference: the world's
// scalars come first, then the player, then the two actor lists. Keys go in unescaped, so they
// must be plain names. Each helper leaves the separator after its closing bracket to its caller.
void field(std::string& out, const char* name, long value, bool last = false) {
    out += "\"";
    out += name;
    out += "\": ";
    out += std::to_string(value);
    if (!last) out += ", ";
}

void actor(std::string& out, const Actor& a) {
    out += "{";
    field(out, "col", a.col);
    field(out, "row", a.row);
    // The mask keeps the low byte, so a direction of -1 is written as 255.
    field(out, "dir", a.dir & 0xFF);
    field(out, "trap_state", a.trap_state);
    field(out, "trap_count", a.trap_count, true);
    out += "}";
}

void actors(std::string& out, const char* name, const Actor* list, int n) {
    // Clamping first bounds the reads from the list; a count of -1 becomes 0 and gives an empty
    // array, `[]`.
    if (n < 0) n = 0;
    if (n > MAX_MONSTERS) n = MAX_MONSTERS;
    out += "  \"";
    out += name;
    out += "\": [";
    for (int i = 0; i < n; i++) {
        out += i ? ",\n    " : "\n    ";
        actor(out, list[i]);
    }
    out += n ? "\n  ]" : "]";
}
}  // namespace

std::string world_json(int32_t tick) {
    const World& w = world;
    const Tally& t = w.tally;
    std::string out = "{\n  ";
    // Passed as last because the line break below brings its own comma; a second one would be
    // invalid JSON.
    field(out, "tick", tick, true);
    out += ",\n  ";
    field(out, "score", t.score);
    field(out, "lives", t.lives);
    field(out, "level_number", t.level_number);
    field(out, "file_number", t.file_number, true);
    out += ",\n  ";
    field(out, "dots_eaten", t.dots_eaten);
    field(out, "dots_total", t.dots_total);
    field(out, "bars_out", t.bars_out);
    field(out, "bar_stock", t.bar_stock);
    field(out, "trap_bonus", t.trap_bonus, true);
    out += ",\n  ";
    // The switches come out as numbers, not true or false.
    field(out, "sound_on", w.sound_on);
    field(out, "vsync_on", w.vsync_on, true);
    out += ",\n  \"player\": ";
    actor(out, w.cast.player);
    out += ",\n";
    actors(out, "chasers", w.cast.chasers, w.cast.n_chasers);
    out += ",\n";
    actors(out, "prey", w.cast.prey, w.cast.n_prey);
    out += "\n}\n";
    return out;
}
