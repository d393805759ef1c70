// The high-score file "score.scr": ten scrambled, sealed 39-byte records,
// best first, held in memory in their stored form.
#include "scores/scores.h"

#include <cstdlib>
#include <cstring>

#include "files/codec.h"
#include "files/files.h"
#include "platform/dos.h"
#include "state/observer.h"
#include "state/state.h"

namespace {

enum { ATTR_ARCHIVE = 0x20 };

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
    // The rename keeps the old file's mode; a read-only file is replaced all
    // the same (the directory is what a rename needs to be writable).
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
    // A file that is there but cannot be read (not a regular file, no
    // permission, an I/O error) is an error as a short file is: it is never
    // taken for a missing one and written over.
    if (file < 0) return dos_open_absent() ? 1 : 2;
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
    ScoreRecord r;
    score_record_decode(record, &r);
    return r.value;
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
    score_record_encode(name, value, record);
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
    uint8_t table[SCORE_FILE_BYTES];
    const uint8_t* records[SCORE_COUNT];
    score_default_table(table);
    for (int i = 0; i < SCORE_COUNT; ++i) records[i] = table + i * SCORE_RECORD;
    return write_records(path, records, QUICK);
}

void get_score_entry(int16_t index, char* name_out, char* score_out) {
    if (index < 0 || index >= SCORE_COUNT) return;
    ScoreRecord r;
    score_record_decode(scores[index], &r);
    std::strcpy(name_out, r.name);
    std::memcpy(score_out, r.text, SCORE_WIDTH + 1);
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
    const int16_t on_disk = read_table(path, table);
    if (on_disk == 0) {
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
    } else if (on_disk == 1 || on_disk == TABLE_DAMAGED) {
        // Nothing sound on disk to add to: this game's table replaces it.
        result = write_records(path, scores, DURABLE);
        kept = rank;
    } else {
        // A table that is there but could not be read may hold another
        // game's new entry: it stays as it is, and this save fails (the
        // entry lives on in memory).
        result = on_disk;
    }
    // Whoever keeps the game that made the entry (the replays) hears its
    // rank still under the lock, so that it moves the kept games of the
    // entries below before another game's entry can move the same files.
    if (result == 0 && kept >= 0) game_event(GAME_EVENT_SCORE_KEPT, kept + 1);
    dos_unlock_dir(lock);
    return result;
}
