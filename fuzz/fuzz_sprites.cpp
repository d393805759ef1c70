// Sprite-set files through the real loader: eight blocks of the header's
// size, back to back, each a whole 35x35 picture that can be drawn anywhere,
// or a refusal with status 255.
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
    fuzz::write_input("set.c8", data, size);
    unsigned char* images[8] = {};
    int status = fuzz::run([&] { load_sprite_set(images, "set.c8"); });
    if (status < 0) {
        fuzz::check(size >= 8, "loaded from a short header");
        auto word = [&](int at) { return le16(data + at); };
        fuzz::check(word(0) == 35 && word(2) == 35 && word(6) == 8, "header");
        int16_t n = word(4);
        fuzz::check(n >= int16_t(imagesize(0, 0, 34, 34)) && size >= 8 + 8 * size_t(n), "size word");
        for (int k = 0; k < 8; ++k) {
            fuzz::check(std::memcmp(images[k], data + 8 + size_t(k) * size_t(n), size_t(n)) == 0, "block");
            fuzz::check(images[k][0] == 34 && images[k][1] == 0 && images[k][2] == 34 && images[k][3] == 0,
                        "picture is not 35x35");
            fuzz::draw_everywhere(images[k]);
        }
    } else {
        fuzz::check(status == 255, "exit status");
        fuzz::check(fuzz::output() == "Error al leer archivo set.c8. Instale de nuevo el juego.\n", "message");
    }
    for (unsigned char* p : images)
        if (p) dos_free(p);
    return 0;
}
