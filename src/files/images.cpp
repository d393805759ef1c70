// Image files (".cim"), sprite-set files (".c8") and the chunked reader that
// every bulk read of the game goes through.
#include "files/files.h"
#include "files/codec.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/file_notes.h"
#include "platform/graphics.h"
#include "state/state.h"

namespace {

enum { PIECE = 1024 };

// A picture that cannot be loaded ends the program (status 255) through
// fatal_error_status: the data files are part of the installation.
[[noreturn]] void image_fail(int file, const char* path) {
    if (file >= 0) dos_close(file);
    char line[FATAL_LINE_BYTES];
    fatal_file_line(line, MSG_BAD_PICTURE, path);
    pc_note_file_refused(path);
    fatal_error_status(line, 255);
}

// A block is drawn by putimage, which takes the picture's size from the
// block's own header: a block that holds fewer bytes than that picture
// needs would be read past its end.
bool block_holds_its_picture(const unsigned char* block, int16_t size) {
    if (size < 4) return false;
    unsigned needed = imagesize(0, 0, static_cast<int>(block_width(block) - 1), static_cast<int>(block_height(block) - 1));
    return static_cast<unsigned>(size) >= needed;
}

// A heap block of `size` bytes filled from the file, or nullptr. The size
// word is signed: 0 and the values from 32768 up (negative) are no size.
unsigned char* read_image_block(int file, int16_t size) {
    if (size <= 0) return nullptr;
    unsigned char* block = static_cast<unsigned char*>(dos_alloc(static_cast<long>(size)));
    if (!block) return nullptr;
    if (read_far_block(file, block, size) != size || !block_holds_its_picture(block, size)) {
        dos_free(block);
        return nullptr;
    }
    return block;
}

}  // namespace

int16_t read_far_block(int file, void* destination, int16_t count) {
    unsigned char buffer[PIECE];
    unsigned char* out = static_cast<unsigned char*>(destination);
    int16_t done = 0;
    do {
        int16_t piece = (done + PIECE < count) ? int16_t(PIECE) : int16_t(count - done);
        // A negative count asks for nothing that could arrive.
        if (piece < 0) return done;
        int got = dos_read(file, buffer, static_cast<unsigned>(piece));
        if (got != piece) return done;
        std::memcpy(out + done, buffer, static_cast<size_t>(piece));
        done = static_cast<int16_t>(done + piece);
    } while (done < count);
    return count;
}

// The head of a file, `n` bytes; 0 when the file came short.
static int16_t read_head(int file, uint8_t* head, int16_t n) {
    return dos_read(file, head, static_cast<unsigned>(n)) == n ? 1 : 0;
}

unsigned char* load_image(const char* path) {
    int file = dos_open(path);
    if (file < 0) image_fail(file, path);
    uint8_t bytes[IMAGE_HEAD_BYTES];
    ImageHead head;
    if (!read_head(file, bytes, IMAGE_HEAD_BYTES) || !image_head_decode(bytes, &head, nullptr)) image_fail(file, path);
    unsigned char* block = read_image_block(file, head.size);
    if (!block) image_fail(file, path);
    dos_close(file);
    return block;
}

void load_sprite_set(unsigned char* images[8], const char* path) {
    int file = dos_open(path);
    if (file < 0) image_fail(file, path);
    uint8_t bytes[SPRITE_HEAD_BYTES];
    SpriteHead head;
    if (!read_head(file, bytes, SPRITE_HEAD_BYTES) || !sprite_head_decode(bytes, &head, nullptr))
        image_fail(file, path);
    for (int k = 0; k < SPRITE_COUNT; ++k) {
        images[k] = read_image_block(file, head.size);
        if (!images[k]) image_fail(file, path);
        // Every actor is drawn as a 35x35 picture.
        if (block_width(images[k]) != SPRITE_SIDE || block_height(images[k]) != SPRITE_SIDE) image_fail(file, path);
    }
    dos_close(file);
}
