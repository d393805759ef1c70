// The high-score file "score.scr": ten scrambled, sealed 39-byte records,
// best first, held in memory in their stored form.
#include "scores/scores.h"

#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "platform/dos.h"
#include "platform/replay.h"
#include "state/state.h"

namespace {

enum {
    NAME_BYTES = 30,        // bytes 0-29: name, NUL, spaces
    SCORE_AT = 30,          // bytes 30-36: right-aligned decimal score
    SCORE_WIDTH = 7,
    SCRAMBLED = 37,         // bytes 0-36 are stored scrambled
    ATTR_ARCHIVE = 0x20
};
const int32_t SCORE_LIMIT = 9999999;   // the most that seven digits hold

const char default_name[] = "Super ZUMPEK";

// Bytes 0-36 of a record from a name and a 7-character score text, then
// scrambled and sealed.
void build_record(uint8_t* record, const char* name, const char* score_text) {
    uint8_t work[SCORE_RECORD];
    size_t len = std::strlen(name);
    if (len > NAME_BYTES - 1) len = NAME_BYTES - 1;
    std::memcpy(work, name, len);
    work[len] = 0;
    for (size_t i = len + 1; i < NAME_BYTES; ++i) work[i] = ' ';
    std::memcpy(work + SCORE_AT, score_text, SCORE_WIDTH);
    scramble_text(SCRAMBLED, work, record);
    seal_record(record, SCORE_RECORD, SCORE_CHECK_DIVISOR);
}

// The score as seven right-aligned decimal characters (no NUL needed by the
// caller, but one is written). A score that does not fit is stored as the
// largest that does; a negative one as 0.
void format_score(int32_t value, char out[SCORE_WIDTH + 1]) {
    if (value > SCORE_LIMIT) value = SCORE_LIMIT;
    if (value < 0) value = 0;
    char digits[16];
    ltoa(value, digits, 10);
    while (std::strlen(digits) < SCORE_WIDTH) prepend_char(digits, ' ');
    std::memcpy(out, digits, SCORE_WIDTH + 1);
}

// Room for the name of the temporary file a write goes through.
enum { PATH_MAX_BYTES = 4096 };  // room for the per-user directory in front of the name

// How long a write waits for another game's write to the same directory.
enum { LOCK_WAIT_MS = 5000 };

// Whether a written file is flushed to the disk before it replaces the old
// one. The default table needs no such care: lost, it is simply written
// again at the next start.
enum Durability { QUICK, DURABLE };

// Writes ten 39-byte records to `path` so that the old file is replaced only
// by a complete new one: the records go to a temporary file of this write's
// own beside it, which is (for a durable write) flushed, closed and then
// renamed over the old file. On any failure the old file stays as it was and
// the temporary file is removed; other files are never touched, so two games
// writing at once cannot spoil each other's write.
int16_t write_records(const char* path, const uint8_t* const records[SCORE_COUNT], Durability how) {
    char temp[PATH_MAX_BYTES];
    int file = dos_creat_unique(path, temp, sizeof temp);
    if (file < 0) return 1;
    for (int i = 0; i < SCORE_COUNT; ++i) {
        if (dos_write(file, records[i], SCORE_RECORD) != SCORE_RECORD) {
            int16_t result = dos_close(file) != 0 ? 3 : 2;
            delete_file(temp);
            return result;
        }
    }
    if (how == DURABLE && dos_flush(file) != 0) {
        dos_close(file);
        delete_file(temp);
        return 3;
    }
    if (dos_close(file) != 0) {
        delete_file(temp);
        return 3;
    }
    dos_setattr(path, ATTR_ARCHIVE);   // a read-only old file must not block the rename
    if (dos_rename(temp, path) != 0) {
        delete_file(temp);
        return 1;
    }
    return 0;
}

// What reading a whole table found: the file results 0 ... 3, or a record
// that fails its check.
enum { TABLE_DAMAGED = 4 };

// Reads the ten records of `path` into `table`, checking each.
int16_t read_table(const char* path, uint8_t* const table[SCORE_COUNT]) {
    int file = dos_open(path);
    if (file < 0) return 1;
    bool intact = true;
    for (int i = 0; i < SCORE_COUNT && intact; ++i) {
        if (read_far_block(file, table[i], SCORE_RECORD) != SCORE_RECORD)
            return dos_close(file) != 0 ? 3 : 2;
        if (checksum16(table[i], SCORE_RECORD, SCORE_CHECK_DIVISOR) != 0) intact = false;
    }
    if (dos_close(file) != 0) return 3;
    return intact ? 0 : TABLE_DAMAGED;
}

int32_t record_value(const uint8_t* record) {
    uint8_t work[SCORE_WIDTH + 1];
    unscramble_text(SCORE_WIDTH, record + SCORE_AT, work);
    work[SCORE_WIDTH] = 0;
    return static_cast<int32_t>(std::atol(reinterpret_cast<const char*>(work)));
}

// Where `value` goes in `table`: below every entry it does not beat.
int16_t rank_in(uint8_t* const table[SCORE_COUNT], int32_t value) {
    for (int16_t i = 0; i < SCORE_COUNT; ++i)
        if (record_value(table[i]) < value) return i;
    return SCORE_COUNT;
}

void insert_into(uint8_t* const table[SCORE_COUNT], const char* name, int32_t value, int16_t position) {
    if (position < 0 || position >= SCORE_COUNT) return;
    uint8_t record[SCORE_RECORD];
    char text[SCORE_WIDTH + 1];
    format_score(value, text);
    build_record(record, name, text);
    for (int16_t i = SCORE_COUNT - 1; i > position; --i)
        std::memcpy(table[i], table[i - 1], SCORE_RECORD);
    std::memcpy(table[position], record, SCORE_RECORD);
}

}  // namespace

