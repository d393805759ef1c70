// The designer's difficulty meter, compiled to WebAssembly for a worker:
// zumpek-level rate's engine (level_rate.h) on the level the page hands
// over, its figures as JSON, its progress posted to the page as it goes.
#include <cstdint>
#include <cstdio>
#include <string>

#include <emscripten/emscripten.h>

#include "level_rate.h"

namespace {

std::string answer;

// The worker tells the page how far the rating is.
EM_JS(void, post_progress, (int done, int games), { postMessage({ progress: done, games: games }); });

int progress(void*, int done, int games) {
    post_progress(done, games);
    return 0;
}

std::string json_string(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        if (c < 0x20) continue;
        o += static_cast<char>(c);
    }
    return o + "\"";
}

}  // namespace

extern "C" {

// Rates `len` bytes of a level file with `games` games, its files in
// /data: {"games", "won", "share_won", "share_low", "share_high",
// "lives_lost_per_play", "median_frames_won", "stalled"} or {"error"}.
EMSCRIPTEN_KEEPALIVE const char* ed_rate(const uint8_t* bin, int len, int games) {
    LevelRating r;
    char error[512];
    int status = level_rate(bin, static_cast<size_t>(len), "/data", games, &r, progress, nullptr, error, sizeof error);
    if (status != LEVEL_RATE_OK) {
        answer = "{\"error\":" + json_string(error) + "}";
        return answer.c_str();
    }
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"games\":%d,\"won\":%d,\"share_won\":%.6f,\"share_low\":%.6f,\"share_high\":%.6f,"
                  "\"lives_lost_per_play\":%.6f,\"median_frames_won\":%ld,\"stalled\":%d}",
                  r.games, r.won, r.share_won, r.share_low, r.share_high, r.lives_lost_per_play,
                  r.median_frames_won, r.stalled);
    answer = buf;
    return answer.c_str();
}

}  // extern "C"
