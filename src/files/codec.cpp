// The file formats' codecs: bytes to plain records and back, nothing else
// (no globals, no files, no allocation).
#include "files/codec.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/dos.h"   // ltoa

namespace {

// The fixed result 0 lets a decoder report and fail in a single return statement. A caller that
// passes a null fault still gets the refusal, just no reason.
int16_t refuse(CodecFault* fault, int16_t kind, const char* field, int16_t item, uint32_t at, int32_t value = 0,
               int32_t low = 0, int32_t limit = 0) {
    if (fault) *fault = CodecFault{kind, field, item, value, low, limit, at};
    return 0;
}

// A NUL-terminated name of at most `max` characters: *dest points at it.
int16_t read_name(ByteCursor* in, const char** dest, int max, const char* field, int16_t item, CodecFault* fault) {
    const uint32_t start = in->at;
    // The NUL test comes before the length test, so a name of exactly max characters passes. With
    // max 13, the byte read at i = 13 must be the NUL; anything else there is refused as too long.
    // The result points into the input, so those bytes must outlive it.
    for (int i = 0;; ++i) {
        uint8_t c;
        if (!read_u8(in, &c)) return refuse(fault, FAULT_ENDS, field, item, start);
        if (c == 0) {
            *dest = reinterpret_cast<const char*>(in->bytes + start);
            return 1;
        }
        if (i == max) return refuse(fault, FAULT_TOO_LONG, field, item, start, 0, 0, max);
    }
}

int16_t read_field(ByteCursor* in, int16_t* out, const char* field, int16_t item, CodecFault* fault) {
    // Taken before the read so that a fault names the byte where the field begins.
    const uint32_t start = in->at;
    return read_le16(in, out) ? int16_t(1) : refuse(fault, FAULT_ENDS, field, item, start);
}

int16_t read_start(ByteCursor* in, LevelStart* s, int16_t item, CodecFault* fault) {
    const uint32_t start = in->at;
    if (!read_field(in, &s->col, "start column", item, fault) || !read_field(in, &s->row, "start row", item, fault))
        return 0;
    // The two words before the direction take four bytes, hence start + 4.
    if (!read_u8(in, &s->dir)) return refuse(fault, FAULT_ENDS, "start direction", item, start + 4);
    return 1;
}

// A writer that stops at the end of its room.
struct Out {
    uint8_t* bytes;
    // at never passes room, so the unsigned room - at in put cannot wrap.
    uint32_t room, at;
    // Once set it stays set. Otherwise a short field could still fit after a longer one was
    // refused, leaving a gap in the output that done would count as success.
    bool full;
    void put(const void* p, uint32_t n) {
        if (full || n > room - at) {
            full = true;
            return;
        }
        std::memcpy(bytes + at, p, n);
        at += n;
    }
    void word(int16_t v) {
        uint8_t b[2];
        put_le16(b, v);
        put(b, 2);
    }
    void byte(uint8_t v) { put(&v, 1); }
    // The length plus one stores the NUL that read_name looks for; a null name becomes that single
    // byte.
    void name(const char* s) {
        if (!s) s = "";
        put(s, static_cast<uint32_t>(std::strlen(s)) + 1);
    }
    uint32_t done() const { return full ? 0 : at; }
};

void put_start(Out& out, const LevelStart& s) {
    out.word(s.col);
    out.word(s.row);
    out.byte(s.dir);
}

// ---- score records ----
enum {
    NAME_BYTES = 30,   // bytes 0-29: name, NUL, spaces
    SCORE_AT = 30,     // bytes 30-36: right-aligned decimal score
    SCRAMBLED = 37     // bytes 0-36 are stored scrambled
};
const int32_t SCORE_LIMIT = 9999999;   // the most that seven digits hold
const char default_name[] = "Super ZUMPEK";

// Bytes 0-36 of a record from a name and a 7-character score text, then
// scrambled and sealed.
void build_record(uint8_t* record, const char* name, const char* score_text) {
    // Only the first SCRAMBLED bytes of work are filled and read; seal_record supplies the last
    // two bytes of the record.
    uint8_t work[SCORE_RECORD];
    size_t len = std::strlen(name);
    // Cutting at 29 characters leaves byte 29 for the NUL at the latest. A name of three
    // characters gets its NUL at byte 3 and spaces in bytes 4 to 29.
    if (len > NAME_BYTES - 1) len = NAME_BYTES - 1;
    std::memcpy(work, name, len);
    work[len] = 0;
    for (size_t i = len + 1; i < NAME_BYTES; ++i) work[i] = ' ';
    std::memcpy(work + SCORE_AT, score_text, SCORE_WIDTH);
    // Scrambling must come before sealing: the check word covers the stored bytes, which lets
    // score_table_check test a table without unscrambling it.
    scramble_text(SCRAMBLED, work, record);
    seal_record(record, SCORE_RECORD, SCORE_CHECK_DIVISOR);
}

// The score as seven right-aligned decimal characters and a NUL. A score
// that does not fit is stored as the largest that does; a negative one as 0.
void format_score(int32_t value, char out[SCORE_WIDTH + 1]) {
    // The limits guarantee at most seven digits and no sign, so the padding loop ends at exactly
    // seven characters and the copy below takes the NUL with them. A score of 42 becomes five
    // spaces and "42".
    if (value > SCORE_LIMIT) value = SCORE_LIMIT;
    if (value < 0) value = 0;
    char digits[16];
    ltoa(value, digits, 10);
    while (std::strlen(digits) < SCORE_WIDTH) prepend_char(digits, ' ');
    std::memcpy(out, digits, SCORE_WIDTH + 1);
}

}  // namespace

