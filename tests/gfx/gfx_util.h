// Small helpers for the graphics tests: snapshots of the framebuffer and
// readable descriptions of where two screens differ.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace gfxtest {

using Screen = std::vector<uint8_t>;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

inline Screen snapshot() { return Screen(gfx_pixels(), gfx_pixels() + GFX_W * GFX_H); }

inline uint8_t at(const Screen& s, int x, int y) { return s[size_t(y) * GFX_W + size_t(x)]; }

// The pixels that have colour `c`.
inline Pixels pixels_of(const Screen& s, int c) {
    Pixels p;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (at(s, x, y) == c) p.insert({x, y});
    return p;
}

// The pixels that differ from colour 0.
inline Pixels lit(const Screen& s) {
    Pixels p;
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (at(s, x, y) != 0) p.insert({x, y});
    return p;
}

struct Box { int x1, y1, x2, y2; };

inline Box bounds(const Pixels& p) {
    Box b{GFX_W, GFX_H, -1, -1};
    for (auto& [x, y] : p) {
        b.x1 = std::min(b.x1, x); b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x); b.y2 = std::max(b.y2, y);
    }
    return b;
}

// The smallest box holding every pixel that differs from colour 0, straight
// from the screen (x2 < 0 when there is none).
inline Box ink_bounds(const Screen& s) {
    Box b{GFX_W, GFX_H, -1, -1};
    for (int y = 0; y < GFX_H; ++y)
        for (int x = 0; x < GFX_W; ++x)
            if (at(s, x, y) != 0) {
                b.x1 = std::min(b.x1, x); b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x); b.y2 = std::max(b.y2, y);
            }
    return b;
}

// The same for the pixels of the screen itself, looked at only inside the
// rectangle (x1, y1)-(x2, y2).
inline Box ink_bounds_within(int x1, int y1, int x2, int y2) {
    const uint8_t* fb = gfx_pixels();
    Box b{GFX_W, GFX_H, -1, -1};
    for (int y = std::max(y1, 0); y <= std::min(y2, GFX_H - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, GFX_W - 1); ++x)
            if (fb[size_t(y) * GFX_W + size_t(x)] != 0) {
                b.x1 = std::min(b.x1, x); b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x); b.y2 = std::max(b.y2, y);
            }
    return b;
}

// Empty string when equal, otherwise the first differing pixel and the count.
inline std::string diff(const Screen& want, const Screen& got) {
    size_t n = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i]) { if (!n) first = i; ++n; }
    if (!n) return "";
    std::ostringstream os;
    os << n << " pixels differ; first at (" << first % GFX_W << ", " << first / GFX_W << "): want "
       << int(want[first]) << ", got " << int(got[first]);
    return os.str();
}

inline std::string describe(const Pixels& p) {
    std::ostringstream os;
    for (auto& [x, y] : p) os << "(" << x << "," << y << ")";
    return os.str();
}

}  // namespace gfxtest
