// Replays: a game's keys, recorded in the window or in a scripted run, and
// played back anywhere move for move. The game knows nothing of this; the
// platform records what the game took from its key buffer and, on playback,
// puts the same keys there at the same points of the game's progress.
//
// ---- Beside the backend ----
// The replay is a layer over the backend's contract (backend.h): while it
// records or plays it puts its own table in `pc_backend`, which forwards to
// the linked backend. Its waits count the backend's waits and, on
// playback, stop the last one at the recorded end; its idle for a key puts
// in the recorded key instead of asking the backend. The core's keyboard,
// clock, file and exit code call the table, never this file.
// Three parts cannot sit behind the backend's calls alone:
//   - The stamp counts key queries, clock reads and the keys that enter the
//     buffer. These are the game's calls into the core (kbhit, getch, the
//     BIOS clock, kb_push), not calls of the backend, so the table carries
//     them as passages that the core reports and the linked backend ignores.
//   - Files are the core's, not the backend's (files.cpp opens them itself):
//     the layer sees a file opened for reading, and on playback holds back
//     the game's writes, through passages of the same table.
//   - The window's controls of a playback (pause, eight times as fast, Esc,
//     the verdict box: sdl/sdl_replay.cpp) change how the SDL backend's own
//     clock runs and what its keys do, so they live in that backend and call
//     replay_playing() and the functions below.
//
// ---- The stamp ----
// The game's only input is what kbhit() and getch() answer. Every call of
// either is a "key query", numbered from 1. A key is stamped with the query
// that first saw it in the buffer, and with where it came from:
//   REPLAY_BEFORE  it arrived between two queries (in a clock, retrace or
//                  delay wait): playback puts it in as the query begins;
//   REPLAY_PUMP    it arrived while the query looked at the window's events
//                  before any wait: the same, as the query begins;
//   REPLAY_IDLE    it arrived while the query waited for a key: playback waits
//                  there for the same time from the start of the query, then
//                  puts it in.
// The queries the game makes do not depend on how fast the machine is, only
// on the answers they got, so a frame that ran late, a long chirp or a
// paused window cannot move a key to another frame. On virtual time the
// waits come out to the microsecond, so a scripted run replays to the same
// time as well as the same state.
//
// Where a run ended (the game's exit, the window closed, a stop of the
// headless runner) is stamped the same way: the query it ended in, or else
// the number of backend waits made since the last query ended (and, for the
// end inside a wait, the emulated time it came at).
//
// ---- The file (all numbers little-endian) ----
//   header, 16 bytes:
//     0  "ZRPL"                 magic
//     4  u16 version            REPLAY_VERSION
//     6  u16 0                  reserved
//     8  u32 file count         at most REPLAY_MAX_FILES
//    12  u32 key count          at most REPLAY_MAX_KEYS
//   file entries, in the order the game opened them for reading:
//     u8 kind                   REPLAY_FILE_DATA / _PLAYER / _ABSENT
//     u8 name length N (1..255), N bytes of the name the game asked for
//     u32 CRC-32 of the contents (0 for an absent file)
//     u32 size in bytes (0 for an absent file)
//     the contents, for a REPLAY_FILE_PLAYER entry only (at most 65535 bytes)
//   keys, 12 bytes each, by query then by REPLAY_BEFORE < _PUMP < _IDLE:
//     u32 query, u32 offset (microseconds from the query's start, REPLAY_IDLE
//     only, else 0), u8 where, u8 character, u8 scan code, u8 0
//   trailer, 44 bytes, ends the file:
//     0  "ZEND"
//     4  u32 end query          the last query made (0 = none)
//     8  u32 end wait           REPLAY_END_IN_QUERY clear: the run ended at
//                               this wait after that query (1 = the first
//                               wait after the query ended); set: 0
//    12  u8 flags               REPLAY_END_IN_QUERY: it ended inside the
//                               query; REPLAY_END_IN_WAIT: inside the wait
//    13  u8 how                 REPLAY_HOW_EXIT / _CLOSED / _KEPT
//    14  i16 exit status        of REPLAY_HOW_EXIT, else 0
//    16  i64 end time           emulated microseconds since the start
//    24  i32 score, i16 lives, i16 level number, i16 file number,
//    34  i16 dots eaten, u32 frames
//    40  u32 CRC-32 of every byte of the file before this one
//
// Data files (levels, sprite sets, pictures) are checked by CRC-32; the
// player's own files (the score table) travel inside the replay, so a game
// replays the same on a machine with another table. A replay never writes
// to disk: while one plays, the game's writes go nowhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum { REPLAY_VERSION = 1 };
// A recording stops taking keys at REPLAY_MAX_KEYS, so that with its files
// it stays below REPLAY_MAX_BYTES, the most a replay read back may have.
enum { REPLAY_MAX_FILES = 1024, REPLAY_MAX_KEYS = 5000000, REPLAY_MAX_PLAYER_FILE = 65535 };
enum { REPLAY_MAX_BYTES = 64 << 20 };
enum { REPLAY_HEADER_BYTES = 16, REPLAY_KEY_BYTES = 12, REPLAY_TRAILER_BYTES = 44 };
enum : uint8_t { REPLAY_FILE_DATA = 0, REPLAY_FILE_PLAYER = 1, REPLAY_FILE_ABSENT = 2 };
enum : uint8_t { REPLAY_BEFORE = 0, REPLAY_PUMP = 1, REPLAY_IDLE = 2 };
enum : uint8_t { REPLAY_END_IN_QUERY = 1, REPLAY_END_IN_WAIT = 2 };
enum : uint8_t { REPLAY_HOW_EXIT = 0, REPLAY_HOW_CLOSED = 1, REPLAY_HOW_KEPT = 2 };

