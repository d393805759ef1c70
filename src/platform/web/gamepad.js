// Gamepads, polled once a frame through the Gamepad API, with the desktop
// game's meaning: the D-pad or the left stick steers, A is Enter, B Esc,
// X Space (the bar) and Start W (the pause). A button or stick direction
// held is a key held, which the game repeats in its own time. Pads can come
// and go at any moment; one that goes lets go of what it held. The page
// polls only after the browser has told of a pad (gamepadconnected, which
// comes when one is plugged in or first used) and until none is left: a
// page without pads never asks.
(function () {
  'use strict';
  var BUTTONS = { 0: 'Enter', 1: 'Escape', 2: 'Space', 9: 'KeyW',
                  12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft', 15: 'ArrowRight' };
  // The stick counts as pressed past about half way and lets go below a
  // third, so that it does not flutter at the edge.
  var PRESS = 16000 / 32767, RELEASE = 11000 / 32767;
  var pads = {};      // index -> { codes: {code: true}, stick: [x, y] }
  var last = -1, watching = false;
  function stickDir(held, v) {
    if (held > 0 && v > RELEASE) return 1;
    if (held < 0 && v < -RELEASE) return -1;
    if (v >= PRESS) return 1;
    if (v <= -PRESS) return -1;
    return 0;
  }
  function setCodes(Z, pad, want) {
    for (var c in pad.codes) if (!want[c]) Z.release(c);
    for (c in want) if (!pad.codes[c]) Z.press(c);
    pad.codes = want;
  }
  function poll(Z) {
    if (!watching || !navigator.getGamepads) return;
    var now = performance.now();
    if (now - last < 8) return;      // once a frame, however often the game waits
    last = now;
    var list;
    try { list = navigator.getGamepads() || []; } catch (e) { return; }
    var seen = {};
    for (var i = 0; i < list.length; i++) {
      var g = list[i];
      if (!g || g.connected === false) continue;
      seen[g.index] = true;
      var pad = pads[g.index] || (pads[g.index] = { codes: {}, stick: [0, 0] });
      var want = {};
      for (var b in BUTTONS) {
        var btn = g.buttons[b];
        if (btn && (btn.pressed || btn.value > 0.5)) want[BUTTONS[b]] = true;
      }
      var axes = g.axes || [];
      pad.stick[0] = stickDir(pad.stick[0], axes[0] || 0);
      pad.stick[1] = stickDir(pad.stick[1], axes[1] || 0);
      if (pad.stick[0]) want[pad.stick[0] < 0 ? 'ArrowLeft' : 'ArrowRight'] = true;
      if (pad.stick[1]) want[pad.stick[1] < 0 ? 'ArrowUp' : 'ArrowDown'] = true;
      setCodes(Z, pad, want);
    }
    var any = false;
    for (var k in pads) {
      if (!seen[k]) { setCodes(Z, pads[k], {}); delete pads[k]; } else any = true;
    }
    if (!any && gone) watching = false;
    gone = false;
  }
  var gone = false;
  Module.inputPolls.push(poll);
  // A pad plugged in wakes the game so that its first press counts at once.
  window.addEventListener('gamepadconnected', function () {
    watching = true;
    if (Module.zumpek) Module.zumpek.wake();
  });
  window.addEventListener('gamepaddisconnected', function () { gone = true; });
})();
