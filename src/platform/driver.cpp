// The EGAVGA "driver" linked into the program. Our screen is drawn by
// graphics.cpp, so the blob only describes the driver (name, number, modes)
// and carries a check value, so a damaged program image is refused at
// registration the way a damaged driver would be.
#include <cstring>

#include "platform/fonts_internal.h"
#include "platform/graphics.h"
#include "platform/le.h"

// Layout in fonts_internal.h. The last four bytes are the CRC-32 of the rest;
// the static_assert below keeps them right when the table changes.
extern constexpr unsigned char EGAVGA_driver_far[] = {
    'Z', 'P', 'D', 'V',                      // magic
    'E', 'G', 'A', 'V', 'G', 'A', 0, 0,      // driver name
    0x28, 0x00, 0x00, 0x00,                  // size 40
    0xD7, 0xFF, 0xFF, 0xFF,                  // ~size
    0x09, 0x00,                              // driver number: VGA
    0x02, 0x00,                              // highest mode: VGAHI
    0x80, 0x02, 0xC8, 0x00,                  // VGALO 640x200
    0x80, 0x02, 0x5E, 0x01,                  // VGAMED 640x350
    0x80, 0x02, 0xE0, 0x01,                  // VGAHI 640x480
    0xE1, 0x2A, 0x27, 0x26,                  // CRC-32
};

namespace {

constexpr unsigned DRIVER_SIZE = sizeof(EGAVGA_driver_far);

constexpr uint32_t crc_const(const unsigned char* p, unsigned n) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}
static_assert(le_u32(EGAVGA_driver_far + 12) == DRIVER_SIZE, "driver size field");
static_assert(crc_const(EGAVGA_driver_far, DRIVER_SIZE - 4) == le_u32(EGAVGA_driver_far + DRIVER_SIZE - 4),
              "driver check value");

int g_registered = 0;

}  // namespace

int gfx_driver_registered() { return g_registered; }

int registerfarbgidriver(const void* driver) {
    const unsigned char* p = static_cast<const unsigned char*>(driver);
    if (!p || std::memcmp(p, "ZPDV", 4) != 0 || std::memcmp(p + 4, "EGAVGA\0\0", 8) != 0) return grInvalidDriver;
    const uint32_t n = le_u32(p + 12);
    if (le_u32(p + 16) != ~n || n != DRIVER_SIZE) return grInvalidDriver;
    if (zp_crc32(p, n - 4) != le_u32(p + n - 4)) return grInvalidDriver;
    const unsigned number = le_u16(p + 20);
    if (number != VGA) return grInvalidDriver;
    g_registered = 1;
    return VGA;
}