// The final state kept in the trailer and compared on playback.
struct ReplayState {
    int32_t score;
    int16_t lives, level_number, file_number, dots_eaten;
    uint32_t frames;
};

struct ReplayFileEntry {
    uint8_t kind;
    std::string name;
    uint32_t crc, size;
    std::vector<uint8_t> contents;   // REPLAY_FILE_PLAYER only
};

struct ReplayKey {
    uint32_t query;
    uint32_t offset_us;
    uint8_t where, ascii, scan;
};

struct ReplayEnd {
    uint32_t query, wait;
    uint8_t flags, how;
    int16_t status;
    long long time_us;
};

struct ReplayData {
    std::vector<ReplayFileEntry> files;
    std::vector<ReplayKey> keys;
    ReplayEnd end;
    ReplayState state;
};

// ---- Reading and writing ----
std::vector<uint8_t> replay_encode(const ReplayData& d);
// 1 and `out` filled for a whole, valid replay; 0 and a reason otherwise.
int replay_decode(const uint8_t* bytes, size_t n, ReplayData* out, std::string* error);
uint32_t replay_crc32(const void* data, size_t n);

// ---- The executable's part ----
// Fills the state from the game's globals (main and the headless runner
// register one; without it the state is all zeros). The struct comes with
// `frames` set to the platform's own count (key queries made first thing
// after a clock read: the frame loop's); the source may replace it.
void replay_set_state_source(void (*source)(ReplayState*));
// 1 once a source is registered: the program is the game (the SDL backend
// keeps the game's runs only then, not those of its own tests).
int replay_has_state_source();
// File names (compared without the directory and without regard to case)
// that are the player's own and travel inside the replay.
void replay_add_player_file(const char* base_name);

// Records this run, written to `path` when it ends, and only when a game was
// played in it. 0 when recording is not possible: a replay is playing, or
// `path` is something else than a regular file or cannot be created (the
// reason, one line, in *error).
int replay_record_to(const char* path, std::string* error = nullptr);
// Without a recording asked for: keep the runs in which a game was played
// as DIR/replays/last.zrp (the newest), last-2.zrp ... last-10.zrp, and the
// games that enter the high-score table as DIR/replays/best-RANK.zrp. 0 and
// a reason when the folder or one of its replays is not ours to write.
int replay_keep_in(const char* dir, std::string* error = nullptr);
enum { REPLAY_KEPT = 10 };
// Why recording to `path`, or keeping replays in DIR, cannot be done; ""
// when it can. For the checks at start, before anything else is done.
std::string replay_record_problem(const char* path);
std::string replay_keep_problem(const char* dir);
// A game was started (New Game): from now on the run leaves a replay.
void replay_game_started();
// Loads a replay to play back; 1 on success, 0 with a reason.
int replay_play(const char* path, std::string* error);

// What happens when the playback has ended (the end reached, the game left
// or the recorded files differ): `status` 0 the state matches the trailer,
// 5 a field differs, 6 a data file differs; `line` says which ("" for 0).
// `at_exit` is 1 when the program is already on its way out (the game left):
// the handler may return then. Otherwise it must end the program; without a
// handler the line goes to standard error and the program ends with the
// status.
void replay_set_finish_handler(void (*handler)(int status, const std::string& line, int at_exit));
// Compares the game's state now with the recording's; "" when they match,
// else a line naming the first field that differs.
std::string replay_compare_now();

int replay_playing();
int replay_recording();
// The recording so far as it would be written now (tests).
ReplayData replay_snapshot();
void replay_reset();   // neither recording nor playing; everything forgotten

// The run ends (pc_exit passes here; a program that leaves otherwise, or
// ends its recording early, may call it itself): a recording is written.
void replay_program_exit(int status);
// A game's score entered the table at `rank` (1 = best), its file written.
void replay_score_kept(int rank);
