// Image files through the real loader: a loaded block holds the file's
// bytes after the header, exactly `size` of them, enough for the picture its
// header describes; drawing it anywhere stays inside the block.
#include <cstring>

#include "files/codec.h"
#include "files/files.h"
#include "fuzz_common.h"
#include "fuzz_draw.h"
#include "platform/dos.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    fuzz::graphics_on();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_input("pic.cim", data, size);
    unsigned char* block = nullptr;
    int status = fuzz::run([&] { block = load_image("pic.cim"); });
    if (status < 0) {
        fuzz::check(size >= 6, "loaded from a short header");
        int16_t n = le16(data + 4);
        fuzz::check(n >= 4 && size >= 6 + size_t(n), "size word");
        fuzz::check(std::memcmp(block, data + 6, size_t(n)) == 0, "block bytes");
        fuzz::check(unsigned(n) >= imagesize(0, 0, int(block_width(block)) - 1, int(block_height(block)) - 1),
                    "block smaller than its picture");
        fuzz::draw_everywhere(block);
        dos_free(block);
    } else {
        fuzz::check(status == 255, "exit status");
        fuzz::check(fuzz::output() == "Error al leer archivo pic.cim. Instale de nuevo el juego.\n", "message");
    }
    return 0;
}