int16_t read_le16(ByteCursor* in, int16_t* out) {
    // If at were beyond size, the unsigned difference would wrap to a large number and pass the
    // first test; the second test catches that case.
    if (in->size - in->at < 2 || in->at > in->size) return 0;
    *out = le16(in->bytes + in->at);
    in->at += 2;
    return 1;
}

int16_t read_u8(ByteCursor* in, uint8_t* out) {
    if (in->at >= in->size) return 0;
    *out = in->bytes[in->at++];
    return 1;
}

// ---- level files ----

int16_t level_decode(const uint8_t* bytes, uint32_t size, LevelRecord* out, CodecFault* fault) {
    ByteCursor in{bytes, size, 0};
    // Decoding fills a local record that is copied to *out only at the end, so a refused file
    // leaves the caller's record untouched. Zeroing it leaves unused monster entries and the
    // player's sprite null.
    LevelRecord l{};
    if (!read_field(&in, &l.tag, "level tag", -1, fault)) return 0;
    if (!read_name(&in, &l.tile, LEVEL_TILE_MAX, "wall tile name", -1, fault)) return 0;
    // Remembers where the pair of counts starts. Both words are read before either is judged, so
    // the second one's fault lies two bytes further on.
    uint32_t at = in.at;
    if (!read_field(&in, &l.cols, "column count", -1, fault)) return 0;
    if (!read_field(&in, &l.rows, "row count", -1, fault)) return 0;
    if (l.cols < 1 || l.cols > LEVEL_GRID_MAX) return refuse(fault, FAULT_RANGE, "column count", -1, at, l.cols, 1, LEVEL_GRID_MAX);
    if (l.rows < 1 || l.rows > LEVEL_GRID_MAX)
        return refuse(fault, FAULT_RANGE, "row count", -1, at + 2, l.rows, 1, LEVEL_GRID_MAX);
    at = in.at;
    if (!read_field(&in, &l.n_chasers, "chaser count", -1, fault)) return 0;
    if (!read_field(&in, &l.n_prey, "prey count", -1, fault)) return 0;
    // Both counts must be checked before the loop below, which uses them to index arrays of
    // MAX_MONSTERS entries.
    if (l.n_chasers < 0 || l.n_chasers > MAX_MONSTERS)
        return refuse(fault, FAULT_RANGE, "chaser count", -1, at, l.n_chasers, 0, MAX_MONSTERS);
    if (l.n_prey < 0 || l.n_prey > MAX_MONSTERS)
        return refuse(fault, FAULT_RANGE, "prey count", -1, at + 2, l.n_prey, 0, MAX_MONSTERS);
    // One loop reads both groups, since the prey follow the chasers directly. With 2 chasers and 3
    // prey, i = 3 fills prey[1] and is reported as item 11.
    for (int16_t i = 0; i < l.n_chasers + l.n_prey; ++i) {
        LevelStart& m = i < l.n_chasers ? l.chasers[i] : l.prey[i - l.n_chasers];
        // Items 0 .. 9 are chasers, 10 .. 19 prey.
        const int16_t item = static_cast<int16_t>(i < l.n_chasers ? i : MAX_MONSTERS + i - l.n_chasers);
        if (!read_name(&in, &m.sprite, LEVEL_SPRITE_MAX, "sprite-set name", item, fault)) return 0;
        if (!read_start(&in, &m, item, fault)) return 0;
    }
    const int16_t player = 2 * MAX_MONSTERS;   // the player's item
    if (!read_start(&in, &l.player, player, fault)) return 0;
    // The order of this table is the order of the words in the file, and level_encode must write
    // them in the same order.
    struct { int16_t* v; const char* name; } tail[] = {
        {&l.start_slot, "start slot orientation"}, {&l.bar_stock, "bar stock"}, {&l.chase_odds, "chase odds"},
        {&l.flee_odds, "flee odds"},  {&l.bar_life, "bar life"}, {&l.door, "door flag"},
        {&l.outline, "wall outline colour"},
    };
    for (auto& f : tail)
        if (!read_field(&in, f.v, f.name, -1, fault)) return 0;
    const uint32_t cells = static_cast<uint32_t>(l.cols) * static_cast<uint32_t>(l.rows);
    // The quotient is the number of complete rows present, which is also the index of the first
    // incomplete one: 50 bytes left with 20 columns reports row 2. The offset reported is the
    // start of the grid.
    if (size - in.at < cells)
        return refuse(fault, FAULT_ENDS, "grid row", static_cast<int16_t>((size - in.at) / static_cast<uint32_t>(l.cols)),
                      in.at);
    // The grid is not copied, so like the names it is valid only as long as the input bytes.
    l.grid = bytes + in.at;
    l.trailing = size - in.at - cells;
    *out = l;
    return 1;
}

