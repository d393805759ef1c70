#include "score_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "scores/scores.h"

namespace {

// The game's score code works on the table `scores`; these run it on a table
// of their own and put the game's back afterwards.
struct BorrowedTable {
    uint8_t rows[SCORE_COUNT][SCORE_RECORD] = {};
    uint8_t* table[SCORE_COUNT];
    uint8_t** saved;
    BorrowedTable() : saved(scores) {
        for (int i = 0; i < SCORE_COUNT; ++i) table[i] = rows[i];
        scores = table;
    }
    ~BorrowedTable() { scores = saved; }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(rows), sizeof rows); }
};

std::string file_bytes(const char* path) {
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

}  // namespace

bool read_score_file(const std::string& bytes, std::vector<ScoreEntry>& out, std::string& error) {
    if (bytes.size() != SCORE_FILE_BYTES) {
        error = std::to_string(bytes.size()) + " bytes, not " + std::to_string(SCORE_FILE_BYTES);
        return false;
    }
    BorrowedTable t;
    std::memcpy(t.rows, bytes.data(), SCORE_FILE_BYTES);
    out.clear();
    for (int16_t i = 0; i < SCORE_COUNT; ++i) {
        if (checksum16(t.rows[i], SCORE_RECORD, SCORE_CHECK_DIVISOR) != 0) {
            error = "record " + std::to_string(i + 1) + " fails its check";
            return false;
        }
        char name[SCORE_RECORD + 1] = {}, text[SCORE_RECORD + 1] = {};
        get_score_entry(i, name, text);
        out.push_back({name, get_score_value(i)});
    }
    return true;
}

std::string write_score_file(const std::vector<ScoreEntry>& entries) {
    // The defaults as the game writes them when it finds no score file.
    char path[] = "/tmp/zumpek-scores-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    if (write_default_scores(path) != 0) std::abort();
    std::string defaults = file_bytes(path);
    unlink(path);
    if (defaults.size() != SCORE_FILE_BYTES) std::abort();

    BorrowedTable t;
    std::memcpy(t.rows, defaults.data(), SCORE_FILE_BYTES);
    for (size_t i = 0; i < entries.size() && i < SCORE_COUNT; ++i)
        insert_score(entries[i].name.c_str(), entries[i].value, static_cast<int16_t>(i));
    return t.bytes();
}
