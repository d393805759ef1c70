// The browser backend: the page's monotonic clock, waits that yield to the
// browser (Asyncify keeps the game's loops as they are), the framebuffer
// drawn into a canvas once per display frame, DOM key events into the BIOS
// buffer, the speaker's changes to WebAudio, and the end of the run shown in the
// page. The JavaScript half is web_glue.js; this file holds the logic.
#include <emscripten.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/pc_core.h"
#include "platform/web/web_internal.h"
#include "platform/web/web_store.h"

// ---- The page's side (web_glue.js) ----
EM_JS(double, web_clock_ms, (), { return Module.zumpek.clock(); });
EM_ASYNC_JS(void, web_sleep_until, (double until_ms, int precise), { await Module.zumpek.sleep(until_ms, precise); });
EM_JS(int, web_next_event, (char* code, int code_len, char* key, int key_len, int* mods),
      { return Module.zumpek.nextEvent(code, code_len, key, key_len, mods); });
EM_JS(int, web_tick, (int tick), { return Module.zumpek.tick(tick); });
EM_JS(int, web_paused, (), { return Module.zumpek.paused() ? 1 : 0; });
EM_JS(void, web_frame, (const void* pixels, const int* rects, int n),
      { Module.zumpek.frame(pixels, rects, n); });
EM_JS(void, web_audio_stop, (), { Module.zumpek.audioStop(); });
EM_JS(void, web_tone, (double t_ms, int hz), { Module.zumpek.tone(t_ms, hz); });
EM_JS(void, web_end, (int status, const char* html), { Module.zumpek.end(status, UTF8ToString(html)); });
EM_JS(void, web_pace_at, (const void* p), { Module.zumpek.paceAt(p); });

namespace {

// ---- Output and the way out ----
std::string captured;   // standard output since the start: the end page shows it
bool ended = false;

void capture(const char* bytes, size_t n) { captured.append(bytes, n); }

void show_end(int status)
{
    if (ended) return;
    ended = true;
    web_end(status, web_term_html(captured).c_str());
}

void exit_hook(int status)
{
    web_store_at_exit();
    show_end(status);
    // The run is over: the page shows its end, and the program stays
    // suspended rather than unwinding through the browser's event loop.
    for (;;) web_sleep_until(INFINITY, 0);
}

struct Setup {
    Setup()
    {
        // The end page replays standard output as a terminal would show it.
        con_set_terminal(1);
        pc_capture_output(capture);
        pc_set_exit_hook(exit_hook);
    }
} setup;

// ---- Picture ----
uint32_t rgba[GFX_W * GFX_H];   // the canvas's pixels, as the page reads them
uint32_t last_rgb[16];
uint32_t lut[16];
bool need_full = true;
bool display_open = false;
std::vector<int> rects;         // x, y, w, h of what changed since the last hand-over

void convert(const GfxRect& r)
{
    const uint8_t* fb = gfx_pixels();
    int x1 = r.x1 < 0 ? 0 : r.x1, y1 = r.y1 < 0 ? 0 : r.y1;
    int x2 = r.x2 >= GFX_W ? GFX_W - 1 : r.x2, y2 = r.y2 >= GFX_H ? GFX_H - 1 : r.y2;
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; y++) {
        const uint8_t* s = fb + y * GFX_W;
        uint32_t* d = rgba + y * GFX_W;
        for (int x = x1; x <= x2; x++) d[x] = lut[s[x] & 15];
    }
    rects.insert(rects.end(), {x1, y1, x2 - x1 + 1, y2 - y1 + 1});
}

// Hands what changed to the page, which draws it at its next display frame.
void present()
{
    if (!display_open) return;
    GfxRect r[32];
    std::vector<GfxRect> dirty;
    for (;;) {
        int n = gfx_take_dirty(r, 32);
        if (n <= 0) break;
        dirty.insert(dirty.end(), r, r + n);
        if (n < 32) break;
    }
    uint32_t rgb[16];
    gfx_palette(rgb);
    if (std::memcmp(rgb, last_rgb, sizeof rgb) != 0) {
        std::memcpy(last_rgb, rgb, sizeof rgb);
        for (int i = 0; i < 16; i++)   // canvas bytes R, G, B, A in memory order
            lut[i] = 0xFF000000u | ((rgb[i] & 0xFF) << 16) | (rgb[i] & 0xFF00) | ((rgb[i] >> 16) & 0xFF);
        need_full = true;
    }
    if (!need_full && dirty.empty()) return;
    rects.clear();
    if (need_full || dirty.size() > 64) convert(GfxRect{0, 0, GFX_W - 1, GFX_H - 1});
    else
        for (const GfxRect& d : dirty) convert(d);
    need_full = false;
    if (!rects.empty()) web_frame(rgba, rects.data(), (int)rects.size() / 4);
}