int16_t alloc_scores() {
    scores = static_cast<uint8_t**>(dos_alloc(long(sizeof(uint8_t*)) * SCORE_COUNT));
    if (!scores) return 0;
    for (int i = 0; i < SCORE_COUNT; ++i) scores[i] = nullptr;
    for (int i = 0; i < SCORE_COUNT; ++i) {
        scores[i] = static_cast<uint8_t*>(dos_alloc(SCORE_RECORD));
        if (!scores[i]) return 0;
    }
    return 1;
}

void free_scores() { world_free_scores(); }

uint16_t checksum16(const uint8_t* bytes, int16_t count, uint16_t divisor) {
    if (count < 2) return 0;
    uint16_t acc = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    for (int16_t i = 2; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if (acc & 0x8000) acc ^= divisor;
            acc = static_cast<uint16_t>((acc << 1) | ((bytes[i] >> bit) & 1));
        }
    }
    if (acc & 0x8000) acc ^= divisor;
    return acc;
}

void seal_record(uint8_t* record, int16_t count, uint16_t divisor) {
    if (count < 2) return;
    record[count - 2] = 0;
    record[count - 1] = 0;
    uint16_t check = checksum16(record, count, divisor);
    record[count - 2] = static_cast<uint8_t>(check >> 8);
    record[count - 1] = static_cast<uint8_t>(check & 0xFF);
}

void scramble_text(int16_t count, const uint8_t* source, uint8_t* destination) {
    for (int16_t i = 0; i < count; ++i) {
        int8_t b = static_cast<int8_t>(source[i]);
        destination[i] = b >= 0x20 ? static_cast<uint8_t>(source[i] - SCORE_SCRAMBLE_OFFSET) : source[i];
    }
}

void unscramble_text(int16_t count, const uint8_t* source, uint8_t* destination) {
    for (int16_t i = 0; i < count; ++i) {
        int8_t b = static_cast<int8_t>(source[i]);
        destination[i] = b >= 1 ? static_cast<uint8_t>(source[i] + SCORE_SCRAMBLE_OFFSET) : source[i];
    }
}

void prepend_char(char* text, char character) {
    size_t len = std::strlen(text);
    std::memmove(text + 1, text, len + 1);
    text[0] = character;
}

int16_t delete_file(const char* path) {
    dos_setattr(path, ATTR_ARCHIVE);
    return dos_unlink(path) == 0 ? 1 : 0;
}

