// A line on standard error beside the game's own message when it refuses a
// data file: the game's message (on standard output, as it always was)
// names only the bare file, so this line says where it was looked for.
#pragma once

// `name` is a bare name the game opened (or tried to). When no such file
// is in the game's directories: one line naming the directory the data was
// looked for in, and --data. When it is there: one line naming its path.
void pc_note_file_refused(const char* name);

// Programs that report the refusal themselves (the level checker, the
// fuzzers) turn the line off.
void pc_note_quiet(int on);

// The option that names the data directory in that line: "--data" unless
// set (the headless runner's is --dir).
void pc_note_data_option(const char* option);

// The path the game reads `name` from (the per-user directory first, then
// the data directory, each without regard to case); "" when it is in
// neither. Owned by a static buffer, valid until the next call.
const char* pc_file_read_path(const char* name);
