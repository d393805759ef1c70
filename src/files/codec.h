// The game's file formats as pure codecs: bytes to a plain record and back,
// with no globals and no files. The game's loaders decode, check what the
// game needs beyond the format, then copy into the world; the tools, tests,
// fuzzers and benchmarks read and write the same formats through these.
#pragma once
#include <cstdint>

#include "state/world.h"   // MAX_MONSTERS, SCORE_COUNT

// ---- Little-endian fields: the one reader and writer ----
// A cursor over `size` bytes. Every read checks the room left: a field
// that would run past the end reads nothing and returns 0.
struct ByteCursor {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t at;   // the next byte to read
};
// The 16-bit word at `p` (low byte first), as a signed value.
inline int16_t le16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }
// Writes `v` at `p`, low byte first.
inline void put_le16(uint8_t* p, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}
// 1 and the next word (byte) in *out; 0 at the end.
int16_t read_le16(ByteCursor* in, int16_t* out);
int16_t read_u8(ByteCursor* in, uint8_t* out);

// ---- Why a decode refused its bytes ----
enum : int16_t {
    FAULT_NONE = 0,
    FAULT_ENDS = 1,        // the bytes end inside `field`
    FAULT_TOO_LONG = 2,    // the name `field` is longer than `limit` characters
    FAULT_RANGE = 3,       // `field` holds `value`, outside `low` .. `limit`
    FAULT_SHAPE = 4        // a header field does not match the format (`value`, wanted `limit`)
};
struct CodecFault {
    int16_t kind;
    const char* field;   // the field's name: "column count", "sprite-set name", "grid row", ...
    int16_t item;        // the monster (or image, or grid row) the field belongs to; -1 for none
    int32_t value, low, limit;
    uint32_t at;         // the byte the field starts at
};

// ---- Level files ("nivelN.bin") ----
enum {
    LEVEL_TILE_MAX = 13,     // characters of the wall tile's name (a NUL ends it)
    LEVEL_SPRITE_MAX = 12,   // characters of a sprite-set name
    LEVEL_GRID_MAX = 100,    // columns or rows at most (and at least 1)
    // The largest file a level can need: header, 20 monsters, the grid.
    LEVEL_BYTES_MAX = 2 + (LEVEL_TILE_MAX + 1) + 8 + 2 * MAX_MONSTERS * (LEVEL_SPRITE_MAX + 1 + 5) + 5 + 14 +
                      LEVEL_GRID_MAX * LEVEL_GRID_MAX
};
// The names of a decoded record point at their NUL-terminated bytes inside
// the decoded bytes; an encoded record's names may be any C string.
struct LevelStart {
    const char* sprite;                   // the sprite-set file name (null for the player)
    int16_t col, row;
    uint8_t dir;
};
struct LevelRecord {
    int16_t tag;                          // the file's number times LEVEL_TAG_FACTOR
    const char* tile;                     // the wall tile's file name
    int16_t cols, rows;
    int16_t n_chasers, n_prey;
    LevelStart chasers[MAX_MONSTERS], prey[MAX_MONSTERS], player;
    int16_t start_slot, bar_stock, chase_odds, flee_odds, bar_life, door, outline;
    const uint8_t* grid;                  // rows * cols codes, row 0 first (null: the encoder writes the head alone)
    uint32_t trailing;                    // bytes after the grid (the game ignores them)
};
// Decodes a level file. 1 when the bytes hold one; 0 with the reason in
// *fault when they end early, a name is too long (LEVEL_TILE_MAX,
// LEVEL_SPRITE_MAX), a monster count is not 0 .. MAX_MONSTERS or a grid
// side not 1 .. LEVEL_GRID_MAX. Nothing else is judged: what the game
// needs beyond the format is its loader's to check.
int16_t level_decode(const uint8_t* bytes, uint32_t size, LevelRecord* out, CodecFault* fault);
// Encodes `level` into `out`: its count words as given and the first
// n_chasers (n_prey) monsters, 0 .. MAX_MONSTERS of them; then the grid,
// unless it is null. The bytes written, or 0 when `room` is too small.
uint32_t level_encode(const LevelRecord* level, uint8_t* out, uint32_t room);

