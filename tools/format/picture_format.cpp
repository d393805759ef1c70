#include "picture_format.h"

#include "files/codec.h"

std::string image_file_bytes(int w, int h, const std::string& block) {
    const ImageHead head{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(block.size())};
    uint8_t bytes[IMAGE_HEAD_BYTES];
    image_head_encode(&head, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes) + block;
}

std::string sprite_set_bytes(int w, int h, const std::vector<std::string>& blocks) {
    const SpriteHead head{static_cast<int16_t>(w), static_cast<int16_t>(h),
                          static_cast<int16_t>(blocks.empty() ? 0 : blocks[0].size()),
                          static_cast<int16_t>(blocks.size())};
    uint8_t bytes[SPRITE_HEAD_BYTES];
    sprite_head_encode(&head, bytes);
    std::string s(reinterpret_cast<const char*>(bytes), sizeof bytes);
    for (const std::string& b : blocks) s += b;
    return s;
}
