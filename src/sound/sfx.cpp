// Speaker effects. Each plays to its end before returning and leaves the
// speaker silent; with sound_on at 0 none of them touches the speaker.
#include "sound/sfx.h"

#include "platform/dos.h"
#include "state/state.h"

namespace {
// Negative times wait nothing; a frequency below 1 Hz (a sweep run past
// zero) is a silent note of the same length.
void wait_ms(int16_t ms) {
    if (ms > 0) delay(static_cast<unsigned>(ms));
}

void play_tone(int16_t hz, int16_t ms) {
    if (hz > 0) sound(static_cast<unsigned>(hz));
    wait_ms(ms);
    nosound();
}

// Two interleaved rising tones, reprogrammed as fast as the machine allows.
void chirp(int16_t last) {
    for (int16_t i = 20; i <= last; ++i) {
        sound(static_cast<unsigned>(i + 100));
        sound(static_cast<unsigned>(2 * i));
    }
    nosound();
}
}  // namespace

// Each pass plays start, every step toward end, and one step beyond it.
// A step below 1 would never get there, so such a sweep plays nothing.
void sfx_sweep(int16_t start, int16_t end, int16_t step, int16_t tone_ms, int16_t repeats, int16_t gap_ms) {
    if (sound_on == 0) return;
    if (step < 1) return;
    // The counter is wider than `repeats`, so that 32767 passes end.
    for (int32_t pass = 1; pass <= repeats; ++pass) {
        int16_t f = start;
        play_tone(f, tone_ms);
        int16_t d;
        do {
            if (start > end) {
                f = static_cast<int16_t>(f - step);
                d = static_cast<int16_t>(f - end);
            } else {
                f = static_cast<int16_t>(f + step);
                d = static_cast<int16_t>(end - f);
            }
            play_tone(f, tone_ms);
        } while (d >= 0);
        wait_ms(gap_ms);
    }
}

void sfx_death() {
    if (sound_on) sfx_sweep(2000, 250, 50, 5, 2, 100);
}

void sfx_chomp() {
    if (sound_on) chirp(295);
}

void sfx_bar_drop() {
    if (sound_on) chirp(799);
}

void sfx_restart() {
    if (!sound_on) return;
    for (int i = 0; i < 4; ++i) sfx_chomp();
}
