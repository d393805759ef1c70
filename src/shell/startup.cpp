// Start-up, the one exit for fatal errors, and the closing box in text mode.
#include "shell/shell.h"

#include <cstring>

#include "files/files.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "play/world.h"
#include "scores/scores.h"

const char* const messages[9] = {
    "Error: Program is corrupted\n",
    "Error: Out of memory\n",
    "Error: Score.scr bad format\n",
    "Error: imposible event occur\n",
    "Error: Memory access error\n",
    "Error: Bad format in file %s\n",
    "Do you want to abandon game? ",
    "B E S T   S C O R E S",
    "Do you want to exit game? ",
};

int16_t sound_on = 1;
int16_t vsync_on = 1;
int16_t script_font = 0;

// Lines 2, 3, 5 and 6 of the exit box.
const char exit_box_text[4][40] = {
    "    Thank you for playing Zum - Pek!   ",
    "     We hope you enjoyed the maze.     ",
    "   The chasers are waiting for you...  ",
    "  Come back soon and beat your score!  ",
};

namespace {

enum { POPUP_TEXT_BYTES = 6, BOX_INNER = 39, BOX_COLUMN = 17, BOX_LINES = 8 };

// Code page 437 single-line box characters.
const char BOX_TOP_LEFT = '\xDA', BOX_HORIZONTAL = '\xC4', BOX_TOP_RIGHT = '\xBF',
           BOX_VERTICAL = '\xB3', BOX_BOTTOM_LEFT = '\xC0', BOX_BOTTOM_RIGHT = '\xD9';

// Line n (1 .. 8) of the exit box: 41 characters and a NUL.
void exit_box_line(int n, char out[BOX_INNER + 3]) {
    char left = BOX_VERTICAL, right = BOX_VERTICAL, fill = ' ';
    const char* inner = nullptr;
    switch (n) {
    case 1: left = BOX_TOP_LEFT; right = BOX_TOP_RIGHT; fill = BOX_HORIZONTAL; break;
    case 2: inner = exit_box_text[0]; break;
    case 3: inner = exit_box_text[1]; break;
    case 5: inner = exit_box_text[2]; break;
    case 6: inner = exit_box_text[3]; break;
    case 7: inner = "  :-)                             :-)  "; break;
    case 8: left = BOX_BOTTOM_LEFT; right = BOX_BOTTOM_RIGHT; fill = BOX_HORIZONTAL; break;
    default: break;
    }
    out[0] = left;
    if (inner)
        std::memcpy(out + 1, inner, BOX_INNER);
    else
        std::memset(out + 1, fill, BOX_INNER);
    out[BOX_INNER + 1] = right;
    out[BOX_INNER + 2] = 0;
}

// Closing the window leaves as "Exit Game" does.
void quit_from_window() {
    show_exit_screen();
    pc_exit(0);
}

}  // namespace

[[noreturn]] void fatal_error(const char* text) {
    closegraph();
    dos_printf("%s", text);
    pc_exit(1);
}

void startup() {
    if (registerfarbgidriver(EGAVGA_driver_far) < 0) fatal_error(messages[0]);
    if (registerfarbgifont(triplex_font_far) < 0) fatal_error(messages[0]);
    if (registerfarbgifont(european_font_far) < 0) fatal_error(messages[0]);
    if (registerfarbgifont(complex_font_far) < 0) fatal_error(messages[0]);
    if (registerfarbgifont(triplex_script_font_far) < 0) fatal_error(messages[0]);

    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) fatal_error(messages[0]);

    max_x = static_cast<int16_t>(getmaxx());
    max_y = static_cast<int16_t>(getmaxy());

    // The buffers live for the whole run; a second start-up in the same
    // process (the tests run the program more than once) reuses them.
    for (int i = 0; i < N_POPUPS; ++i) {
        if (popups[i].text) continue;
        popups[i].text = static_cast<char*>(dos_alloc(POPUP_TEXT_BYTES));
        if (!popups[i].text) fatal_error(messages[1]);
    }

    panel_image = load_image("tablero.cim");
    gameover_image = load_image("gameover.cim");

    if (!alloc_scores()) fatal_error(messages[1]);
    if (load_scores("score.scr") != 0) fatal_error(messages[2]);

    script_font = static_cast<int16_t>(installuserfont("TSCR.CHR"));

    pc_set_quit_handler(quit_from_window);
}

void show_exit_screen() {
    closegraph();
    textcolor(LIGHTGRAY);
    clrscr();
    textcolor(WHITE);
    char line[BOX_INNER + 3];
    for (int n = 1; n <= BOX_LINES; ++n) {
        gotoxy(BOX_COLUMN, n);
        exit_box_line(n, line);
        cprintf("%s\n\r", line);
    }
    textcolor(LIGHTGRAY);

    if (panel_image) dos_free(panel_image);
    panel_image = nullptr;
    if (gameover_image) dos_free(gameover_image);
    gameover_image = nullptr;
    free_scores();
}