uint32_t level_encode(const LevelRecord* l, uint8_t* bytes, uint32_t room) {
    Out out{bytes, room, 0, false};
    out.word(l->tag);
    out.name(l->tile);
    out.word(l->cols);
    out.word(l->rows);
    out.word(l->n_chasers);
    out.word(l->n_prey);
    // The second condition keeps the index inside the array whatever count the record holds; a
    // negative count writes no monsters.
    for (int16_t i = 0; i < l->n_chasers && i < MAX_MONSTERS; ++i) {
        out.name(l->chasers[i].sprite);
        put_start(out, l->chasers[i]);
    }
    for (int16_t i = 0; i < l->n_prey && i < MAX_MONSTERS; ++i) {
        out.name(l->prey[i].sprite);
        put_start(out, l->prey[i]);
    }
    put_start(out, l->player);
    for (int16_t v : {l->start_slot, l->bar_stock, l->chase_odds, l->flee_odds, l->bar_life, l->door, l->outline})
        out.word(v);
    // The sign tests keep a negative side from turning into a huge unsigned size.
    if (l->grid && l->cols > 0 && l->rows > 0)
        out.put(l->grid, static_cast<uint32_t>(l->cols) * static_cast<uint32_t>(l->rows));
    return out.done();
}

// ---- image and sprite-set files ----

int16_t image_head_decode(const uint8_t head[IMAGE_HEAD_BYTES], ImageHead* out, CodecFault* fault) {
    ImageHead h{le16(head), le16(head + 2), le16(head + 4)};
    // The word is signed, so a stored size of 0x8000 or more reads as negative and is refused too.
    if (h.size <= 0) return refuse(fault, FAULT_RANGE, "block size", -1, 4, h.size, 1, INT16_MAX);
    *out = h;
    return 1;
}

