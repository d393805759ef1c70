// The BIOS clock, the retrace port, delay and the speaker timeline, and the
// rule that turns the game's busy polling into real waits.
#include <cstdint>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/pc_core.h"

// ---- Polls into waits ----
//
// The frame loop reads t0 = clock() once and then spins until the clock has
// moved on. Its first read of a frame gives the same tick as the last read
// of the previous frame's spin, so a wait on the first repeat would make
// every frame two ticks long; the wait comes on the second repeat.
namespace {
struct PollState { int count; long long answer; };
PollState polls[PC_POLL_KINDS];
}  // namespace

int pc_poll_repeat(int kind, long long answer) {
    PollState& p = polls[kind];
    if (p.count > 0 && p.answer == answer) {
        p.count++;
    } else {
        p.count = 1;
        p.answer = answer;
    }
    return p.count >= 3;
}

void pc_poll_activity() {
    for (PollState& p : polls) p.count = 0;
}

namespace {
void forget_timed_wait();
void timed_wait_ended(long long target);
}  // namespace

void pc_poll_waited(int kind) {
    for (int k = 0; k < PC_POLL_KINDS; k++)
        if (k != kind) polls[k].count = 0;
    // Waiting for a key is not a timed wait: what follows starts afresh.
    if (kind == PC_POLL_KBHIT) forget_timed_wait();
}

// ---- Time arithmetic ----
// Ticks run at 1193182 / 65536 per second; the retrace at 5994 / 100 per
// second. Each conversion floor(t * num / den) or its ceiling is worked out
// exactly in 64 bits by splitting t = q * den + r first:
//   t * num / den = q * num + r * num / den,  0 <= r < den,
// where r * num stays below 2^63 (den * num is at most 7.9e16 here). The
// quotient part q * num is taken modulo 2^64, as the conversion to the
// result type would take the exact value, so every input gives the exact
// result the formula defines.
namespace {
constexpr uint64_t kPitHz = 1193182u;                  // a tick is 65536 PIT cycles:
constexpr uint64_t kTickUnits = 65536ull * 1000000ull;  // ticks = us * kPitHz / kTickUnits
constexpr uint64_t kRefreshUs = 100000000ull;           // refreshes = us * kRefreshPer / kRefreshUs
constexpr uint64_t kRefreshPer = 5994u;
static_assert(kTickUnits * kPitHz < (1ull << 63) && kRefreshUs * kRefreshPer < (1ull << 63),
              "the remainder products must fit in 63 bits");

// floor(t * num / den), modulo 2^64.
uint64_t mul_div_floor(uint64_t t, uint64_t num, uint64_t den) {
    return (t / den) * num + (t % den) * num / den;
}
// ceil(t * num / den), modulo 2^64.
uint64_t mul_div_ceil(uint64_t t, uint64_t num, uint64_t den) {
    return (t / den) * num + ((t % den) * num + den - 1) / den;
}
}  // namespace

int32_t pc_ticks_at(long long t_us) {
    if (t_us <= 0) return 0;
    return static_cast<int32_t>(mul_div_floor(static_cast<uint64_t>(t_us), kPitHz, kTickUnits));
}

long long pc_tick_start_us(int32_t tick) {
    if (tick <= 0) return 0;
    return static_cast<long long>(mul_div_ceil(static_cast<uint64_t>(tick), kTickUnits, kPitHz));
}

// 640x480 refreshes at 59.94 Hz: refresh n starts at n * 1e8 / 5994 us,
// and its first PC_RETRACE_US are the vertical retrace.
long long pc_refresh_start_us(long long n) {
    if (n <= 0) return 0;
    return static_cast<long long>(mul_div_ceil(static_cast<uint64_t>(n), kRefreshUs, kRefreshPer));
}

long long pc_refresh_index(long long t_us) {
    if (t_us <= 0) return 0;
    return static_cast<long long>(mul_div_floor(static_cast<uint64_t>(t_us), kRefreshPer, kRefreshUs));
}

// ---- The BIOS clock ----
namespace {
long clock_reads = 0;
}  // namespace

long pc_clock_reads() { return clock_reads; }

