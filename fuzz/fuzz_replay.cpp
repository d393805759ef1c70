// The replay reader: whatever the bytes, a replay is refused with a reason
// or read whole; what is read writes back to the very same bytes (every
// field has one form), and loading it for playback (the file path the
// executables take) agrees with the reader.
#include <string>

#include "fuzz_common.h"
#include "platform/replay.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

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
