// zumpek-scores: the high-score file for scripts.
//   zumpek-scores dump FILE                  one line per entry: RANK NAME<TAB>SCORE
//   zumpek-scores write FILE [NAME=SCORE]... the default table with these entries on top
// Exit status 1 when the file is not a sound score file (with the reason on
// standard error), 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "score_format.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zumpek-scores dump FILE\n"
                 "       zumpek-scores write FILE [NAME=SCORE]...\n");
    return 2;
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
