// The rest of our PC: speaker, timing, the retrace port, DOS files, memory,
// the C library's rand and number conversions, and the one way out.
#pragma once
#include <cstdint>
#include <cstddef>

// ---- Speaker and timing ----
void sound(unsigned hz);      // square wave on; costs SOUND_CALL_US of emulated time
void nosound();
void delay(unsigned ms);      // waits ms milliseconds (speaker keeps sounding)
enum { SOUND_CALL_US = 60 };  // how long a tone lasts when reprogrammed at once

// BIOS ticks since the program started, 1193182/65536 per second.
int32_t bios_clock();

// Port input. Only 0x3DA (VGA input status 1) is emulated: bit 3 is set
// while a vertical retrace (60 Hz) is in progress. Other ports read 0xFF.
unsigned char inportb(unsigned port);

// ---- DOS files (binary, no text translation) ----
// A name that does not exist as given is also looked up case-insensitively
// in the current directory. Handles are small non-negative numbers.
// Only a regular file opens: anything else (a FIFO, a device, a directory)
// fails at once, as a missing file does, and is never waited for.
int dos_open(const char* path);                       // read-only; -1 on failure
// After dos_open failed: 1 when there was no file of that name, 0 when there
// was one that could not be read (not a regular file, no permission, an
// I/O error).
int dos_open_absent();
int dos_creat(const char* path);                      // create/truncate, read-write; -1 on failure
int dos_read(int handle, void* buf, unsigned count);  // bytes read, -1 on error
int dos_write(int handle, const void* buf, unsigned count);  // bytes written, -1 on error
int dos_close(int handle);                            // 0, or -1 on failure
int dos_setattr(const char* path, int attrib);        // 0, or -1
int dos_unlink(const char* path);                     // 0, or -1
// Used by the score file's safe save: flush a handle to disk, rename a file
// over another (atomic on one file system). The file renamed into place
// takes the mode (and where allowed the owner) of the one it replaces; only
// a regular file is replaced. Where `to` is a symbolic link, the file it
// points to is replaced and the link stays; so dos_creat_unique makes its
// file beside that one, and dos_lock_dir locks that one's directory.
int dos_flush(int handle);                            // 0, or -1
int dos_rename(const char* from, const char* to);    // 0, or -1

// Faults for tests of the code that must survive them (the score file's safe
// save, the loaders' out-of-memory paths). pc_faults_clear turns all off.
void pc_fault_short_write_after(long bytes);  // dos_write stops after `bytes` more bytes
void pc_fault_rename_fails(int on);           // dos_rename fails and renames nothing
void pc_fault_close_fails(int on);            // dos_close closes but reports failure
void pc_fault_creat_fails(int on);            // dos_creat fails
void pc_fault_flush_fails(int on);            // dos_flush fails
void pc_fault_alloc_fails_after(int n);       // n more dos_alloc succeed, then all fail
void pc_fault_open_fails(int err);            // dos_open fails with errno `err` (0: off)
void pc_faults_clear();

// ---- Memory: blocks of 1 .. 65535 bytes; 0 bytes or more fails (NULL) ----
void* dos_alloc(long size);
void dos_free(void* block);
// Fuzzers and tests may watch the heap: `on_alloc` sees every block dos_alloc
// hands out, `on_free` every non-null block dos_free gets, before it is
// freed. nullptr for either: not watched.
typedef void (*PcHeapWatch)(void* block);
void pc_set_heap_watch(PcHeapWatch on_alloc, PcHeapWatch on_free);

// ---- C library ----
enum { DOS_RAND_MAX = 32767 };
int dos_rand();               // seed = seed * 22695477 + 1; bits 16..30; seed starts at 1
void dos_srand_reset();       // back to seed 1 (tests only; the game never seeds)
char* itoa(int value, char* buffer, int radix);
char* ltoa(long value, char* buffer, int radix);

// Formatted print to standard output, byte for byte (the fatal error lines).
int dos_printf(const char* format, ...);

// ---- The one way out ----
// Restores the terminal and the audio, flushes output, ends the process.
[[noreturn]] void pc_exit(int status);

// Tests and fuzzers replace the end of the process: the hook is called with
// the status (after the platform has shut down as for a real exit) and must
// not return (it throws or longjmps). nullptr restores the real exit.
typedef void (*PcExitHook)(int status);
void pc_set_exit_hook(PcExitHook hook);
// Everything written to standard output by the console and dos_printf is
// also appended here while capture is on (tests); nullptr turns it off.
void pc_capture_output(void (*sink)(const char* bytes, size_t n));

// The window was closed: the backend calls pc_quit_requested(), which runs
// the handler the game installed (it leaves as through its exit screen) or,
// without one, pc_exit(0).
void pc_set_quit_handler(void (*handler)());
[[noreturn]] void pc_quit_requested();

// ---- Files that several running games share (the score file) ----
// Creates a new file beside `path` (in the same directory) under a name no
// other file has: `path` followed by a dot and six random characters. The
// name goes to `name_out` (room for `size` bytes); returns the read-write
// handle, or -1 (also while pc_fault_creat_fails is on).
int dos_creat_unique(const char* path, char* name_out, size_t size);
// An exclusive advisory lock that serialises the writers of the files in
// the directory holding `path` (the directory itself is locked, so that no
// lock file is left behind and a file replaced by a rename is still
// covered). Waits at most `max_wait_ms`; returns a lock handle, or -1 when
// the lock was not obtained in that time or cannot be taken at all.
int dos_lock_dir(const char* path, unsigned max_wait_ms);
void dos_unlock_dir(int lock);            // releases a lock dos_lock_dir gave
// A backend whose player files live elsewhere (the browser keeps them in
// its storage, which all its tabs share) takes the lock its own way: the
// lock hook stands for dos_lock_dir (a handle >= 0, or -1) and brings the
// directory up to date with the other writers' files before it returns;
// the unlock hook stores what was written and releases. Null: flock.
typedef int (*PcLockHook)(const char* path, unsigned max_wait_ms);
typedef void (*PcUnlockHook)(int lock);
void pc_set_lock_hooks(PcLockHook lock, PcUnlockHook unlock);