int16_t sprite_head_decode(const uint8_t head[SPRITE_HEAD_BYTES], SpriteHead* out, CodecFault* fault) {
    SpriteHead h{le16(head), le16(head + 2), le16(head + 4), le16(head + 6)};
    if (h.width != SPRITE_SIDE) return refuse(fault, FAULT_SHAPE, "width", -1, 0, h.width, 0, SPRITE_SIDE);
    if (h.height != SPRITE_SIDE) return refuse(fault, FAULT_SHAPE, "height", -1, 2, h.height, 0, SPRITE_SIDE);
    // The count is tested before the size although it lies after it in the file, so when both are
    // wrong the count is reported.
    if (h.count != SPRITE_COUNT) return refuse(fault, FAULT_SHAPE, "image count", -1, 6, h.count, 0, SPRITE_COUNT);
    if (h.size <= 0) return refuse(fault, FAULT_RANGE, "block size", -1, 4, h.size, 1, INT16_MAX);
    *out = h;
    return 1;
}

void image_head_encode(const ImageHead* h, uint8_t out[IMAGE_HEAD_BYTES]) {
    put_le16(out, h->first);
    put_le16(out + 2, h->second);
    put_le16(out + 4, h->size);
}

void sprite_head_encode(const SpriteHead* h, uint8_t out[SPRITE_HEAD_BYTES]) {
    put_le16(out, h->width);
    put_le16(out + 2, h->height);
    put_le16(out + 4, h->size);
    put_le16(out + 6, h->count);
}

int16_t image_file_decode(const uint8_t* bytes, uint32_t size, ImageHead* head, const uint8_t** block,
                          CodecFault* fault) {
    if (size < IMAGE_HEAD_BYTES) return refuse(fault, FAULT_ENDS, "head", -1, 0);
    if (!image_head_decode(bytes, head, fault)) return 0;
    // The head has already been stored in *head when this fails, but *block is set only on
    // success. Extra bytes after the block are accepted.
    if (size - IMAGE_HEAD_BYTES < static_cast<uint32_t>(head->size))
        return refuse(fault, FAULT_ENDS, "image block", -1, IMAGE_HEAD_BYTES);
    *block = bytes + IMAGE_HEAD_BYTES;
    return 1;
}

int16_t sprite_set_decode(const uint8_t* bytes, uint32_t size, SpriteHead* head,
                          const uint8_t* blocks[SPRITE_COUNT], CodecFault* fault) {
    if (size < SPRITE_HEAD_BYTES) return refuse(fault, FAULT_ENDS, "head", -1, 0);
    if (!sprite_head_decode(bytes, head, fault)) return 0;
    uint32_t at = SPRITE_HEAD_BYTES;
    for (int16_t k = 0; k < SPRITE_COUNT; ++k) {
        // at never exceeds size, so the difference cannot wrap. On a refusal at image k, the
        // entries before k are already set.
        if (size - at < static_cast<uint32_t>(head->size)) return refuse(fault, FAULT_ENDS, "image", k, at);
        blocks[k] = bytes + at;
        at += static_cast<uint32_t>(head->size);
    }
    return 1;
}

// ---- the score table ----

void score_record_decode(const uint8_t* record, ScoreRecord* out) {
    uint8_t work[SCRAMBLED];
    unscramble_text(SCRAMBLED, record, work);
    // Forces an end within the 30 bytes of out->name, so the strcpy stays in bounds even for a
    // damaged record. The check word is not looked at here; that is score_table_check's work.
    work[NAME_BYTES - 1] = 0;
    std::strcpy(out->name, reinterpret_cast<const char*>(work));
    std::memcpy(out->text, work + SCORE_AT, SCORE_WIDTH);
    out->text[SCORE_WIDTH] = 0;
    // atol skips the leading spaces, so "   9000" gives 9000; text without a leading number gives
    // 0.
    out->value = static_cast<int32_t>(std::atol(out->text));
}

