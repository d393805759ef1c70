#!/usr/bin/env python3
"""Generates the five level sources assets/levels/nivel1.txt ... nivel5.txt.

Run:  python3 assets/gen/make_levels.py
The build compiles the committed sources with zumpek-level; it never runs
this script.

The mazes are laid out on a lattice of "rooms": room (i, j) is the 5x5 block
of cells cols 6i+1 .. 6i+5, rows 6j+1 .. 6j+5, with one wall cell between
neighbouring rooms.  An open passage between two rooms removes those five
wall cells, so every corridor is exactly five cells wide, as wide as an
actor, and actors turn only when their centre is in a room's middle.
13 x 11 rooms make a board of 79 x 67 cells (553 x 469 pixels), left of the
side panel and above the stock strip.  Each maze is mirror-symmetric, made
from a random spanning tree with some extra passages and no dead ends (but
the pockets a plan asks for with `dead_end`).

Before writing, every level is checked by walking the player over it with
the game's own movement and eating rules: every dot must be eatable, every
slot must lie across a corridor where the player notes it, and the pen's
door must be in line with a spot the chasers reach inside the pen.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "levels")

NI, NJ = 13, 11
COLS, ROWS = 6 * NI + 1, 6 * NJ + 1

EMPTY, DOT, VSLOT, HSLOT, VBAR, HBAR, WALL, HDOOR, VDOOR = 0, 1, 2, 4, 6, 8, 10, 14, 16
CHARS = {EMPTY: " ", DOT: ".", VSLOT: "|", HSLOT: "-", VBAR: "v", HBAR: "h", WALL: "#",
         HDOOR: "=", VDOOR: '"'}

LEVELS = [
    # number, seed, extra passages, pen rooms (row 5), tunnel rows, tunnel cols,
    # slot pairs, chasers, prey, parameters
    dict(number=1, seed=11, extra=0.30, pen=0, trows=[], tcols=[], slots=4,
         tile="wall1.cim", outline=9, bar_stock=7, chase_odds=5, flee_odds=4, bar_life=150,
         chasers=["chaser1.c8", "chaser2.c8", "chaser1.c8", "chaser2.c8"], prey=["prey1.c8", "prey2.c8"]),
    dict(number=2, seed=23, extra=0.25, pen=3, trows=[2, 8], tcols=[], slots=4,
         tile="wall2.cim", outline=10, bar_stock=6, chase_odds=6, flee_odds=3, bar_life=130,
         chasers=["chaser1.c8", "chaser2.c8", "chaser3.c8", "chaser1.c8", "chaser2.c8"],
         prey=["prey1.c8", "prey2.c8"]),
    dict(number=3, seed=37, extra=0.20, pen=0, trows=[5], tcols=[3], slots=3,
         tile="wall3.cim", outline=12, bar_stock=5, chase_odds=9, flee_odds=3, bar_life=110,
         chasers=["chaser3.c8", "chaser2.c8", "chaser1.c8", "chaser1.c8", "chaser2.c8", "chaser3.c8"],
         prey=["prey2.c8", "prey1.c8"]),
    dict(number=4, seed=41, extra=0.18, pen=3, trows=[], tcols=[], slots=3,
         tile="wall4.cim", outline=6, bar_stock=4, chase_odds=6, flee_odds=2, bar_life=95,
         chasers=["chaser2.c8", "chaser1.c8", "chaser3.c8", "chaser2.c8"],
         prey=["prey1.c8", "prey2.c8"]),
    # The last level is clearly the hardest: seven chasers that follow the
    # player fifteen times in sixteen, bars that stand only 60 frames,
    # tunnels only at the sides (the pair through the top and bottom edges,
    # tcols=[2], made it easier than level 4), a pocket beside each side
    # tunnel of row 3, and the player starting at the bottom edge.
    dict(number=5, seed=53, extra=0.15, pen=5, trows=[3, 8], tcols=[], slots=2,
         dead_end=[((1, 3), (2, 3))], player_room=(6, 10),
         tile="wall5.cim", outline=13, bar_stock=3, chase_odds=16, flee_odds=2, bar_life=60,
         chasers=["chaser1.c8", "chaser3.c8", "chaser2.c8", "chaser1.c8", "chaser3.c8",
                  "chaser2.c8", "chaser1.c8"],
         prey=["prey2.c8", "prey1.c8"]),
]

PEN_ROW = 5
PLAYER_ROOM = (6, 9)


def centre(i, j):
    return 6 * i + 3, 6 * j + 3


def build(plan):
    rnd = random.Random(plan["seed"])
    pen_w = plan["pen"]
    pen = set()
    if pen_w:
        for i in range(6 - pen_w // 2, 6 + pen_w // 2 + 1):
            pen.add((i, PEN_ROW))
    half = [(i, j) for i in range(7) for j in range(NJ) if (i, j) not in pen]
    half_set = set(half)
    # edges as frozensets of two rooms; only the left half (i <= 6) is made,
    # the right half mirrors it
    edges = set()

    def neighbours(n):
        i, j = n
        for di, dj in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            m = (i + di, j + dj)
            if m in half_set:
                yield m

    # random spanning tree (depth first)
    start = (0, 0)
    seen = {start}
    stack = [start]
    while stack:
        n = stack[-1]
        nxt = [m for m in neighbours(n) if m not in seen]
        if not nxt:
            stack.pop()
            continue
        m = rnd.choice(nxt)
        seen.add(m)
        edges.add(frozenset((n, m)))
        stack.append(m)
    assert seen == half_set
    tree = set(edges)
    # extra passages make loops
    for n in half:
        for m in neighbours(n):
            if n < m and rnd.random() < plan["extra"]:
                edges.add(frozenset((n, m)))

    def full_degree(n):
        # degree in the mirrored maze: a room in column 6 also gets its mirror edge
        d = sum(1 for e in edges if n in e)
        if n[0] == 6 and frozenset(((5, n[1]), n)) in edges:
            d += 1
        return d

    # no dead ends (a room on the board's edge with a tunnel counts that exit)
    def tunnel_exits(n):
        i, j = n
        return (i == 0 and j in plan["trows"]) + (j in (0, NJ - 1) and i in plan["tcols"])

    changed = True
    while changed:
        changed = False
        for n in half:
            if full_degree(n) + tunnel_exits(n) < 2:
                opts = [m for m in neighbours(n) if frozenset((n, m)) not in edges]
                if n[0] == 6:
                    opts = [m for m in opts if m[0] == 6] or opts
                m = rnd.choice(opts)
                edges.add(frozenset((n, m)))
                changed = True

    # passages the plan closes again (loops only: the maze stays one piece
    # and has no dead ends), to make a level harder without redrawing it
    # and "dead_end" passages, closed where the plan means a room with one way
    # out: a pocket a chaser can corner the player in
    closed = {frozenset(e) for e in plan.get("close", []) + plan.get("dead_end", [])}
    pockets = {n for e in plan.get("dead_end", []) for n in e}
    assert closed <= edges - tree, "level %d: only extra passages can be closed" % plan["number"]
    kept = edges - closed
    for n in half:
        d = sum(1 for e in kept if n in e)
        if n[0] == 6 and frozenset(((5, n[1]), n)) in kept:
            d += 1
        assert d + tunnel_exits(n) >= (1 if n in pockets else 2), \
            "level %d: closing makes a dead end at %s" % (plan["number"], n)

    # mirror
    def mirror(n):
        return (12 - n[0], n[1])

    all_edges = set(kept)
    for e in kept:
        a, b = tuple(e)
        all_edges.add(frozenset((mirror(a), mirror(b))))
    # the pen's own passages
    pen_list = sorted(pen)
    for a, b in zip(pen_list, pen_list[1:]):
        all_edges.add(frozenset((a, b)))

    grid = [[WALL] * COLS for _ in range(ROWS)]

    def carve(c1, r1, c2, r2, code=EMPTY):
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                grid[r][c] = code

    for i in range(NI):
        for j in range(NJ):
            carve(6 * i + 1, 6 * j + 1, 6 * i + 5, 6 * j + 5)
    for e in all_edges:
        (i1, j1), (i2, j2) = sorted(e)
        if j1 == j2:  # side by side: open the wall column between them
            carve(6 * i2, 6 * j1 + 1, 6 * i2, 6 * j1 + 5)
        else:
            carve(6 * i1 + 1, 6 * j2, 6 * i1 + 5, 6 * j2)
    for j in plan["trows"]:
        carve(0, 6 * j + 1, 0, 6 * j + 5)
        carve(COLS - 1, 6 * j + 1, COLS - 1, 6 * j + 5)
    for i in plan["tcols"]:
        for ii in {i, 12 - i}:
            carve(6 * ii + 1, 0, 6 * ii + 5, 0)
            carve(6 * ii + 1, ROWS - 1, 6 * ii + 5, ROWS - 1)

    # dots along the centre lines of every room outside the pen, every
    # other cell: the middle, and the two cells each side of an open passage
    for i in range(NI):
        for j in range(NJ):
            if (i, j) in pen:
                continue
            cx, cy = centre(i, j)
            grid[cy][cx] = DOT
            if grid[cy][cx + 3] != WALL:
                grid[cy][cx + 2] = DOT
            if grid[cy][cx - 3] != WALL:
                grid[cy][cx - 2] = DOT
            if grid[cy + 3][cx] != WALL:
                grid[cy + 2][cx] = DOT
            if grid[cy - 3][cx] != WALL:
                grid[cy - 2][cx] = DOT

    door = None
    if pen:
        # the door: a horizontal band in the passage below the middle pen room
        dc, dr = 6 * 6 + 1, 6 * PEN_ROW + 6
        carve(dc, dr, dc + 4, dr)
        grid[dr][dc] = HDOOR
        door = (dc, dr)

    # bar slots: pairs of mirrored passages, away from the pen, the start and
    # the tunnels
    player_room = plan.get("player_room", PLAYER_ROOM)
    banned = set(pen) | {player_room, (6, PEN_ROW + 1)}
    cands = sorted((tuple(sorted(e)) for e in edges
                    if not (set(e) & banned) and max(n[0] for n in e) <= 5),
                   key=lambda e: (e[0], e[1]))
    rnd.shuffle(cands)
    slots = []
    used = set()
    for a, b in cands:
        if len(slots) >= 2 * plan["slots"]:
            break
        if a in used or b in used or frozenset((a, b)) in closed:
            continue
        used |= {a, b}
        for (i1, j1), (i2, j2) in ((a, b), (mirror(b), mirror(a))):
            if j1 == j2:  # side by side: a vertical slot across the passage
                c, r = 6 * max(i1, i2), 6 * j1 + 1
                grid[r][c] = VSLOT
            else:  # one above the other: a horizontal slot
                c, r = 6 * i1 + 1, 6 * max(j1, j2)
                grid[r][c] = HSLOT
            slots.append((c, r))
    assert len(slots) == 2 * plan["slots"], "not enough places for slots"

    # actors
    player = centre(*player_room) + ("Left",)
    chasers = []
    n = len(plan["chasers"])
    if pen:
        lo, hi = centre(min(pen)[0], PEN_ROW)[0], centre(max(pen)[0], PEN_ROW)[0]
        cols = [lo + (hi - lo) * k // max(n - 1, 1) for k in range(n)]
        for k, name in enumerate(plan["chasers"]):
            chasers.append((name, cols[k], centre(6, PEN_ROW)[1], "Left" if k % 2 else "Right"))
    # chasers that start free, in rooms away from the player (after the
    # penned ones, if the level has a pen)
    rooms = [(3, 1), (9, 1), (6, 3), (0, 5), (12, 5), (6, 1), (3, 5), (9, 5)]
    free = plan.get("room_chasers", []) if pen else plan["chasers"]
    for k, name in enumerate(free):
        chasers.append((name,) + centre(*rooms[k]) + ("Down" if k % 2 else "Up",))
    prey_rooms = [(0, 0), (12, 0), (0, 10), (12, 10)]
    # prey start in the corners, heading along the board's edge away from it
    prey_dirs = ["Down", "Down", "Up", "Up"]
    prey = [(name,) + centre(*prey_rooms[k]) + (prey_dirs[k],)
            for k, name in enumerate(plan["prey"])]
    return dict(grid=grid, pen=pen, door=door, slots=slots, player=player,
                chasers=chasers, prey=prey, loops=sorted(tuple(sorted(e)) for e in kept - tree))


# ---------------------------------------------------------------- checks --
def line_lets_player_in(grid, c, r, d, t):
    """The game's test of one line of cells across the player's way."""
    if d in ("U", "D"):
        if grid[t][c + 2] == HBAR:
            return False
        return all(grid[t][x] not in (WALL, HDOOR) for x in range(c - 2, c + 3))
    if grid[r + 2][t] == VBAR:
        return False
    return all(grid[y][t] not in (WALL, VDOOR) for y in range(r - 2, r + 3))


def player_can_move(grid, c, r, d):
    """The game's movement test: the clamped line beyond the block and, where
    the step wraps, every line of the block it lands on."""
    if d in ("U", "D"):
        t = max(0, min(ROWS - 1, r - 3 if d == "U" else r + 3))
    else:
        t = max(0, min(COLS - 1, c - 3 if d == "L" else c + 3))
    if not line_lets_player_in(grid, c, r, d, t):
        return False
    nc, nr = step(c, r, d)
    if abs(nc - c) + abs(nr - r) > 1:
        lines = range(nr - 2, nr + 3) if d in ("U", "D") else range(nc - 2, nc + 3)
        return all(line_lets_player_in(grid, nc, nr, d, t) for t in lines)
    return True


def step(c, r, d):
    if d == "U":
        return c, (ROWS - 3 if r == 2 else r - 1)
    if d == "D":
        return c, (2 if r + 3 == ROWS else r + 1)
    if d == "L":
        return (COLS - 3 if c == 2 else c - 1), r
    return (2 if c + 3 == COLS else c + 1), r


def check(plan, lv):
    grid = lv["grid"]
    start = lv["player"][:2]
    seen = {start}
    todo = [start]
    noted = set()
    while todo:
        c, r = todo.pop()
        for d in "UDLR":
            if player_can_move(grid, c, r, d):
                n = step(c, r, d)
                # the slot the step notes (ordinary steps only)
                if abs(n[0] - c) + abs(n[1] - r) == 1:
                    nc, nr = n
                    cell = {"U": (nc - 2, nr - 2, HSLOT), "D": (nc - 2, nr + 2, HSLOT),
                            "L": (nc - 2, nr - 2, VSLOT), "R": (nc + 2, nr - 2, VSLOT)}[d]
                    if grid[cell[1]][cell[0]] == cell[2]:
                        noted.add(cell[:2])
                if n not in seen:
                    seen.add(n)
                    todo.append(n)
    eatable = set()
    for c, r in seen:
        for dc, dr in ((0, -2), (0, 0), (0, 2), (-2, 0), (2, 0)):
            eatable.add((c + dc, r + dr))
    dots = {(c, r) for r in range(ROWS) for c in range(COLS) if grid[r][c] == DOT}
    assert dots <= eatable, "level %d: dots out of reach: %s" % (
        plan["number"], sorted(dots - eatable)[:5])
    assert set(lv["slots"]) <= noted, "level %d: slots never passed: %s" % (
        plan["number"], sorted(set(lv["slots"]) - noted))
    assert len(lv["slots"]) >= 4
    for name, c, r, _ in lv["chasers"] + lv["prey"]:
        assert 2 <= c <= COLS - 3 and 2 <= r <= ROWS - 3
        assert all(grid[y][x] not in (WALL,) for y in range(r - 2, r + 3)
                   for x in range(c - 2, c + 3)), (name, c, r)
    starts = [(c, r) for _, c, r, _ in lv["chasers"] + lv["prey"]]
    assert len(set(starts)) == len(starts), "two monsters share a start cell"
    if lv["door"]:
        dc, dr = lv["door"]
        # a chaser whose centre is (dc + 2, dr - 3) finds the door below it
        assert (dc + 2, dr - 3) == centre(6, PEN_ROW)
        # every penned chaser stands in line with the door
        for _, c, r, _ in lv["chasers"][:len(plan["chasers"])]:
            assert r == dr - 3
    check_sound(plan, lv)
    return len(dots)


def check_sound(plan, lv):
    """Rules that keep a level winnable and its grid whole in play."""
    grid, n = lv["grid"], plan["number"]
    assert COLS <= 79 and ROWS <= 68, "level %d: larger than the play area" % n
    # a bar dropped into a slot lands on its drop cell: no dot may lie there
    for c, r in lv["slots"]:
        drop = (c + 4, r) if grid[r][c] == HSLOT else (c, r + 4)
        assert grid[drop[1]][drop[0]] != DOT, "level %d: dot in the drop cell %s" % (n, drop)
    # every bar standing at once has a timer (10 of them): at most the stock
    # plus one bar per prey captured can stand
    assert min(len(lv["slots"]), plan["bar_stock"] + len(lv["prey"])) <= 10, "level %d: bars" % n
    # an opening in an edge has its mirror at the other edge
    for r in range(ROWS):
        assert (grid[r][0] == WALL) == (grid[r][COLS - 1] == WALL), "level %d: row %d" % (n, r)
    for c in range(COLS):
        assert (grid[0][c] == WALL) == (grid[ROWS - 1][c] == WALL), "level %d: column %d" % (n, c)
    # the door flag goes with a door cell; the pen holds no dot
    doors = [(c, r) for r in range(ROWS) for c in range(COLS) if grid[r][c] in (HDOOR, VDOOR)]
    assert bool(lv["door"]) == bool(doors), "level %d: door flag and door cells" % n
    for i, j in lv["pen"]:
        for r in range(6 * j, 6 * j + 7):
            for c in range(6 * i, 6 * i + 7):
                assert grid[r][c] != DOT, "level %d: dot in the pen at (%d, %d)" % (n, c, r)
    if lv["door"]:
        dc, dr = lv["door"]
        assert all(grid[dr][c] != DOT for c in range(dc, dc + 5)), "level %d: dot in the door" % n


def write(plan, lv):
    lines = ["# Level %d, generated by assets/gen/make_levels.py" % plan["number"],
             "level %d" % plan["number"],
             "tile %s" % plan["tile"],
             "outline %d" % plan["outline"],
             "start_slot horizontal",
             "bar_stock %d" % plan["bar_stock"],
             "chase_odds %d" % plan["chase_odds"],
             "flee_odds %d" % plan["flee_odds"],
             "bar_life %d" % plan["bar_life"],
             "door %d" % (1 if lv["door"] else 0),
             "player %d %d %s" % lv["player"]]
    for ch in lv["chasers"]:
        lines.append("chaser %s %d %d %s" % ch)
    for p in lv["prey"]:
        lines.append("prey %s %d %d %s" % p)
    lines.append("map")
    for row in lv["grid"]:
        lines.append("".join(CHARS[v] for v in row))
    lines.append("end")
    with open(os.path.join(OUT, "nivel%d.txt" % plan["number"]), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for plan in LEVELS:
        lv = build(plan)
        n = check(plan, lv)
        write(plan, lv)
        print("nivel%d.txt: %d dots, %d slots, %s" % (
            plan["number"], n, len(lv["slots"]), "pen" if lv["door"] else "no pen"))


if __name__ == "__main__":
    main()
