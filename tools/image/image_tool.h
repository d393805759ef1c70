// zumpek-image: the game's pictures as text pixel maps, image files (".cim"),
// sprite-set files (".c8") and PNG files in the 16-colour palette.
//
// Image blocks are always made and read through the platform's own getimage
// and putimage, so their layout is exactly the one the game draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zpimage {

// One picture: colour numbers 0..15, row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// The contents of one text map, image file or sprite-set file.
enum Kind { KIND_CIM, KIND_C8 };
struct Art {
    Kind kind = KIND_CIM;
    std::vector<Picture> frames;  // 1 for an image file, 8 for a sprite set
};

enum { SPRITE_PX = 35, SPRITE_FRAMES = 8, BLOCK_MAX = 32767 };

// Text pixel map. Header line "cim W H" or "c8 35 35"; a sprite set then has
// eight sections, each a line "frame K" (K = 0..7 in order) followed by H
// rows; an image has H rows. A row holds W characters, one per pixel: '0'-'9',
// 'a'-'f' (or 'A'-'F') for 10..15, '.' for 0. Lines starting with '#' and
// blank lines are ignored. On failure `err` names the line and the fault.
bool parse_text_map(const std::string& text, Art& out, std::string& err);
// The text map of `art` ('.' for colour 0), with `comment` lines on top.
std::string format_text_map(const Art& art, const std::string& comment);

// Image block of a picture, made with the platform's getimage; the picture
// must fit the 640x480 screen. Resets the platform's graphics state.
std::vector<uint8_t> make_block(const Picture& pic);
// Picture of an image block, read back with putimage and getpixel. Refuses a
// block whose byte count does not match its size words.
bool read_block(const uint8_t* block, size_t n, Picture& out, std::string& err);

// File bytes: image file = width, height, size, block; sprite set = 35, 35,
// size, 8, eight blocks. Refuses what the game could not load (a block above
// 32767 bytes, a sprite set that is not eight 35x35 frames).
bool encode_file(const Art& art, std::vector<uint8_t>& out, std::string& err);
bool decode_file(const std::vector<uint8_t>& bytes, Kind kind, Art& out, std::string& err);
// Kind by file name: ".c8" is a sprite set, anything else an image file.
Kind kind_of_path(const std::string& path);

// The frames side by side (a sprite set becomes a 280x35 strip) and back.
Picture join_frames(const Art& art);
bool split_frames(const Picture& pic, Kind kind, Art& out, std::string& err);

// PNG in the palette gfx_default_rgb. Reading refuses any colour that is not
// one of the 16, listing the first offending pixel positions; fully
// transparent pixels count as black.
bool write_png(const std::string& path, const Picture& pic, int scale = 1);
bool read_png(const std::string& path, Picture& out, std::string& err);

// A contact sheet of a sprite set: the eight frames on a dark grey ground,
// each numbered, with the slot's direction for a directional set.
Picture contact_sheet(const Art& art, bool directional);

bool read_file(const std::string& path, std::vector<uint8_t>& out);
bool write_file(const std::string& path, const void* data, size_t n);

}  // namespace zpimage
