// A small 80x25 colour terminal: replays the program's standard output and
// gives what the screen would show as HTML, for the page at the end of a run.
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/web/web_internal.h"

namespace {

// Parses text byte by byte in web_term_html, which updates one Term held on the stack, then walks
// the finished grid to build the HTML. Printable characters go through put, which stamps them with
// the current colour and blink; escape sequences change those attributes, move the cursor or clear
// the grid. Only the final screen is returned, so rows that scrolled off the top are lost. Nothing
// is kept between calls.
enum { COLS = 80, ROWS = 25 };

struct Cell { unsigned ch; int colour; bool blink; };

struct Term {
    Cell cells[ROWS][COLS];
    int row = 0, col = 0;
    int colour = 7;
    bool blink = false;
    // Stays -1 until a character is put, so an untouched or just cleared screen gives an empty
    // string.
    int last_row = -1;   // lowest row anything was written to

    Term() { clear(); }
    // Leaves the current colour and blink alone: text after a clear keeps the attributes set
    // before it.
    void clear()
    {
        for (auto& r : cells)
            for (Cell& c : r) c = Cell{' ', 7, false};
        row = col = 0;
        last_row = -1;
    }
    void scroll()
    {
        for (int r = 1; r < ROWS; r++)
            for (int c = 0; c < COLS; c++) cells[r - 1][c] = cells[r][c];
        for (Cell& c : cells[ROWS - 1]) c = Cell{' ', 7, false};
        row = ROWS - 1;
        // The written rows have moved up by one, so the mark follows them.
        if (last_row > 0) last_row--;
    }
    void line_feed()
    {
        // Standard output reaches a terminal through its line discipline,
        // which turns each LF into CR LF.
        col = 0;
        if (++row >= ROWS) scroll();
    }
    void put(unsigned ch)
    {
        // The wrap waits for the next character: col may rest at 80 after a full line, and a
        // newline arriving then moves down one row, not two.
        if (col >= COLS) line_feed();
        cells[row][col] = Cell{ch, colour, blink};
        if (row > last_row) last_row = row;
        col++;
    }
    // SGR parameters: colours 30-37 and 90-97 (ANSI order), 5/25 blink, 0 reset.
    void sgr(const std::vector<int>& ps)
    {
        if (ps.empty()) {
            colour = 7;
            blink = false;
        }
        for (int p : ps) {
            if (p == 0) {
                colour = 7;
                blink = false;
            } else if (p == 5) {
                blink = true;
            } else if (p == 25) {
                blink = false;
            } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
                int a = p % 10;   // ANSI: bit 0 red, bit 1 green, bit 2 blue
                // Swaps the red and blue bits to get the palette's order: 31 has a = 1 and gives
                // 4, 91 gives 12, and 33 has a = 3 and gives 6.
                int pc = ((a & 1) << 2) | (a & 2) | ((a & 4) >> 2);
                colour = pc + (p >= 90 ? 8 : 0);
            }
        }
    }
};

void escape_into(std::string& out, unsigned ch)
{
    switch (ch) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    default: break;
    }
    char u[4];
    out.append(u, (size_t)utf8_encode(ch, u));
}

}  // namespace

std::string web_term_html(const std::string& text)
{
    Term t;
    const unsigned char* p = (const unsigned char*)text.data();
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned c = *p++;
        if (c == 0x1B && p < end && *p == '[') {
            // CSI: parameters, then the final byte.
            p++;
            std::vector<int> ps;
            int v = -1;
            while (p < end && ((*p >= '0' && *p <= '9') || *p == ';')) {
                if (*p == ';') {
                    // An omitted parameter counts as 0, so ";5" gives 0 and 5.
                    ps.push_back(v < 0 ? 0 : v);
                    v = -1;
                } else {
                    v = (v < 0 ? 0 : v * 10) + (*p - '0');
                    // Capped so that a long run of digits cannot overflow the int.
                    if (v > 9999) v = 9999;
                }
                p++;
            }
            // A bare "m" leaves the list empty, which sgr takes as a reset.
            if (v >= 0) ps.push_back(v);
            if (p >= end) break;
            unsigned char f = *p++;
            if (f == 'm') {
                t.sgr(ps);
            } else if (f == 'H' || f == 'f') {
                // Positions count from 1, and a missing or zero one means 1: "3;10" lands on row
                // 2, column 9 of the grid. Larger values stop at the last row or column.
                int r = ps.size() > 0 && ps[0] > 0 ? ps[0] : 1;
                int col = ps.size() > 1 && ps[1] > 0 ? ps[1] : 1;
                t.row = r > ROWS ? ROWS - 1 : r - 1;
                t.col = col > COLS ? COLS - 1 : col - 1;
            } else if (f == 'J' && !ps.empty() && ps[0] == 2) {
                // clear also homes the cursor, but this sequence must leave it in place.
                int r = t.row, col = t.col;
                t.clear();
                t.row = r;
                t.col = col;
            }
            // Sequences with other final bytes are consumed without effect.
            continue;
        }
        if (c == '\n') {
            t.line_feed();
            continue;
        }
        if (c == '\r') {
            t.col = 0;
            continue;
        }
        if (c < 0x20) continue;
        // UTF-8 sequence.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the lead byte's payload bits: E2 94 80 starts as 2, then becomes 0x94 and finally
        // 0x2500.
        if (more) c &= 0x3F >> more;
        // Stops at a byte that is no continuation, leaving it to be read as the next character.
        for (; more > 0 && p < end && (*p & 0xC0) == 0x80; more--) c = (c << 6) | (*p++ & 0x3F);
        t.put(c);
    }

    std::string html;
    for (int r = 0; r <= t.last_row; r++) {
        int last = COLS - 1;
        while (last >= 0 && t.cells[r][last].ch == ' ') last--;
        int open_colour = -1;
        bool open_blink = false;
        for (int c = 0; c <= last; c++) {
            const Cell& cell = t.cells[r][c];
            // Blanks take the colour of the run they stand in.
            bool blank = cell.ch == ' ';
            // -1 means no span is open yet, so the first cell opens one even when blank.
            if (open_colour < 0 || (!blank && (cell.colour != open_colour || cell.blink != open_blink))) {
                if (open_colour >= 0) html += "</span>";
                open_colour = cell.colour;
                open_blink = cell.blink;
                html += "<span class=\"c" + std::to_string(open_colour) + (open_blink ? " bl" : "") + "\">";
            }
            escape_into(html, cell.ch);
        }
        if (open_colour >= 0) html += "</span>";
        html += '\n';
    }
    return html;
}
