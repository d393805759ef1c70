// Little-endian fields: the one reader and writer of the program's stored
// words. Every file format, the replay and the built-in driver and fonts
// read their words through these; the file codecs in src/files/ wrap them.
#pragma once
#include <cstdint>
#include <vector>

// The unsigned word at `p`, low byte first.
constexpr uint16_t le_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr uint32_t le_u32(const uint8_t* p) { return uint32_t(le_u16(p)) | uint32_t(le_u16(p + 2)) << 16; }
constexpr uint64_t le_u64(const uint8_t* p) { return uint64_t(le_u32(p)) | uint64_t(le_u32(p + 4)) << 32; }

// Writes `v` at `p`, low byte first.
inline void le_put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void le_put32(uint8_t* p, uint32_t v) {
    le_put16(p, static_cast<uint16_t>(v & 0xFFFF));
    le_put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Appends `v` to `out`, low byte first.
inline void le_append16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void le_append32(std::vector<uint8_t>& out, uint32_t v) {
    le_append16(out, v & 0xFFFF);
    le_append16(out, v >> 16);
}
inline void le_append64(std::vector<uint8_t>& out, uint64_t v) {
    le_append32(out, static_cast<uint32_t>(v));
    le_append32(out, static_cast<uint32_t>(v >> 32));
}
