// The replay reader: whatever the bytes, a replay is refused with a reason
// or read whole; what is read writes back to the very same bytes (every
// field has one form), and loading it for playback (the file path the
// executables take) agrees with the reader.
//
// A replay is checked by its CRC before anything else, so plain mutations
// stop there. The custom mutator below mends what a mutation breaks on the
// way to the structure checks: the kept files' check values, the key count
// when the key bytes are whole, and the file's own check value, each most of
// the time but not always, so the refusals for those stay fuzzed too.
// Built with ZP_FUZZ_PLAIN_MUTATOR (fuzz_replay_plain), the target has only
// libFuzzer's own mutations, to compare the two.
#include <random>
#include <string>

#include "fuzz_common.h"
#include "platform/le.h"
#include "platform/replay.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

#ifndef ZP_FUZZ_PLAIN_MUTATOR
namespace {


// Walks the file list as the reader does, as far as it is whole, and sets
// each kept file's check value to its contents'; returns where the list
// ends, or 0 when it is cut short.
size_t mend_file_list(uint8_t* b, size_t body_end, bool fix_crcs) {
    const uint32_t n_files = le_u32(b + 8);
    size_t at = REPLAY_HEADER_BYTES;
    for (uint32_t i = 0; i < n_files && i < REPLAY_MAX_FILES; i++) {
        if (body_end - at < 2) return 0;
        const uint8_t kind = b[at];
        const size_t len = b[at + 1];
        at += 2;
        if (body_end - at < len + 8) return 0;
        at += len;
        uint8_t* crc = b + at;
        const uint32_t size = le_u32(b + at + 4);
        at += 8;
        if (kind == REPLAY_FILE_PLAYER) {
            if (size > REPLAY_MAX_PLAYER_FILE || body_end - at < size) return 0;
            if (fix_crcs) le_put32(crc, replay_crc32(b + at, size));
            at += size;
        }
    }
    return at;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (size < REPLAY_HEADER_BYTES + REPLAY_TRAILER_BYTES) return size;
    std::minstd_rand rng(seed);
    const size_t body_end = size - REPLAY_TRAILER_BYTES;
    const size_t keys_at = mend_file_list(data, body_end, rng() % 4 != 0);
    if (keys_at && rng() % 4 != 0 && (body_end - keys_at) % REPLAY_KEY_BYTES == 0)
        le_put32(data + 12, uint32_t((body_end - keys_at) / REPLAY_KEY_BYTES));
    if (rng() % 8 != 0) le_put32(data + size - 4, replay_crc32(data, size - 4));
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReplayData d;
    std::string why;
    const int ok = replay_decode(data, size, &d, &why);
    if (!ok) {
        fuzz::check(!why.empty(), "a refusal gives its reason");
    } else {
        fuzz::check(why.empty(), "no reason for a good replay");
        std::vector<uint8_t> again = replay_encode(d);
        fuzz::check(again.size() == size && std::equal(again.begin(), again.end(), data),
                    "a replay writes back to the same bytes");
        fuzz::check(d.keys.size() <= REPLAY_MAX_KEYS && d.files.size() <= REPLAY_MAX_FILES, "limits");
        for (size_t i = 1; i < d.keys.size(); i++)
            fuzz::check(d.keys[i - 1].query <= d.keys[i].query, "keys in order");
    }
    fuzz::write_input("input.zrp", data, size);
    std::string error;
    const int loaded = replay_play("input.zrp", &error);
    fuzz::check(loaded == ok, "playback loads what the reader reads");
    fuzz::check(loaded || !error.empty(), "a refused replay is named");
    replay_reset();
    return 0;
}