// ---- Keys ----
void drain_keys()
{
    char code[32], key[32];
    int mods = 0;
    for (;;) {
        int type = web_next_event(code, sizeof code, key, sizeof key, &mods);
        if (type == 0) return;
        if (type == 3) {   // focus lost or page hidden: nothing stays held
            kb_release_all();
            continue;
        }
        int usage = web_code_usage(code);
        if (!usage) continue;
        if (type == 2) {
            kb_key_up(usage);
            continue;
        }
        HidKey k = web_map_key(code, key, mods);
        if (k.kind != HK_NONE) kb_key_down(usage, k.ascii, k.scan, be_now_us());
    }
}

// ---- Sound ----
// The speaker's changes go to the page as they happen, with their time; the
// page's audio worklet renders them (web_glue.js, audio_worklet.js).

// ---- Frame pacing, for measurements ----
// A frame ends in a wait for the next BIOS tick. The page reads these
// counters from memory: frames, ticks skipped between two frames close
// together, ticks spent away from the frame loop (four or more between two
// waits: a delay, a box), wake-ups more than 2 ms after their tick began,
// and the latest.
struct Pace {
    int32_t frames, missed, late, last_tick, away, spare;
    double worst_ms;
};
Pace pace = {0, 0, 0, -1, 0, 0, 0};

void note_frame(long long t_us)
{
    static bool shown = false;
    if (!shown) {
        shown = true;
        web_pace_at(&pace);
    }
    const int32_t tick = pc_ticks_at(t_us);
    pace.frames++;
    const int32_t gap = pace.last_tick >= 0 ? tick - pace.last_tick : 1;
    if (gap >= 2 && gap <= 3) pace.missed += gap - 1;
    else if (gap > 3) pace.away += gap - 1;
    pace.last_tick = tick;
    const double late = (be_now_us() - t_us) / 1000.0;
    if (late > 2.0) pace.late++;
    if (late > pace.worst_ms) pace.worst_ms = late;
}

// ---- Waits ----
void wait_for(long long t_us, int wake_on_key);

void wait_until(long long t_us, int wake_on_key)
{
    wait_for(t_us, wake_on_key);
    if (!wake_on_key && t_us > 0 && pc_tick_start_us(pc_ticks_at(t_us)) == t_us) note_frame(t_us);
}

void wait_for(long long t_us, int wake_on_key)
{
    for (;;) {
        // Test keys and stops by BIOS tick fall due as the clock passes their
        // tick within this wait: a wait that has come to its end is not
        // stopped by a tick that began after that end.
        long long now = be_now_us();
        int next_tick = web_tick(pc_ticks_at(now < t_us ? now : t_us));
        drain_keys();
        web_store_poll();
        now = be_now_us();
        kb_update(now);
        present();
        // The page may hold the time still (hidden, or a test's stop) at the
        // moment the clock reached it: nothing goes on until it runs again.
        if (web_paused()) {
            web_sleep_until(INFINITY, 0);
            continue;
        }
        if (wake_on_key && kb_count() > 0) return;
        if (now >= t_us) return;
        long long wake = t_us;
        long long r = kb_next_repeat_us();
        if (r >= 0 && r < wake) wake = r;
        if (next_tick >= 0) {
            long long s = pc_tick_start_us(next_tick);
            if (s < wake) wake = s;
        }
        const bool tick_wait = t_us == pc_tick_start_us(pc_ticks_at(t_us));
        web_sleep_until(web_replay_page_ms(wake), wake_on_key ? 0 : tick_wait ? 1 : 2);
    }
}

}  // namespace

// ---- Backend interface ----
long long be_now_us() { return web_replay_clock_us((long long)(web_clock_ms() * 1000.0)); }

void be_wait_until(long long t_us, int wake_on_key)
{
    wait_until(t_us, wake_on_key);
}

void be_pump()
{
    drain_keys();
    kb_update(be_now_us());
    present();
}

void be_idle_for_key()
{
    // A key wakes the wait at once; short of one it runs to the next BIOS
    // tick, so a loop that also watches the clock sees it move on time.
    const long long now = be_now_us();
    wait_until(pc_tick_start_us(pc_ticks_at(now) + 1), 1);
}

int be_open_display()
{
    display_open = true;
    need_full = true;
    return 0;
}

void be_close_display()
{
    present();
    display_open = false;
}

void be_present_now() { present(); }

void be_speaker(long long t_us, unsigned hz)
{
    web_tone(t_us / 1000.0, (int)hz);
}

void be_shutdown()
{
    present();
    web_audio_stop();
}
