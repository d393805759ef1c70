// The game's loaders of resource and level files: the chunked reader, image
// and sprite-set files, level files. Each decodes with the codecs of
// files/codec.h, checks what the game needs, then copies into the world.
#pragma once
#include <cstdint>

// The multiplier of the level tag: the first word of level file n is n times this.
enum : int16_t { LEVEL_TAG_FACTOR = 0x1357 };

// Reads `count` bytes from an open file into `destination` in pieces:
// `count` when all arrived; the bytes of the whole pieces read before a
// short or failed piece otherwise (0 for a negative count).
int16_t read_far_block(int file, void* destination, int16_t count);
// Loads an image file into a new image block. Returns only on success: a
// missing, short or malformed file, or no memory, ends the program through
// fatal_error_status with MSG_BAD_PICTURE and the path (status 255).
unsigned char* load_image(const char* path);
// Loads the eight images of a sprite-set file into `images`. Returns only on
// success, as load_image.
void load_sprite_set(unsigned char* images[8], const char* path);
// Loads level file `number` into the world state (both grids allocated,
// dots_eaten 0, the wall tile loaded). Returns only on success: a missing
// or malformed file ends the program through fatal_error with MSG_BAD_FILE
// and the file's name, no memory with MSG_NO_MEMORY (status 1).
void load_level(int16_t number);