int32_t bios_clock() {
    pc_backend->clock_read();
    clock_reads++;
    int32_t t = pc_ticks_at(pc_backend->now_us());
    if (pc_poll_repeat(PC_POLL_CLOCK, t)) {
        pc_backend->wait_until(pc_tick_start_us(t + 1), 0);
        timed_wait_ended(pc_tick_start_us(t + 1));
        pc_poll_waited(PC_POLL_CLOCK);
        t = pc_ticks_at(pc_backend->now_us());
        pc_poll_repeat(PC_POLL_CLOCK, t);
    }
    return t;
}

// ---- Port input ----
namespace {
unsigned char retrace_status(long long now) {
    long long n = pc_refresh_index(now);
    return now < pc_refresh_start_us(n) + PC_RETRACE_US ? 0x08 : 0x00;
}
}  // namespace

unsigned char inportb(unsigned port) {
    if (port != 0x3DA) return 0xFF;
    clock_reads++;
    long long now = pc_backend->now_us();
    unsigned char v = retrace_status(now);
    if (pc_poll_repeat(PC_POLL_RETRACE, v)) {
        // Wait for the next edge: the end of this retrace, or the start of
        // the next one.
        long long n = pc_refresh_index(now);
        long long edge = v ? pc_refresh_start_us(n) + PC_RETRACE_US : pc_refresh_start_us(n + 1);
        pc_backend->wait_until(edge, 0);
        timed_wait_ended(edge);
        pc_poll_waited(PC_POLL_RETRACE);
        v = retrace_status(pc_backend->now_us());
        pc_poll_repeat(PC_POLL_RETRACE, v);
    }
    return v;
}

// ---- Speaker and delay ----
//
// Each tone change is placed on a speaker timeline. Reprogramming the
// speaker costs SOUND_CALL_US of emulated time, so a run of sound() calls
// without delays between them (the game's chirps) sounds as a short chirp
// instead of collapsing into nothing; nosound() lets the timeline catch up,
// so an effect ends before its caller goes on.
//
// A sleep ends a little after its time, more so on a busy machine. Were each
// delay counted from the moment its caller woke, a run of short delays (the
// death sweep: 37 notes of 5 ms, twice) would stretch by all those lateness
// slices together. So a caller that comes back on time, within
// ON_TIME_US of the end of the last timed wait, is counted as having come
// back at that end: the run keeps its length, and no single wait comes out
// shorter than asked by more than ON_TIME_US. On virtual time every wait ends
// exactly at its time, so nothing changes there.
namespace {
long long spk_t = 0;
const long long ON_TIME_US = 2000;
long long last_wait_end = -1;   // target of the last timed wait, -1 when none counts

void forget_timed_wait() { last_wait_end = -1; }
void timed_wait_ended(long long target) { last_wait_end = target; }

long long now_or_speaker() {
    long long now = pc_backend->now_us();
    if (last_wait_end >= 0 && now >= last_wait_end && now - last_wait_end <= ON_TIME_US)
        now = last_wait_end;
    return now > spk_t ? now : spk_t;
}
}  // namespace

// Both calls take the PC's 16-bit unsigned arguments: a negative count from
// 16-bit arithmetic means what it meant there (delay(-1) is 65535 ms), never
// a wait of weeks.
void sound(unsigned hz) {
    long long t = now_or_speaker();
    pc_backend->speaker(t, hz & 0xFFFF);
    spk_t = t + SOUND_CALL_US;
    pc_poll_activity();
}

void nosound() {
    long long t = now_or_speaker();
    pc_backend->speaker(t, 0);
    spk_t = t;
    pc_backend->wait_until(t, 0);
    timed_wait_ended(t);
    pc_poll_activity();
}

void delay(unsigned ms) {
    long long end = now_or_speaker() + static_cast<long long>(ms & 0xFFFF) * 1000;
    pc_backend->wait_until(end, 0);
    timed_wait_ended(end);
    spk_t = end;
    pc_poll_activity();
}

// ---- Fresh program ----
void pc_timing_reset() {
    pc_poll_activity();
    spk_t = 0;
    forget_timed_wait();
}