// ---- Image files (".cim") and sprite-set files (".c8") ----
// An image file: three words (two the game does not use, then the block's
// size) and an image block as getimage makes it. A sprite-set file: width,
// height, the size of one block and the count as words, then `count`
// blocks of that size. The game reads the head, then each block straight
// into its own heap block; the whole-file forms are for the tools.
enum { IMAGE_HEAD_BYTES = 6, SPRITE_HEAD_BYTES = 8, SPRITE_SIDE = 35, SPRITE_COUNT = 8 };
struct ImageHead {
    int16_t first, second;   // the two leading words
    int16_t size;            // the block's size word (signed: 0 and negative are no size)
};
struct SpriteHead {
    int16_t width, height, size, count;
};
// 1 when the head's block size is positive; 0 with the reason in *fault.
int16_t image_head_decode(const uint8_t head[IMAGE_HEAD_BYTES], ImageHead* out, CodecFault* fault);
// 1 for a 35x35 set of SPRITE_COUNT blocks of a positive size; 0 with the
// reason in *fault (the first field that differs, in file order).
int16_t sprite_head_decode(const uint8_t head[SPRITE_HEAD_BYTES], SpriteHead* out, CodecFault* fault);
void image_head_encode(const ImageHead* head, uint8_t out[IMAGE_HEAD_BYTES]);
void sprite_head_encode(const SpriteHead* head, uint8_t out[SPRITE_HEAD_BYTES]);
// A whole image file: 1 and the block (inside `bytes`) when the head is
// sound and the block all there; 0 with the reason in *fault.
int16_t image_file_decode(const uint8_t* bytes, uint32_t size, ImageHead* head, const uint8_t** block,
                          CodecFault* fault);
// A whole sprite-set file: 1 and its SPRITE_COUNT blocks (inside `bytes`).
int16_t sprite_set_decode(const uint8_t* bytes, uint32_t size, SpriteHead* head,
                          const uint8_t* blocks[SPRITE_COUNT], CodecFault* fault);
// The picture a block describes: its first two words are width - 1 and
// height - 1 (unsigned).
inline uint32_t block_width(const uint8_t* block) { return static_cast<uint16_t>(le16(block)) + 1u; }
inline uint32_t block_height(const uint8_t* block) { return static_cast<uint16_t>(le16(block + 2)) + 1u; }

// ---- The score table ("score.scr"): SCORE_COUNT records of SCORE_RECORD bytes ----
enum { SCORE_RECORD = 39, SCORE_FILE_BYTES = SCORE_COUNT * SCORE_RECORD };
enum : uint16_t { SCORE_CHECK_DIVISOR = 0x8BB7 };
enum : uint8_t { SCORE_SCRAMBLE_OFFSET = 0x11 };
enum { SCORE_NAME_MAX = 29, SCORE_WIDTH = 7 };
// One entry as the game shows it.
struct ScoreRecord {
    char name[SCORE_NAME_MAX + 1];   // NUL-terminated
    char text[SCORE_WIDTH + 1];      // the score's seven right-aligned characters
    int32_t value;                   // the score they hold
};
// Entry `record` (SCORE_RECORD stored bytes) unscrambled into *out.
void score_record_decode(const uint8_t* record, ScoreRecord* out);
// The stored bytes of an entry of `name` (up to SCORE_NAME_MAX characters)
// and `value` (kept to 0 .. 9999999), scrambled and sealed.
void score_record_encode(const char* name, int32_t value, uint8_t record[SCORE_RECORD]);
// 1 when every record of a table's SCORE_FILE_BYTES passes its check, else
// 0 with the first failing record in *fault (item).
int16_t score_table_check(const uint8_t bytes[SCORE_FILE_BYTES], CodecFault* fault);
// The default table: "Super ZUMPEK" with 9000, 8000, ... 0.
void score_default_table(uint8_t bytes[SCORE_FILE_BYTES]);
// The file's check word over `count` bytes (0 for fewer than 2); a sealed
// record gives 0.
uint16_t checksum16(const uint8_t* bytes, int16_t count, uint16_t divisor);
// Writes the check word into the last two of `count` bytes, so that
// checksum16 of the record becomes 0.
void seal_record(uint8_t* record, int16_t count, uint16_t divisor);
// Stored form of text and back: printable bytes are shifted down by
// SCORE_SCRAMBLE_OFFSET (scramble_text) and up again (unscramble_text).
void scramble_text(int16_t count, const uint8_t* source, uint8_t* destination);
void unscramble_text(int16_t count, const uint8_t* source, uint8_t* destination);
// Puts `character` in front of the NUL-terminated `text` (room for one more
// byte needed).
void prepend_char(char* text, char character);
