// Image files (".cim") and sprite-set files (".c8") around image blocks as
// getimage writes them, for the tests and benchmarks that make their own
// pictures: the heads written by the game's codec (src/files/codec.h).
#pragma once
#include <string>
#include <vector>

// An image file: width, height and block size as 16-bit words, then the block.
std::string image_file_bytes(int w, int h, const std::string& block);
// A sprite-set file of w x h pictures: width, height, the size of one block
// and the count as 16-bit words, then the blocks (all of one size).
std::string sprite_set_bytes(int w, int h, const std::vector<std::string>& blocks);
