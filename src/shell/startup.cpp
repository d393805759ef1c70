// Start-up and the closing box in text mode.
#include "shell/shell.h"

#include <cstring>

#include "files/files.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/file_notes.h"
#include "platform/graphics.h"
#include "state/world.h"
#include "scores/scores.h"

// Lines 2, 3, 5 and 6 of the exit box.
const char exit_box_text[4][40] = {
    "    Thank you for playing Zum - Pek!   ",
    "     We hope you enjoyed the maze.     ",
    "   The chasers are waiting for you...  ",
    "  Come back soon and beat your score!  ",
};

namespace {

// Each row is 41 characters wide, 39 inside plus two borders, so from column 17 the box reaches
// column 57.
enum { BOX_INNER = 39, BOX_COLUMN = 17, BOX_LINES = 8 };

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
    // An inner text must supply at least 39 characters, because memcpy copies that many without
    // looking for a NUL.
    if (inner)
        std::memcpy(out + 1, inner, BOX_INNER);
    else
        std::memset(out + 1, fill, BOX_INNER);
    // Index 0 is the left border, 1 to 39 the inside, 40 the right border and 41 the NUL, which
    // fills the 42 bytes.
    out[BOX_INNER + 1] = right;
    out[BOX_INNER + 2] = 0;
}

// Closing the window leaves as "Exit Game" does.
void quit_from_window() {
    show_exit_screen();
    pc_exit(0);
}

}  // namespace

void startup() {
    // The driver and fonts are linked into the program and must be registered before initgraph; a
    // negative result means that the data was rejected.
    if (registerfarbgidriver(EGAVGA_driver_far) < 0) fatal_error(messages[MSG_CORRUPTED]);
    if (registerfarbgifont(triplex_font_far) < 0) fatal_error(messages[MSG_CORRUPTED]);
    if (registerfarbgifont(european_font_far) < 0) fatal_error(messages[MSG_CORRUPTED]);
    if (registerfarbgifont(complex_font_far) < 0) fatal_error(messages[MSG_CORRUPTED]);
    if (registerfarbgifont(triplex_script_font_far) < 0) fatal_error(messages[MSG_CORRUPTED]);

    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) fatal_error(messages[MSG_CORRUPTED]);

    // These are the largest coordinates, not the sizes (639 and 479 in this mode), and can be read
    // only once graphics mode is on.
    max_x = static_cast<int16_t>(getmaxx());
    max_y = static_cast<int16_t>(getmaxy());

    // The buffers live for the whole run (world_free releases them).
    if (!alloc_popup_texts()) fatal_error(messages[MSG_NO_MEMORY]);

    panel_image = load_image("tablero.cim");
    gameover_image = load_image("gameover.cim");

    if (!alloc_scores()) fatal_error(messages[MSG_NO_MEMORY]);
    if (load_scores("score.scr") != 0) {
        // The refusal is noted first because fatal_error does not return.
        pc_note_file_refused("score.scr");
        fatal_error(messages[MSG_BAD_SCORES]);
    }

    script_font = static_cast<int16_t>(installuserfont("TSCR.CHR"));

    // Set last, since the handler closes graphics and frees the pictures and scores, which are all
    // in place by now.
    pc_set_quit_handler(quit_from_window);
}

void show_exit_screen() {
    // Graphics mode must end before the text-mode calls below can draw the box.
    closegraph();
    textcolor(LIGHTGRAY);
    clrscr();
    textcolor(WHITE);
    char line[BOX_INNER + 3];
    for (int n = 1; n <= BOX_LINES; ++n) {
        gotoxy(BOX_COLUMN, n);
        exit_box_line(n, line);
        // cprintf does not turn a line feed into a new line by itself, hence the explicit carriage
        // return. After row 8 the cursor rests at the left edge below the box.
        cprintf("%s\n\r", line);
    }
    textcolor(LIGHTGRAY);

    world_free_pictures();
    free_scores();
}
