// The animated title and the main menu between games.
#include <cstring>

#include "shell/shell.h"
#include "state/observer.h"
#include "state/world.h"
#include "ui/ui.h"
#include "platform/dos.h"
#include "platform/graphics.h"

const char menu_items[MENU_ENTRIES][17] = {
    "New Game", "Options", "View High Scores", "Instructions", "Credits", "Exit Game",
};

static const char title_text[] = "Zum - Pek";
static const char version_text[] = "V1.0";

enum { KEY_ENTER = 13 };

void draw_title() {
    int f = installuserfont("lcom.chr");
    // The title grows from size 1 to 8, each size shown for 100 ms and then
    // erased by drawing it again in black.
    for (int16_t s = 1; s <= 8; s++) {
        setcolor(YELLOW);
        settextstyle(f, HORIZ_DIR, s);
        int16_t x = static_cast<int16_t>(max_x / 2 - textwidth(title_text) / 2);
        outtextxy(x, 10, title_text);
        delay(100);
        setcolor(BLACK);
        settextstyle(f, HORIZ_DIR, s);
        wait_vretrace();
        outtextxy(x, 10, title_text);
    }
    setcolor(YELLOW);
    settextstyle(f, HORIZ_DIR, 9);
    int16_t th = static_cast<int16_t>(textheight(title_text));
    int16_t tw = static_cast<int16_t>(textwidth(title_text));
    outtextxy(max_x / 2 - tw / 2, 10, title_text);
    // The version label stands right of the title, bottoms level.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(LIGHTRED);
    outtextxy(max_x / 2 + tw / 2 + 10, th + 10 - textheight(version_text), version_text);
}

int16_t main_menu() {
    int16_t left = 155, top = 190, right = max_x - 155, bottom = max_y - 90;
    void* saved = dos_alloc(static_cast<long>(imagesize(left, top, right, bottom)));
    if (!saved) fatal_error(messages[MSG_NO_MEMORY]);
    getimage(left, top, right, bottom, saved);

    raised_panel(left, top, right, bottom, 3, LIGHTGRAY, WHITE, DARKGRAY);
    frame_lines(165, 200, max_x - 165, max_y - 100, DARKGRAY, WHITE);
    int f = installuserfont("lcom.chr");
    settextstyle(f, HORIZ_DIR, 3);

    // One left edge for all entries, the widest one centred on the panel.
    int16_t w = 0;
    for (int16_t i = 0; i < MENU_ENTRIES; i++) {
        int16_t tw = static_cast<int16_t>(textwidth(menu_items[i]));
        if (tw > w) w = tw;
    }
    int16_t x = static_cast<int16_t>((max_x - 330) / 2 + 165 - w / 2);
    int16_t th = static_cast<int16_t>(textheight("H"));
    int16_t step = static_cast<int16_t>((max_y - 300 - th) / 6);
    int16_t y[MENU_ENTRIES];
    for (int16_t i = 0; i < MENU_ENTRIES; i++) y[i] = static_cast<int16_t>(200 + i * step + th / 4);

    setcolor(YELLOW);
    outtextxy(x, y[0], menu_items[0]);
    setcolor(BLUE);
    for (int16_t i = 1; i < MENU_ENTRIES; i++) outtextxy(x, y[i], menu_items[i]);

    // Keys typed while the title was drawn do not count.
    flush_keys();
    game_event(GAME_EVENT_SCREEN, SCREEN_MAIN_MENU);
    int16_t sel = 0;
    int16_t key = ' ';
    for (;;) {
        int16_t next = sel;
        if (key == DIR_DOWN) {
            next = static_cast<int16_t>((sel + 1) % MENU_ENTRIES);
        } else if (key == DIR_UP) {
            next = static_cast<int16_t>(sel - 1);
            if (next == -1) next = MENU_ENTRIES - 1;
        }
        if (next != sel) {
            // Stroked text covers the same pixels in any colour, so the
            // highlight moves by drawing the two entries again.
            setcolor(BLUE);
            wait_vretrace();
            outtextxy(x, y[sel], menu_items[sel]);
            setcolor(YELLOW);
            outtextxy(x, y[next], menu_items[next]);
            sel = next;
        }
        key = read_key();
        if (key == KEY_ENTER) break;
    }

    putimage(left, top, saved, COPY_PUT);
    dos_free(saved);
    return sel;
}
