// The linked backend as a table, with passages that do nothing: what the
// core calls while no layer lies over the backend.
#include "platform/backend.h"

namespace {
void no_query_begin(int) {}
void no_query_end() {}
void no_key_taken(int, int) {}
void no_clock_read() {}
int file_as_opened(const char*, int fd) { return fd; }
int writes_made() { return 0; }
int no_scratch_file() { return -1; }
void no_quit_requested() {}
void no_program_exit(int) {}
void no_reset() {}
int own_keys() { return 0; }
}  // namespace

const PcBackend pc_backend_linked = {
    .now_us = be_now_us,
    .wait_until = be_wait_until,
    .pump = be_pump,
    .idle_for_key = be_idle_for_key,
    .open_display = be_open_display,
    .close_display = be_close_display,
    .speaker = be_speaker,
    .shutdown = be_shutdown,
    .query_begin = no_query_begin,
    .query_end = no_query_end,
    .key_taken = no_key_taken,
    .clock_read = no_clock_read,
    .file_opened = file_as_opened,
    .writes_held = writes_made,
    .scratch_file = no_scratch_file,
    .quit_requested = no_quit_requested,
    .program_exit = no_program_exit,
    .reset = no_reset,
    .feeds_keys = own_keys,
};

const PcBackend* pc_backend = &pc_backend_linked;