int16_t load_scores(const char* path) {
    int16_t result = read_table(path, scores);
    if (result != 1 && result != TABLE_DAMAGED) return result;
    // Missing or damaged: the default table takes its place. Another game
    // starting at the same moment may be doing the same, or saving a new
    // entry: under the lock, look again before writing.
    int lock = dos_lock_dir(path, LOCK_WAIT_MS);
    if (lock < 0) return 1;
    result = read_table(path, scores);
    if (result == 1 || result == TABLE_DAMAGED) {
        result = write_default_scores(path);
        if (result == 0) {
            result = read_table(path, scores);
            // The default table itself failed its checks: it cannot be
            // trusted any more than the old file.
            if (result == TABLE_DAMAGED) result = 2;
        }
    }
    dos_unlock_dir(lock);
    return result;
}

int16_t save_scores(const char* path) {
    int lock = dos_lock_dir(path, LOCK_WAIT_MS);
    if (lock < 0) return 1;
    int16_t result = write_records(path, scores, DURABLE);
    dos_unlock_dir(lock);
    return result;
}

int16_t write_default_scores(const char* path) {
    uint8_t table[SCORE_COUNT][SCORE_RECORD];
    const uint8_t* records[SCORE_COUNT];
    char text[SCORE_WIDTH + 1] = "   0000";
    for (int i = 0; i < SCORE_COUNT; ++i) {
        text[3] = static_cast<char>('0' + 9 - i);
        build_record(table[i], default_name, text);
        records[i] = table[i];
    }
    return write_records(path, records, QUICK);
}

void get_score_entry(int16_t index, char* name_out, char* score_out) {
    if (index < 0 || index >= SCORE_COUNT) return;
    uint8_t work[SCRAMBLED];
    unscramble_text(SCRAMBLED, scores[index], work);
    work[NAME_BYTES - 1] = 0;
    std::strcpy(name_out, reinterpret_cast<const char*>(work));
    std::memcpy(score_out, work + SCORE_AT, SCORE_WIDTH);
    score_out[SCORE_WIDTH] = 0;
}

int32_t get_score_value(int16_t index) {
    if (index < 0 || index >= SCORE_COUNT) return 0;
    return record_value(scores[index]);
}

int32_t top_score() { return get_score_value(0); }

int16_t score_qualifies(int32_t value) { return value > get_score_value(SCORE_COUNT - 1) ? 1 : 0; }

int16_t score_rank(int32_t value) { return rank_in(scores, value); }

void insert_score(const char* name, int32_t value, int16_t position) {
    insert_into(scores, name, value, position);
}

int16_t submit_score(const char* name, int32_t value, const char* path) {
    if (!score_qualifies(value)) return 0;
    int16_t rank = score_rank(value);
    if (rank < 0 || rank >= SCORE_COUNT) return 0;
    // In memory first: when the save fails, the entry stays for the rest of
    // the run.
    insert_score(name, value, rank);

    // Another game may have saved since this one loaded the table: the new
    // entry goes into what is on disk now, so that both keep their names.
    int lock = dos_lock_dir(path, LOCK_WAIT_MS);
    if (lock < 0) return 1;
    uint8_t disk[SCORE_COUNT][SCORE_RECORD];
    uint8_t* table[SCORE_COUNT];
    for (int i = 0; i < SCORE_COUNT; ++i) table[i] = disk[i];
    int16_t result;
    int16_t kept = -1;   // the rank the entry has in the file written
    if (read_table(path, table) == 0) {
        int16_t at = rank_in(table, value);
        result = 0;
        if (at < SCORE_COUNT) {
            insert_into(table, name, value, at);
            result = write_records(path, table, DURABLE);
            kept = at;
        }
        // The file now holds the table to show (without the new entry when
        // the other games' entries have all beaten it).
        if (result == 0)
            for (int i = 0; i < SCORE_COUNT; ++i) std::memcpy(scores[i], disk[i], SCORE_RECORD);
    } else {
        // Nothing sound on disk to add to: this game's table replaces it.
        result = write_records(path, scores, DURABLE);
        kept = rank;
    }
    dos_unlock_dir(lock);
    // The platform keeps the game that made the entry as a replay of that
    // rank (and moves the replays of the entries below down with them).
    if (result == 0 && kept >= 0) replay_score_kept(kept + 1);
    return result;
}
