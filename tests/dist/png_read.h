// Reads a PNG back with libpng's own decoder, keeping what the file says:
// colour type, bit depth, the palette, and each pixel unpacked to one byte
// per sample (palette indices stay indices).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PngFile {
    int w = 0, h = 0, color_type = -1, bit_depth = 0, channels = 0;
    std::vector<uint32_t> palette;   // 0xRRGGBB per PLTE entry
    std::vector<uint8_t> px;         // w * h * channels bytes
};

bool read_png_file(const std::string& path, PngFile& out, std::string& err);
