// The high-score file "score.scr" for the tools, tests and fuzzers, read and
// written with the game's own score code (src/scores/scorefile.cpp), so the
// record layout, the scrambling and the check words live in one place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScoreEntry {
    std::string name;
    int32_t value = 0;
};

// The ten entries of a score file's bytes, best first. false, with the
// reason in `error`, when the bytes are not a sound score file: not ten
// records, or a record whose check word fails.
bool read_score_file(const std::string& bytes, std::vector<ScoreEntry>& out, std::string& error);

// A score file's bytes: the game's default table with `entries` (at most
// ten) entered at the top in order, each stored as the game stores a new
// entry.
std::string write_score_file(const std::vector<ScoreEntry>& entries);