void score_record_encode(const char* name, int32_t value, uint8_t record[SCORE_RECORD]) {
    char text[SCORE_WIDTH + 1];
    format_score(value, text);
    build_record(record, name, text);
}

int16_t score_table_check(const uint8_t bytes[SCORE_FILE_BYTES], CodecFault* fault) {
    for (int16_t i = 0; i < SCORE_COUNT; ++i)
        if (checksum16(bytes + i * SCORE_RECORD, SCORE_RECORD, SCORE_CHECK_DIVISOR) != 0)
            return refuse(fault, FAULT_SHAPE, "check word", i, static_cast<uint32_t>(i * SCORE_RECORD));
    return 1;
}

void score_default_table(uint8_t bytes[SCORE_FILE_BYTES]) {
    char text[SCORE_WIDTH + 1] = "   0000";
    for (int i = 0; i < SCORE_COUNT; ++i) {
        // Only the thousands digit changes, from "   9000" for record 0 down to "   0000" for
        // record 9. This yields a digit for at most ten records.
        text[3] = static_cast<char>('0' + 9 - i);
        build_record(bytes + i * SCORE_RECORD, default_name, text);
    }
}

// Divides the bytes, taken as one long binary number with the high bit first, by the divisor using
// XOR in place of subtraction, and returns the remainder. The divisor needs its top bit set, so
// that each XOR clears bit 15 before the shift would lose it.
uint16_t checksum16(const uint8_t* bytes, int16_t count, uint16_t divisor) {
    if (count < 2) return 0;
    uint16_t acc = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    for (int16_t i = 2; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if (acc & 0x8000) acc ^= divisor;
            acc = static_cast<uint16_t>((acc << 1) | ((bytes[i] >> bit) & 1));
        }
    }
    // The loop reduces before it shifts, so the last shift can leave bit 15 set; this final step
    // brings the remainder below 0x8000.
    if (acc & 0x8000) acc ^= divisor;
    return acc;
}

void seal_record(uint8_t* record, int16_t count, uint16_t divisor) {
    if (count < 2) return;
    // The check word is the remainder with these two bytes at zero; putting it in their place then
    // cancels it. With divisor 0x8BB7, the bytes 01 00 00 give 0x176E, and 01 17 6E give 0.
    record[count - 2] = 0;
    record[count - 1] = 0;
    uint16_t check = checksum16(record, count, divisor);
    // High byte first, unlike the little-endian fields elsewhere, because checksum16 takes the
    // bytes in that order.
    record[count - 2] = static_cast<uint8_t>(check >> 8);
    record[count - 1] = static_cast<uint8_t>(check & 0xFF);
}

void scramble_text(int16_t count, const uint8_t* source, uint8_t* destination) {
    for (int16_t i = 0; i < count; ++i) {
        // As a signed value, a byte of 0x80 or more is negative and passes through unchanged, as
        // does the NUL. 'A' (0x41) is stored as 0x30 and a space as 0x0F.
        int8_t b = static_cast<int8_t>(source[i]);
        destination[i] = b >= 0x20 ? static_cast<uint8_t>(source[i] - SCORE_SCRAMBLE_OFFSET) : source[i];
    }
}

void unscramble_text(int16_t count, const uint8_t* source, uint8_t* destination) {
    for (int16_t i = 0; i < count; ++i) {
        int8_t b = static_cast<int8_t>(source[i]);
        // The limit is 1 rather than 0x20 because shifted characters start at 0x0F. The NUL, bytes
        // 0x20 to 0x7F and bytes from 0x80 up come back as they were before scramble_text.
        destination[i] = b >= 1 ? static_cast<uint8_t>(source[i] + SCORE_SCRAMBLE_OFFSET) : source[i];
    }
}

void prepend_char(char* text, char character) {
    size_t len = std::strlen(text);
    // The ranges overlap, so this must be memmove; len + 1 moves the NUL along with the text.
    std::memmove(text + 1, text, len + 1);
    text[0] = character;
}
