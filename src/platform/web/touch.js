// Touch controls: a direction pad and the game's keys beside or under the
// picture, a swipe on the picture to steer, and a name field that brings up
// the device's own keyboard. Each presses and lets go of a key by its
// KeyboardEvent.code, as the keyboard does, so a held direction repeats in
// the game's own time. Shown on a touch screen (or after the first touch);
// the keyboard keeps working beside them.
(function () {
  'use strict';
  var body = document.body;
  function game() { return Module.zumpek; }
  function press(code, key) { if (game()) game().press(code, key); }
  function release(code) { if (game()) game().release(code); }

  function showTouch() {
    if (body.classList.contains('touch')) return;
    body.classList.add('touch');
    if (Module.fit) Module.fit();
  }
  if ((window.matchMedia && matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0) showTouch();
  // The first touch anywhere starts the sound, as the first key does.
  document.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') showTouch();
    if (game()) game().audioStart();
  }, true);

  // ---- Direction pad ----
  var dpad = document.getElementById('dpad');
  var DIRS = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' };
  var padPointer = null, padDir = null;
  function setDir(dir) {
    if (dir === padDir) return;
    if (padDir) { release(DIRS[padDir]); dpad.classList.remove('held-' + padDir); }
    padDir = dir;
    if (dir) { press(DIRS[dir]); dpad.classList.add('held-' + dir); }
  }
  // The direction of a point from the pad's centre; none near the centre.
  function dirAt(e) {
    var r = dpad.getBoundingClientRect();
    var dx = e.clientX - (r.left + r.width / 2), dy = e.clientY - (r.top + r.height / 2);
    if (dx * dx + dy * dy < 14 * 14) return null;
    return Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 'left' : 'right') : (dy < 0 ? 'up' : 'down');
  }
  dpad.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    padPointer = e.pointerId;
    if (dpad.setPointerCapture) try { dpad.setPointerCapture(e.pointerId); } catch (err) {}
    setDir(dirAt(e));
  });
  dpad.addEventListener('pointermove', function (e) {
    if (e.pointerId === padPointer) setDir(dirAt(e));
  });
  function padUp(e) {
    if (e.pointerId !== padPointer) return;
    padPointer = null;
    setDir(null);
  }
  dpad.addEventListener('pointerup', padUp);
  dpad.addEventListener('pointercancel', padUp);

  // ---- Keys ----
  var held = {};   // pointer id -> code
  document.querySelectorAll('#keys button[data-code]').forEach(function (b) {
    var code = b.getAttribute('data-code');
    b.addEventListener('pointerdown', function (e) {
      e.preventDefault();              // no focus, no click after it
      if (held[e.pointerId]) return;
      held[e.pointerId] = code;
      if (b.setPointerCapture) try { b.setPointerCapture(e.pointerId); } catch (err) {}
      b.classList.add('down');
      press(code);
    });
    function up(e) {
      if (held[e.pointerId] !== code) return;
      delete held[e.pointerId];
      b.classList.remove('down');
      release(code);
    }
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    // Enter or Space on the focused button (a keyboard reaching it by Tab).
    b.addEventListener('click', function (e) {
      if (e.detail !== 0) return;
      press(code);
      release(code);
    });
  });

  // ---- A swipe on the picture ----
  // Past 24 px the swipe's main direction is held until the finger lifts,
  // or turns in another direction.
  var canvas = document.getElementById('screen');
  var swipe = null;
  canvas.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'mouse' || swipe) return;
    e.preventDefault();
    swipe = { id: e.pointerId, x: e.clientX, y: e.clientY, code: null };
    if (canvas.setPointerCapture) try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
  });
  canvas.addEventListener('pointermove', function (e) {
    if (!swipe || e.pointerId !== swipe.id) return;
    var dx = e.clientX - swipe.x, dy = e.clientY - swipe.y;
    if (dx * dx + dy * dy < 24 * 24) return;
    var code = Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 'ArrowLeft' : 'ArrowRight') : (dy < 0 ? 'ArrowUp' : 'ArrowDown');
    swipe.x = e.clientX;
    swipe.y = e.clientY;
    if (code === swipe.code) return;
    if (swipe.code) release(swipe.code);
    swipe.code = code;
    press(code);
  });
  function swipeEnd(e) {
    if (!swipe || e.pointerId !== swipe.id) return;
    if (swipe.code) release(swipe.code);
    swipe = null;
  }
  canvas.addEventListener('pointerup', swipeEnd);
  canvas.addEventListener('pointercancel', swipeEnd);

  // ---- The name field ----
  // What is typed into it becomes key presses, character by character;
  // the game keeps the characters a name may hold. Enter (the field's own
  // key, or the Enter button) ends the name and puts the field away.
  var abc = document.getElementById('abc'), field = document.getElementById('name');
  var CODES = { ' ': 'Space', '-': 'Minus', '=': 'Equal', '.': 'Period', ',': 'Comma', ';': 'Semicolon',
                '\'': 'Quote', '/': 'Slash', '[': 'BracketLeft', ']': 'BracketRight', '`': 'Backquote' };
  function codeOf(ch) {
    if (/^[a-z]$/i.test(ch)) return 'Key' + ch.toUpperCase();
    if (/^[0-9]$/.test(ch)) return 'Digit' + ch;
    return CODES[ch] || 'KeyA';   // the key's own text wins over its position
  }
  function typeText(text) {
    for (var i = 0; i < text.length; i++) {
      var code = codeOf(text[i]);
      press(code, text[i]);
      release(code);
    }
  }
  function openField() {
    field.hidden = false;
    field.value = '';
    field.focus();
  }
  function closeField() {
    field.hidden = true;
    field.blur();
    canvas.focus();
  }
  abc.addEventListener('pointerdown', function (e) { e.preventDefault(); });
  abc.addEventListener('click', function () { if (field.hidden) openField(); else closeField(); });
  field.addEventListener('input', function (e) {
    if (e.inputType === 'deleteContentBackward') { press('Backspace'); release('Backspace'); }
    else if (e.data) typeText(e.data);
    else if (e.inputType === 'insertLineBreak') { press('Enter'); release('Enter'); closeField(); }
  });
  field.addEventListener('keydown', function (e) {
    if (e.key === 'Enter') setTimeout(closeField, 0);
  });
  document.querySelector('#keys button[data-code=Enter]').addEventListener('pointerup', function () {
    if (!field.hidden) closeField();
  });
})();
