// zumpek-scores: the high-score file for scripts.
//   zumpek-scores dump FILE                  one line per entry: RANK NAME<TAB>SCORE
//   zumpek-scores write FILE [NAME=SCORE]... the default table with these entries on top
// Exit status 1 when the file is not a sound score file (with the reason on
// standard error), 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "files/codec.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zumpek-scores dump FILE\n"
                 "       zumpek-scores write FILE [NAME=SCORE]...\n");
    return 2;
}

struct ScoreEntry {
    std::string name;
    int32_t value = 0;
};

// The ten entries of a score file's bytes, best first. false, with the
// reason in `error`, when the bytes are not a sound score file: not ten
// records, or a record whose check word fails.
bool read_score_file(const std::string& bytes, std::vector<ScoreEntry>& out, std::string& error) {
    if (bytes.size() != SCORE_FILE_BYTES) {
        error = std::to_string(bytes.size()) + " bytes, not " + std::to_string(SCORE_FILE_BYTES);
        return false;
    }
    const auto* table = reinterpret_cast<const uint8_t*>(bytes.data());
    CodecFault fault{};
    if (!score_table_check(table, &fault)) {
        error = "record " + std::to_string(fault.item + 1) + " fails its check";
        return false;
    }
    out.clear();
    for (int i = 0; i < SCORE_COUNT; ++i) {
        ScoreRecord r;
        score_record_decode(table + i * SCORE_RECORD, &r);
        out.push_back({r.name, r.value});
    }
    return true;
}

// A score file's bytes: the game's default table with `entries` (at most
// ten) entered at the top in order, each stored as the game stores a new
// entry (the default rows move down below them).
std::string write_score_file(const std::vector<ScoreEntry>& entries) {
    // The entries on top, each stored as the game stores a new one, and
    // below them the game's default table (as it writes it when it finds no
    // score file) from its best row down, as far as it still fits.
    uint8_t defaults[SCORE_FILE_BYTES], table[SCORE_FILE_BYTES];
    score_default_table(defaults);
    const size_t n = entries.size() < size_t(SCORE_COUNT) ? entries.size() : size_t(SCORE_COUNT);
    for (size_t i = 0; i < n; ++i) score_record_encode(entries[i].name.c_str(), entries[i].value, table + i * SCORE_RECORD);
    std::memcpy(table + n * SCORE_RECORD, defaults, (SCORE_COUNT - n) * SCORE_RECORD);
    return std::string(reinterpret_cast<const char*>(table), sizeof table);
}

int dump(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "zumpek-scores: %s: cannot be read\n", path);
        return 1;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::vector<ScoreEntry> entries;
    std::string error;
    if (!read_score_file(ss.str(), entries, error)) {
        std::fprintf(stderr, "zumpek-scores: %s: %s\n", path, error.c_str());
        return 1;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        std::printf("%zu %s\t%ld\n", i + 1, entries[i].name.c_str(), static_cast<long>(entries[i].value));
    return 0;
}

int write(const char* path, int n, char** args) {
    std::vector<ScoreEntry> entries;
    for (int i = 0; i < n; ++i) {
        std::string a = args[i];
        size_t eq = a.rfind('=');
        if (eq == std::string::npos) return usage();
        char* end = nullptr;
        long v = std::strtol(a.c_str() + eq + 1, &end, 10);
        if (*end != 0 || eq + 1 == a.size()) return usage();
        entries.push_back({a.substr(0, eq), static_cast<int32_t>(v)});
    }
    if (entries.size() > 10) return usage();
    std::string bytes = write_score_file(entries);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "zumpek-scores: %s: cannot be written\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    hl_reset();   // the game's score code runs on the headless platform
    if (argc == 3 && std::string(argv[1]) == "dump") return dump(argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "write") return write(argv[2], argc - 3, argv + 3);
    return usage();
}
