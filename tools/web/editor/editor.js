// The level designer's page. It comes after the WebAssembly module's loader
// in editor.js: the module (editor_api.cpp) holds the level codec, the
// checker of zumpek-level and the game's board drawing; this half keeps
// the level being drawn, its tools, undo and storage.
//
// The level is kept as the codec's fields: {tag, tile, cols, rows, outline,
// start_slot, bar_stock, chase_odds, flee_odds, bar_life, door,
// player: [col, row, dir], chasers: [[set, col, row, dir], ...], prey: [...],
// grid: [code, ...] row by row}.
(function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var STORE = 'zumpek-designer';
  var KEEP = '/keep', TRY = '/keep/try';    // the player's storage, shared with the game's page
  // Cell codes of the level format.
  var C = { EMPTY: 0, DOT: 1, VSLOT: 2, HSLOT: 4, VBAR: 6, HBAR: 8, WALL: 10, HDOOR: 14, VDOOR: 16 };
  var DIRS = [[72, 'Up'], [80, 'Down'], [75, 'Left'], [77, 'Right']];
  var COLOURS = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey', 'dark grey',
                 'light blue', 'light green', 'light cyan', 'light red', 'light magenta', 'yellow', 'white'];
  // What each tool puts in a cell (a cell code), or what it places.
  var TOOLS = [
    { id: 'wall', key: 'w', name: 'Wall', code: C.WALL },
    { id: 'dot', key: 'd', name: 'Dot', code: C.DOT },
    { id: 'empty', key: 'e', name: 'Empty', code: C.EMPTY },
    { id: 'vslot', key: 'v', name: 'Slot, vertical', code: C.VSLOT },
    { id: 'hslot', key: 'h', name: 'Slot, horizontal', code: C.HSLOT },
    { id: 'pen', key: 'n', name: 'Pen (drag a box)' },
    { id: 'hdoor', key: 'o', name: 'Door, horizontal', code: C.HDOOR },
    { id: 'vdoor', key: 'i', name: 'Door, vertical', code: C.VDOOR },
    { id: 'player', key: 'p', name: 'Player start' },
    { id: 'chaser', key: 'c', name: 'Chaser start' },
    { id: 'prey', key: 'r', name: 'Prey start' },
  ];
  var NAMES = {};   // cell code -> its name in the status line
  NAMES[C.EMPTY] = 'empty'; NAMES[C.DOT] = 'dot'; NAMES[C.VSLOT] = 'vertical slot';
  NAMES[C.HSLOT] = 'horizontal slot'; NAMES[C.VBAR] = 'standing vertical bar';
  NAMES[C.HBAR] = 'standing horizontal bar'; NAMES[C.WALL] = 'wall'; NAMES[C.HDOOR] = 'horizontal door';
  NAMES[C.VDOOR] = 'vertical door';

  var $ = function (id) { return document.getElementById(id); };
  var info = null;          // the shipped data: tiles, sprites, levels, cell_px, play_cols, play_rows
  var L = null;             // the level being drawn
  var problems = [];        // the checker's: [col, row, text]
  var undoStack = [], redoStack = [];
  var tool = 'wall';
  var zoom = 2, zoomAuto = true;
  var cursor = { col: 1, row: 1 };
  var lit = -1;             // the problem picked in the list
  var sprites = {};         // "set/k" -> canvas
  var E = window.Editor = { ready: false, checks: 0, lastMs: 0, checkMs: 0, cspViolations: 0 };
  // The page runs under a strict content security policy: anything it
  // blocks is counted (the tests expect none).
  document.addEventListener('securitypolicyviolation', function () { E.cspViolations++; });

  // ---- The module ----
  function text(ptr) { return UTF8ToString(ptr); }
  function call(name, types, args) { return ccall(name, 'number', types, args); }

  function handIn(l) {
    var ptr = _ed_begin(l.cols, l.rows);
    HEAPU8.set(l.grid, ptr);
    _ed_header(l.tag, l.outline, l.start_slot, l.bar_stock, l.chase_odds, l.flee_odds, l.bar_life, l.door,
               l.player[0], l.player[1], l.player[2]);
    call('ed_tile', ['string'], [l.tile]);
    l.chasers.forEach(function (m) { call('ed_monster', ['number', 'string', 'number', 'number', 'number'], [0, m[0], m[1], m[2], m[3]]); });
    l.prey.forEach(function (m) { call('ed_monster', ['number', 'string', 'number', 'number', 'number'], [1, m[0], m[1], m[2], m[3]]); });
  }
  function number(l) {
    var n = l.tag / info.tag_factor;
    return n >= 1 && n <= 5 && n === Math.floor(n) ? n : 1;
  }
  // Either a level or {error}; the level being drawn is not touched.
  function parseLevel(bytes, isText) {
    var p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    var r = JSON.parse(text(_ed_import(p, bytes.length, isText ? 1 : 0)));
    _free(p);
    return r;
  }
  function levelBytes(l, asNumber) {
    handIn(l);
    var p = _ed_bin(asNumber || 0);
    return HEAPU8.slice(p, p + _ed_bin_size());
  }
  function levelSource(l) { handIn(l); return text(_ed_source()); }

  // ---- Messages ----
  function say(msg, ok) {
    var m = $('message');
    m.textContent = msg;
    m.className = ok ? 'ok' : '';
    m.hidden = !msg;
  }

  // ---- Drawing ----
  function spriteCanvas(set, k) {
    var key = set + '/' + k;
    if (sprites[key] !== undefined) return sprites[key];
    var p = call('ed_sprite', ['string', 'number'], [set, k]);
    var c = null;
    if (p) {
      c = document.createElement('canvas');
      c.width = c.height = 35;
      c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.slice(p, p + 35 * 35 * 4)), 35, 35), 0, 0);
    }
    sprites[key] = c;
    return c;
  }
  function dirImage(dir) { return { 77: 0, 80: 2, 75: 4, 72: 6 }[dir] || 0; }

  // The largest whole zoom, up to 3, at which the grid fits beside the
  // tools and the side panel; at least 1.
  function fitZoom() {
    var room = window.innerWidth - $('tools').offsetWidth - 360;
    return Math.max(1, Math.min(3, Math.floor(room / (L.cols * info.cell_px))));
  }

  function drawBoard() {
    var px = info.cell_px, w = L.cols * px, h = L.rows * px;
    if (zoomAuto) { zoom = fitZoom(); $('zoom').value = 'auto'; }
    var board = $('board'), over = $('overlay');
    if (board.width !== w || board.height !== h) { board.width = w; board.height = h; }
    var p = _ed_render();
    board.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.slice(p, p + w * h * 4)), w, h), 0, 0);
    board.style.width = (w * zoom) + 'px';
    board.style.height = (h * zoom) + 'px';
    if (over.width !== w * zoom || over.height !== h * zoom) { over.width = w * zoom; over.height = h * zoom; }
  }

  function drawOverlay(drag) {
    var over = $('overlay'), g = over.getContext('2d'), s = info.cell_px * zoom;
    g.clearRect(0, 0, over.width, over.height);
    // Actors: their picture faded over the cells, their 5x5 block outlined.
    function actor(set, k, col, row, colour, label) {
      var x = (col - 2) * s, y = (row - 2) * s, c = spriteCanvas(set, k);
      g.globalAlpha = 0.6;
      if (c) { g.imageSmoothingEnabled = false; g.drawImage(c, x, y, 5 * s, 5 * s); }
      g.globalAlpha = 1;
      g.strokeStyle = colour;
      g.lineWidth = 1;
      g.strokeRect(x + 0.5, y + 0.5, 5 * s - 1, 5 * s - 1);
      g.fillStyle = colour;
      g.font = Math.max(9, 4 * zoom + 3) + 'px sans-serif';
      g.fillText(label, x + 2, y + Math.max(9, 4 * zoom + 3));
    }
    actor('sprites.c8', dirImage(L.player[2]), L.player[0], L.player[1], '#7f7', 'P');
    L.chasers.forEach(function (m, i) { actor(m[0], dirImage(m[3]), m[1], m[2], '#f77', 'C' + (i + 1)); });
    L.prey.forEach(function (m, i) { actor(m[0], 0, m[1], m[2], '#7cf', 'R' + (i + 1)); });
    // The checker's marks: each refusal on its cell, numbered as in the list.
    problems.forEach(function (p, i) {
      if (p[0] < 0) return;
      var x = p[0] * s, y = p[1] * s;
      g.lineWidth = i === lit ? 3 : 2;
      g.strokeStyle = i === lit ? '#fff' : '#f33';
      g.strokeRect(x - 1, y - 1, s + 2, s + 2);
      g.fillStyle = '#f33';
      g.font = Math.max(9, 4 * zoom + 2) + 'px sans-serif';
      g.fillText(String(i + 1), x + s + 2, y + s);
    });
    if (drag) {
      g.strokeStyle = '#ff0';
      g.lineWidth = 1;
      var c0 = Math.min(drag.c0, drag.c1), r0 = Math.min(drag.r0, drag.r1);
      g.strokeRect(c0 * s + 0.5, r0 * s + 0.5, (Math.abs(drag.c1 - drag.c0) + 1) * s - 1, (Math.abs(drag.r1 - drag.r0) + 1) * s - 1);
    }
    if (document.activeElement === over) {
      g.strokeStyle = '#88f';
      g.lineWidth = 1;
      g.strokeRect(cursor.col * s + 0.5, cursor.row * s + 0.5, s - 1, s - 1);
    }
  }

  function showProblems() {
    var ol = $('problems');
    ol.textContent = '';
    problems.forEach(function (p, i) {
      var li = document.createElement('li');
      li.textContent = p[2];
      if (p[0] < 0) li.className = 'whole';
      if (i === lit) li.className += ' lit';
      li.addEventListener('click', function () {
        lit = lit === i ? -1 : i;
        if (p[0] >= 0) { cursor.col = p[0]; cursor.row = p[1]; }
        showProblems();
        drawOverlay();
      });
      ol.appendChild(li);
    });
    var v = $('verdict');
    v.textContent = problems.length ? problems.length + (problems.length === 1 ? ' refusal' : ' refusals') : 'the level can be played';
    v.className = problems.length ? 'bad' : 'ok';
  }

  // After every change: the checker, the board, the marks. `t0` is when
  // the change began (the input event), for the time to the marks.
  function refresh(t0) {
    if (t0 === undefined) t0 = performance.now();
    var c0 = performance.now();
    handIn(L);
    problems = JSON.parse(text(_ed_check(number(L))));
    E.checkMs = performance.now() - c0;
    if (lit >= problems.length) lit = -1;
    drawBoard();
    drawOverlay();
    E.lastMs = performance.now() - t0;
    E.checks++;
    showProblems();
    hover();
  }

  // ---- Storage and undo ----
  function save() {
    try { localStorage.setItem(STORE, JSON.stringify({ level: L })); } catch (e) { say('The browser keeps no work for this page: ' + e.message); }
  }
  function snapshot() { return JSON.stringify(L); }
  function beginChange() {
    undoStack.push(snapshot());
    if (undoStack.length > 500) undoStack.shift();
    redoStack = [];
    buttons();
  }
  // A change that turned out to change nothing leaves no undo step.
  function endChange() {
    if (undoStack.length && undoStack[undoStack.length - 1] === snapshot()) undoStack.pop();
    save();
    buttons();
  }
  function undo() {
    if (!undoStack.length) return;
    redoStack.push(snapshot());
    L = JSON.parse(undoStack.pop());
    changedWhole();
  }
  function redo() {
    if (!redoStack.length) return;
    undoStack.push(snapshot());
    L = JSON.parse(redoStack.pop());
    changedWhole();
  }
  function buttons() {
    $('undo').disabled = !undoStack.length;
    $('redo').disabled = !redoStack.length;
  }
  function changedWhole(t0) {
    save();
    buttons();
    fillForms();
    refresh(t0);
  }
  // A whole new level (import, shipped, new): one undo step.
  function replaceLevel(l, msg) {
    beginChange();
    L = l;
    lit = -1;
    cursor = { col: Math.min(cursor.col, l.cols - 1), row: Math.min(cursor.row, l.rows - 1) };
    endChange();
    changedWhole();
    say(msg || '', true);
  }

  // ---- Editing the grid ----
  function at(col, row) { return L.grid[row * L.cols + col]; }
  function put(col, row, code) {
    if (col < 0 || row < 0 || col >= L.cols || row >= L.rows) return;
    L.grid[row * L.cols + col] = code;
  }
  function monsterAt(list, col, row) {
    for (var i = 0; i < list.length; i++) if (list[i][1] === col && list[i][2] === row) return i;
    return -1;
  }
  function newDir() { return parseInt($('new-dir').value, 10); }

  // One application of the current tool at a cell (`erase`: the right
  // button or a pen: the cell emptied, a monster there removed).
  function apply(col, row, erase, first) {
    if (col < 0 || row < 0 || col >= L.cols || row >= L.rows) return;
    var t = TOOLS.filter(function (x) { return x.id === tool; })[0];
    if (erase) {
      var i = monsterAt(L.chasers, col, row), j = monsterAt(L.prey, col, row);
      if (i >= 0) L.chasers.splice(i, 1);
      else if (j >= 0) L.prey.splice(j, 1);
      else put(col, row, C.EMPTY);
      return;
    }
    if (t.code !== undefined) { put(col, row, t.code); if (t.id === 'hdoor' || t.id === 'vdoor') L.door = 1; return; }
    if (!first) return;     // placing an actor is one click
    if (tool === 'player') { L.player = [col, row, L.player[2]]; return; }
    var list = tool === 'chaser' ? L.chasers : L.prey;
    var k = monsterAt(list, col, row);
    if (k >= 0) { list.splice(k, 1); return; }
    if (list.length >= 10) { say('A level has at most 10 ' + (tool === 'chaser' ? 'chasers' : 'prey') + '.'); return; }
    list.push([$('new-sprite-' + tool).value, col, row, newDir()]);
  }

  // A pen: a box of walls from (c0, r0) to (c1, r1) with a horizontal door
  // in the middle of its top side (the door cell and the four cells of its
  // band open), the door flag set.
  function pen(c0, r0, c1, r1) {
    var a = Math.min(c0, c1), b = Math.max(c0, c1), t = Math.min(r0, r1), u = Math.max(r0, r1);
    if (b - a < 6 || u - t < 6) { say('A pen needs a box of at least 7x7 cells, for a 5x5 block inside.'); return false; }
    for (var c = a; c <= b; c++) for (var r = t; r <= u; r++) {
      var edge = c === a || c === b || r === t || r === u;
      put(c, r, edge ? C.WALL : C.EMPTY);
    }
    var d = Math.floor((a + b) / 2) - 2;
    put(d, t, C.HDOOR);
    for (var k = 1; k < 5; k++) put(d + k, t, C.EMPTY);
    L.door = 1;
    return true;
  }

  // ---- Mouse, pen and touch ----
  var stroke = null;
  function cellOf(e) {
    var r = $('overlay').getBoundingClientRect(), s = info.cell_px * zoom;
    return { col: Math.floor((e.clientX - r.left) / s), row: Math.floor((e.clientY - r.top) / s) };
  }
  function line(a, b, f) {   // every cell from a to b
    var dc = b.col - a.col, dr = b.row - a.row, n = Math.max(Math.abs(dc), Math.abs(dr));
    for (var i = 1; i <= n; i++) f(Math.round(a.col + dc * i / n), Math.round(a.row + dr * i / n));
  }
  function pointerDown(e) {
    var t0 = performance.now();
    e.preventDefault();
    var over = $('overlay');
    over.focus();
    if (over.setPointerCapture) try { over.setPointerCapture(e.pointerId); } catch (x) {}
    var c = cellOf(e);
    cursor = c;
    say('');
    beginChange();
    stroke = { erase: e.button === 2, last: c, drag: tool === 'pen' && e.button !== 2 ? { c0: c.col, r0: c.row, c1: c.col, r1: c.row } : null };
    if (stroke.drag) { drawOverlay(stroke.drag); return; }
    apply(c.col, c.row, stroke.erase, true);
    refresh(t0);
  }
  function pointerMove(e) {
    var c = cellOf(e);
    if (c.col !== cursor.col || c.row !== cursor.row) { cursor = c; hover(); }
    if (!stroke) return;
    var t0 = performance.now();
    if (stroke.drag) { stroke.drag.c1 = c.col; stroke.drag.r1 = c.row; drawOverlay(stroke.drag); return; }
    if (c.col === stroke.last.col && c.row === stroke.last.row) return;
    var erase = stroke.erase;
    line(stroke.last, c, function (col, row) { apply(col, row, erase, false); });
    stroke.last = c;
    refresh(t0);
  }
  function pointerUp() {
    if (!stroke) return;
    var d = stroke.drag;
    stroke = null;
    if (d) { pen(d.c0, d.r0, d.c1, d.r1); refresh(); }
    endChange();
    fillForms();
  }

  // ---- Keyboard ----
  function keyDown(e) {
    var tag = e.target && e.target.tagName;
    if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA') return;
    var k = e.key.toLowerCase();
    if ((e.ctrlKey || e.metaKey) && k === 'z') { e.preventDefault(); if (e.shiftKey) redo(); else undo(); return; }
    if ((e.ctrlKey || e.metaKey) && k === 'y') { e.preventDefault(); redo(); return; }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    var moves = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };
    if (moves[e.key] && document.activeElement === $('overlay')) {
      e.preventDefault();
      cursor.col = Math.max(0, Math.min(L.cols - 1, cursor.col + moves[e.key][0]));
      cursor.row = Math.max(0, Math.min(L.rows - 1, cursor.row + moves[e.key][1]));
      drawOverlay();
      hover();
      return;
    }
    if ((e.key === ' ' || e.key === 'Enter' || e.key === 'Delete' || e.key === 'Backspace') &&
        document.activeElement === $('overlay')) {
      var t0 = performance.now();
      e.preventDefault();
      beginChange();
      if (tool === 'pen' && e.key !== 'Delete' && e.key !== 'Backspace')
        pen(cursor.col - 3, cursor.row - 3, cursor.col + 3, cursor.row + 3);
      else apply(cursor.col, cursor.row, e.key === 'Delete' || e.key === 'Backspace', true);
      refresh(t0);
      endChange();
      fillForms();
      return;
    }
    for (var i = 0; i < TOOLS.length; i++) if (TOOLS[i].key === k) { pick(TOOLS[i].id); return; }
  }

  function hover() {
    if (!L) return;
    var c = cursor, s = $('status');
    if (c.col < 0 || c.row < 0 || c.col >= L.cols || c.row >= L.rows) { s.textContent = '\u00a0'; return; }
    var code = at(c.col, c.row);
    var line1 = 'cell (' + c.col + ', ' + c.row + '): ' + (NAMES[code] || 'code ' + code);
    var here = problems.filter(function (p) { return p[0] === c.col && p[1] === c.row; }).map(function (p) { return p[2]; });
    s.textContent = line1 + (here.length ? ' \u2014 ' + here.join(' \u2014 ') : '') +
      '   (checked in ' + E.lastMs.toFixed(1) + ' ms)';
  }

  // ---- Forms ----
  function options(sel, list) {
    sel.textContent = '';
    list.forEach(function (o) {
      var opt = document.createElement('option');
      opt.value = o[0];
      opt.textContent = o[1];
      sel.appendChild(opt);
    });
  }
  function fillForms() {
    var f = $('header').elements;
    f.number.value = number(L);
    f.tile.value = info.tiles.filter(function (t) { return t.toLowerCase() === L.tile.toLowerCase(); })[0] || L.tile;
    f.outline.value = L.outline;
    f.start_slot.value = L.start_slot === 1 ? 1 : 0;
    ['bar_stock', 'chase_odds', 'flee_odds', 'bar_life'].forEach(function (k) { f[k].value = L[k]; });
    f.door.value = L.door ? 1 : 0;
    f.player_dir.value = L.player[2];
    $('size').elements.cols.value = L.cols;
    $('size').elements.rows.value = L.rows;
    monsterTable();
  }
  function monsterTable() {
    var tb = $('monsters').tBodies[0];
    tb.textContent = '';
    [['chasers', 'C'], ['prey', 'R']].forEach(function (kind) {
      L[kind[0]].forEach(function (m, i) {
        var tr = document.createElement('tr');
        var td = function (el) { var c = document.createElement('td'); if (typeof el === 'string') c.textContent = el; else c.appendChild(el); tr.appendChild(c); };
        td(kind[1] + (i + 1));
        var set = document.createElement('select');
        options(set, info.sprites.map(function (s) { return [s, s]; }));
        set.value = m[0];
        set.addEventListener('change', function () { beginChange(); m[0] = set.value; endChange(); refresh(); });
        td(set);
        td(m[1] + ', ' + m[2]);
        var dir = document.createElement('select');
        options(dir, DIRS);
        dir.value = m[3];
        dir.addEventListener('change', function () { beginChange(); m[3] = parseInt(dir.value, 10); endChange(); refresh(); });
        td(dir);
        var del = document.createElement('button');
        del.type = 'button';
        del.textContent = 'Remove';
        del.addEventListener('click', function () { beginChange(); L[kind[0]].splice(i, 1); endChange(); changedWhole(); });
        td(del);
        tb.appendChild(tr);
      });
    });
  }
  // A header field changed: whole numbers of the format's 16 bits only.
  function headerChanged(e) {
    var el = e.target, name = el.name, v = parseInt(el.value, 10);
    if (name === 'tile') { beginChange(); L.tile = el.value; endChange(); refresh(); return; }
    if (!/^-?\d+$/.test(String(el.value).trim()) || v < -32768 || v > 32767 ||
        (name === 'number' && (v < 1 || v > 5))) {
      say((el.parentNode.firstChild.textContent.trim() || name) + ': ' + (name === 'number' ? 'a level number is 1 .. 5' : 'a whole number from -32768 to 32767') + ', not "' + el.value + '"');
      fillForms();
      return;
    }
    say('');
    beginChange();
    if (name === 'number') L.tag = v * info.tag_factor;
    else if (name === 'player_dir') L.player[2] = v;
    else L[name] = v;
    endChange();
    refresh();
  }
  function resize(e) {
    e.preventDefault();
    var f = $('size').elements, cols = parseInt(f.cols.value, 10), rows = parseInt(f.rows.value, 10);
    if (!(cols >= 5 && cols <= info.play_cols && rows >= 5 && rows <= info.play_rows)) {
      say('The play area holds 5 .. ' + info.play_cols + ' columns and 5 .. ' + info.play_rows + ' rows; the level stays ' + L.cols + 'x' + L.rows + '.');
      fillForms();
      return;
    }
    beginChange();
    var g = [];
    for (var r = 0; r < rows; r++) for (var c = 0; c < cols; c++) g.push(c < L.cols && r < L.rows ? at(c, r) : C.EMPTY);
    L.grid = g; L.cols = cols; L.rows = rows;
    endChange();
    changedWhole();
  }

  function blank(cols, rows) {
    var g = [];
    for (var r = 0; r < rows; r++) for (var c = 0; c < cols; c++)
      g.push(r === 0 || c === 0 || r === rows - 1 || c === cols - 1 ? C.WALL : C.EMPTY);
    return { tag: info.tag_factor, tile: info.tiles[0], cols: cols, rows: rows, outline: 9, start_slot: 1,
             bar_stock: 5, chase_odds: 2, flee_odds: 4, bar_life: 150, door: 0,
             player: [Math.floor(cols / 2), rows - 4, 75], chasers: [], prey: [], grid: g };
  }

  // ---- Import and export ----
  function importBytes(name, bytes) {
    var isText = !/\.bin$/i.test(name);
    var r = parseLevel(bytes, isText);
    if (r.error) { say(name + ' was not taken: ' + r.error + '. The drawing is as it was.'); return false; }
    replaceLevel(r, name + ' imported.');
    return true;
  }
  function importFile(file) {
    if (!file) return;
    if (file.size > 1 << 20) { say(file.name + ' was not taken: ' + file.size + ' bytes is far more than any level. The drawing is as it was.'); return; }
    file.arrayBuffer().then(function (buf) { importBytes(file.name, new Uint8Array(buf)); });
  }
  function download(name, bytes, type) {
    var a = $('download'), url = URL.createObjectURL(new Blob([bytes], { type: type }));
    a.href = url;
    a.download = name;
    a.click();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }
  E.exportText = function () { return levelSource(L); };
  E.exportBin = function () { return Array.from(levelBytes(L)); };

  // ---- Play this level ----
  // The level goes into the player's storage as nivel1.bin of the game's
  // trial directory, which the game's page reads before its own data when
  // opened with ?try; Exit Game there comes back here.
  function play() {
    var bytes = levelBytes(L, 1);
    var extra = params.get('playargs');
    FS.syncfs(true, function (err) {
      if (err) { say('The browser storage cannot be read: ' + err); return; }
      try {
        if (!FS.analyzePath(TRY).exists) FS.mkdir(TRY);
        FS.writeFile(TRY + '/nivel1.tmp', bytes);
        FS.rename(TRY + '/nivel1.tmp', TRY + '/nivel1.bin');
      } catch (e) { say('The level cannot be put in the browser storage: ' + e); return; }
      FS.syncfs(false, function (err2) {
        if (err2) { say('The browser storage cannot be written: ' + err2); return; }
        // The game's page opens the same storage: this page lets go of it.
        var db = IDBFS.dbs && IDBFS.dbs[KEEP];
        if (db) { db.close(); delete IDBFS.dbs[KEEP]; }
        location.href = 'index.html?try=1' + (extra ? '&' + extra : '');
      });
    });
  }

  // ---- The difficulty meter ----
  // zumpek-level rate's engine in a worker: the level as it stands, the
  // shipped files it names, N games on fixed seeds. A second click stops it.
  var rater = null;
  function stopRating(text) {
    if (rater) rater.terminate();
    rater = null;
    $('rate').textContent = 'Rate difficulty';
    if (text !== undefined) $('rating').textContent = text;
  }
  function rate() {
    if (rater) { stopRating('stopped'); return; }
    var games = parseInt($('rate-games').value, 10);
    if (!(games >= 1 && games <= 100000)) { say('The bot plays 1 .. 100000 games, not "' + $('rate-games').value + '".'); return; }
    if (problems.length) { say('The checker refuses this level: mend the marked cells before rating it.'); return; }
    say('');
    var files = {};
    ['tablero.cim', 'sprites.c8', L.tile].concat(L.chasers.map(function (m) { return m[0]; }), L.prey.map(function (m) { return m[0]; }))
      .forEach(function (n) { files[n] = FS.readFile('/data/' + n); });
    var level = levelBytes(L);
    var started = performance.now();
    rater = new Worker('editor-rate.js');
    $('rate').textContent = 'Stop rating';
    $('rating').textContent = 'rating: 0 of ' + games + ' games';
    E.rating = null;
    rater.onmessage = function (e) {
      var m = e.data;
      if (m.progress !== undefined) { $('rating').textContent = 'rating: ' + m.progress + ' of ' + m.games + ' games'; return; }
      var r = m.result, secs = (performance.now() - started) / 1000;
      E.rating = r;
      if (r.error) { stopRating(''); say('The level cannot be rated: ' + r.error); return; }
      var pc = function (v) { return (100 * v).toFixed(1); };
      stopRating('won ' + pc(r.share_won) + ' % of ' + r.games + ' games (95 % interval ' + pc(r.share_low) + ' .. ' +
        pc(r.share_high) + ' %), ' + r.lives_lost_per_play.toFixed(2) + ' lives lost per play, ' +
        (r.median_frames_won >= 0 ? 'median ' + r.median_frames_won + ' frames to win' : 'none won') +
        ' (' + secs.toFixed(1) + ' s)');
    };
    rater.onerror = function (e) { stopRating(''); say('The difficulty meter failed: ' + (e.message || 'no worker')); };
    rater.postMessage({ files: files, level: level, games: games });
  }

  // ---- Tools ----
  function pick(id) {
    tool = id;
    Array.prototype.forEach.call($('tools').children, function (b) { b.className = b.dataset.tool === id ? 'on' : ''; });
  }

  function start() {
    if (!_ed_init()) { say('The designer could not start its checker.'); return; }
    info = JSON.parse(text(_ed_shipped()));
    TOOLS.forEach(function (t) {
      var b = document.createElement('button');
      b.type = 'button';
      b.dataset.tool = t.id;
      b.textContent = t.name;
      var k = document.createElement('kbd');
      k.textContent = t.key.toUpperCase();
      b.appendChild(k);
      b.addEventListener('click', function () { pick(t.id); $('overlay').focus(); });
      $('tools').appendChild(b);
    });
    var f = $('header').elements;
    options(f.tile, info.tiles.map(function (t) { return [t, t]; }));
    options(f.outline, COLOURS.map(function (c, i) { return [i, i + ' ' + c]; }));
    options(f.player_dir, DIRS);
    options($('new-dir'), DIRS);
    options($('new-sprite-chaser'), info.sprites.filter(function (s) { return s !== 'sprites.c8'; }).map(function (s) { return [s, s]; }));
    options($('new-sprite-prey'), info.sprites.filter(function (s) { return s !== 'sprites.c8'; }).map(function (s) { return [s, s]; }));
    $('new-sprite-prey').value = info.sprites.filter(function (s) { return /^prey/.test(s); })[0] || info.sprites[0];
    info.levels.forEach(function (n) {
      var o = document.createElement('option');
      o.value = n;
      o.textContent = 'Level ' + n.replace(/\D/g, '') + ' (' + n + ')';
      $('shipped').appendChild(o);
    });

    // The work kept from the last visit, else the game's first level.
    var kept = null;
    try { kept = JSON.parse(localStorage.getItem(STORE) || 'null'); } catch (e) { kept = null; }
    if (kept && kept.level && kept.level.grid && kept.level.grid.length === kept.level.cols * kept.level.rows) {
      var back = parseLevel(levelBytes(kept.level), false);   // through the codec, as any import
      L = back.error ? null : back;
    }
    if (!L) L = parseLevel(FS.readFile('/data/nivel1.bin'), false);

    $('header').addEventListener('change', headerChanged);
    $('header').addEventListener('submit', function (e) { e.preventDefault(); });
    $('size').addEventListener('submit', resize);
    $('zoom').addEventListener('change', function () {
      zoomAuto = $('zoom').value === 'auto';
      if (!zoomAuto) zoom = parseInt($('zoom').value, 10);
      refresh();
    });
    window.addEventListener('resize', function () { if (zoomAuto) refresh(); });
    $('new').addEventListener('click', function () {
      var s = $('size').elements, cols = parseInt(s.cols.value, 10), rows = parseInt(s.rows.value, 10);
      if (!(cols >= 7 && cols <= info.play_cols && rows >= 7 && rows <= info.play_rows)) { cols = 31; rows = 21; }
      replaceLevel(blank(cols, rows), 'A new level of ' + cols + 'x' + rows + ' cells.');
    });
    $('shipped').addEventListener('change', function () {
      var n = $('shipped').value;
      $('shipped').value = '';
      if (n) importBytes(n, FS.readFile('/data/' + n));
    });
    $('import').addEventListener('change', function () { importFile($('import').files[0]); $('import').value = ''; });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) importFile(e.dataTransfer.files[0]);
    });
    $('export-text').addEventListener('click', function () {
      var t = levelSource(L);
      if (!t) { say('This grid holds more different cell codes than a text source can name.'); return; }
      download('nivel' + number(L) + '.txt', t, 'text/plain');
    });
    $('export-bin').addEventListener('click', function () {
      download('nivel' + number(L) + '.bin', levelBytes(L), 'application/octet-stream');
    });
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('play').addEventListener('click', play);
    $('rate').addEventListener('click', rate);
    var over = $('overlay');
    over.addEventListener('pointerdown', pointerDown);
    over.addEventListener('pointermove', pointerMove);
    over.addEventListener('pointerup', pointerUp);
    over.addEventListener('pointercancel', pointerUp);
    over.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    over.addEventListener('focus', function () { drawOverlay(); });
    over.addEventListener('blur', function () { drawOverlay(); });
    over.addEventListener('pointerleave', function () { if (!stroke) $('status').textContent = '\u00a0'; });
    window.addEventListener('keydown', keyDown);

    FS.mkdir(KEEP);
    FS.mount(IDBFS, {}, KEEP);
    pick('wall');
    buttons();
    fillForms();
    refresh();
    save();
    E.ready = true;
  }

  E.level = function () { return JSON.parse(JSON.stringify(L)); };
  E.problems = function () { return problems.slice(); };
  E.zoom = function () { return zoom; };
  Module.onRuntimeInitialized = start;
})();
