// The score file through the real loader, then a new entry saved and read
// back: whatever the file held, a load either fails with its code or leaves
// ten intact records, and what is saved comes back unchanged.
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "platform/dos.h"
#include "scores/scores.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    if (!alloc_scores()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_input("score.scr", data, size);
    int16_t result = load_scores("score.scr");
    if (result != 0) {
        fuzz::check(result == 2 && size < SCORE_FILE_BYTES, "only a short file fails");
        return 0;
    }
    for (int i = 0; i < SCORE_COUNT; ++i)
        fuzz::check(checksum16(scores[i], SCORE_RECORD, SCORE_CHECK_DIVISOR) == 0, "record check");

    char name[30], text[8];
    for (int16_t i = 0; i < SCORE_COUNT; ++i) {
        get_score_entry(i, name, text);
        fuzz::check(std::strlen(name) <= 29 && std::strlen(text) <= 7, "entry lengths");
        (void)get_score_value(i);
    }

    // A new entry built from the input's last bytes: name of printable
    // characters, any 32-bit score.
    std::string new_name;
    int32_t value = 0;
    for (size_t i = 0; i < size && i < 4; ++i) value = int32_t(uint32_t(value) << 8 | data[size - 1 - i]);
    for (size_t i = 4; i < size && new_name.size() < 28; ++i)
        new_name += static_cast<char>(0x20 + data[size - 1 - i] % 0x5F);
    int16_t rank = score_rank(value);
    int16_t saved = submit_score(new_name.c_str(), value, "score.scr");
    fuzz::check(saved == 0, "save");
    if (rank < SCORE_COUNT && score_qualifies(value)) {
        fuzz::check(load_scores("score.scr") == 0, "reload");
        get_score_entry(rank, name, text);
        fuzz::check(new_name == name, "name round trip");
        int32_t stored = value > 9999999 ? 9999999 : value < 0 ? 0 : value;
        fuzz::check(get_score_value(rank) == stored, "score round trip");
    }
    return 0;
}
