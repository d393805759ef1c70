#include "picture_format.h"

namespace {
void put_word(std::string& s, int v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
}  // namespace

std::string image_file_bytes(int w, int h, const std::string& block) {
    std::string s;
    put_word(s, w);
    put_word(s, h);
    put_word(s, static_cast<int>(block.size()));
    return s + block;
}

std::string sprite_set_bytes(int w, int h, const std::vector<std::string>& blocks) {
    std::string s;
    put_word(s, w);
    put_word(s, h);
    put_word(s, blocks.empty() ? 0 : static_cast<int>(blocks[0].size()));
    put_word(s, static_cast<int>(blocks.size()));
    for (const std::string& b : blocks) s += b;
    return s;
}
