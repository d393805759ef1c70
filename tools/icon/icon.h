// zumpek-icon: the desktop icons, made from a frame of our own sprite art.
// The frame is cut to its figure, scaled nearest-neighbour to a square icon,
// and the black ground around the figure becomes transparent (black inside
// the figure, such as an eye, stays black).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_tool.h"

namespace zpicon {

// An RGBA picture, 4 bytes per pixel, row by row.
struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// 1 for each pixel of the ground: colour 0 connected to the picture's edge
// through colour-0 neighbours (up, down, left, right).
std::vector<uint8_t> ground_mask(const zpimage::Picture& pic);

// The figure of `pic` scaled to size x size, centred, in the colours of
// gfx_default_rgb with the ground transparent. Refuses a picture with no
// figure and a size outside 1 .. 1024.
bool make_icon(const zpimage::Picture& pic, int size, Rgba& out, std::string& err);

// 8-bit RGBA PNG.
bool write_rgba_png(const std::string& path, const Rgba& img);

}  // namespace zpicon
