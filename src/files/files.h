// Resource and level files: the chunked reader, image and sprite-set files,
// level files.
#pragma once
#include <cstdint>

// The multiplier of the level tag: the first word of level file n is n times this.
enum : int16_t { LEVEL_TAG_FACTOR = 0x1357 };

int16_t read_far_block(int file, void* destination, int16_t count);
unsigned char* load_image(const char* path);               // returns only on success
void load_sprite_set(unsigned char* images[8], const char* path);  // returns only on success
void load_level(int16_t number);                            // returns only on success
