// The page's half of zumpek's browser backend: the clock that stands still
// while the page is hidden, sleeps that wake on input, key events, the
// canvas, the audio worklet and the end page (the player's files and
// replays are web_store.js's). The game's side is web_backend.cpp.
Module.zumpek = (function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var Z = {
    test: params.has('test'),
    events: [],            // key events for the game: [type, code, key, mods]
    wakeFn: null,
    pausedBy: {},          // reasons the game's time stands still
    pausedAt: 0,
    pausedTotal: 0,
    script: [],            // test keys: {tick, code, key}
    stopAt: -1,            // test: stand still at this BIOS tick
    stopped: false,
    tickNow: 0,
    ended: false,
    frames: 0,             // canvas updates
    toneLog: [],           // speaker changes that reached the audio path
    audioStats: { played: 0, peak: 0, underruns: 0 },
  };

  // ---- Time ----
  Z.paused = function () { for (var k in Z.pausedBy) return true; return false; };
  // The game's time starts when the program first waits: loading the page
  // and the program's start-up take no time of the game's, as on a PC
  // whose program starts at once (and as in the headless backend).
  var origin = -1;
  // Test flag `waitclock`: the game's time counts only its waits, as in
  // zumpek-headless, so each BIOS tick finds the game where the headless
  // run has it however long this machine takes to draw (waits still last
  // their length in real time).
  var waitsOnly = Z.test && params.has('waitclock'), waited = 0;
  Z.clock = function () {
    if (origin < 0) return 0;
    if (waitsOnly) return waited;
    return (Z.paused() ? Z.pausedAt : performance.now()) - Z.pausedTotal - origin;
  };
  Z.setPaused = function (why, on) {
    var was = Z.paused();
    if (on) Z.pausedBy[why] = true; else delete Z.pausedBy[why];
    var now = performance.now();
    if (!was && Z.paused()) Z.pausedAt = now;
    if (was && !Z.paused()) Z.pausedTotal += now - Z.pausedAt;
    Z.wake();
  };

  var channel = new MessageChannel();
  Z.wake = function () { var f = Z.wakeFn; Z.wakeFn = null; if (f) f(); };
  // Sleeps until the game's clock reads `until` (ms), or sooner on a key, a
  // pause or the end of a pause. Timers count whole milliseconds, are
  // clamped to 4 ms when nested and are now and then a millisecond or more
  // late. A wait for a key (precise 0) or for the next BIOS tick (1) sleeps
  // on one timer: a key wakes the first at once, and a frame that starts
  // late does not move the next tick. That timer is rounded up: one that
  // came short of the tick would leave a fraction to sleep again, on a
  // timer set from a timer, which the browser stretches to 4 ms. Other
  // timed waits (2: delays, the speaker's end, the retrace) must keep their
  // length, since each counts from the end of the one before: they sleep on
  // a timer rounded up to their end, set from a message so that it is never
  // nested in another timer and clamped; a timer that comes short yields
  // through messages, which are neither clamped nor delayed, for the rest.
  // Nothing is spun: a wake-up a millisecond late keeps a run of waits at
  // its length (the game counts a caller back within 2 ms as back on time),
  // and the audio worklet plays each speaker change at its own time.
  var sleeps = 0;
  Z.sleep = function (until, precise) {
    audioFlush();
    return new Promise(function (resolve) {
      var timer = 0;
      Z.wakeFn = function () {
        if (timer) clearTimeout(timer);
        timer = 0;
        channel.port1.onmessage = null;
        resolve();
      };
      if (Z.paused() || !(until < Infinity)) return;   // until the time runs again (or an event)
      if (waitsOnly) {
        timer = setTimeout(function () { timer = 0; if (until > waited) waited = until; Z.wake(); },
                           Math.max(0, Math.ceil(until - waited)));
        return;
      }
      if (precise < 2) { timer = setTimeout(Z.wake, Math.max(0, Math.ceil(until - Z.clock()))); return; }
      // A message of an earlier sleep, still on its way, is not this one's.
      var id = ++sleeps;
      channel.port1.onmessage = function (e) {
        if (e.data !== id) return;
        var left = until - Z.clock();
        if (left <= 0) { Z.wake(); return; }
        if (!timer) {
          timer = setTimeout(function () { channel.port2.postMessage(id); }, Math.ceil(left));
          return;
        }
        channel.port2.postMessage(id);
      };
      channel.port2.postMessage(id);
    });
  };

  // ---- Keys ----
  // Keys the browser would act on that the game uses: kept from scrolling,
  // navigating or moving the focus.
  // Tab is left to the browser, so that focus reaches the page's buttons.
  var kept = /^(Arrow|Page|Home$|End$|Space$|Backspace$|Enter$|Escape$|F([1-9]|10)$|Numpad|Key|Digit|Insert$|Delete$)/;
  var swallowed = {};
  function mods(e) {
    var g = function (k) { return e.getModifierState ? e.getModifierState(k) : false; };
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (g('AltGraph') ? 8 : 0) |
           (g('CapsLock') ? 16 : 0) | (g('NumLock') ? 32 : 0);
  }
  function push(ev) { Z.events.push(ev); Z.wake(); }
  // A focused button takes Enter and Space for itself; the name field
  // (touch.js) turns what is typed into key presses through its input
  // events, so printable keys typed into it are not counted twice.
  function leftToPage(e) {
    var t = e.target;
    if (!t || t.nodeType !== 1) return false;
    if (t.tagName === 'BUTTON') return /^(Enter|NumpadEnter|Space)$/.test(e.code);
    if (t.tagName === 'INPUT') return e.isComposing || e.key === 'Unidentified' || e.key.length === 1;
    return false;
  }
  function keydown(e) {
    if (Z.ended) return;
    Z.audioStart();
    if (leftToPage(e)) return;
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      swallowed[e.code] = true;
      e.preventDefault();
      if (!e.repeat) Z.toggleFullscreen();
      return;
    }
    if (!e.ctrlKey && !e.metaKey && kept.test(e.code)) e.preventDefault();
    if (e.repeat) return;             // held keys repeat in the game's own time
    push([1, e.code, e.key, mods(e)]);
  }
  function keyup(e) {
    if (swallowed[e.code]) { delete swallowed[e.code]; e.preventDefault(); return; }
    if (leftToPage(e)) return;
    push([2, e.code, '', 0]);
  }
  window.addEventListener('keydown', keydown, true);
  window.addEventListener('keyup', keyup, true);
  window.addEventListener('blur', function () { swallowed = {}; push([3, '', '', 0]); });

  // The touch controls, pads and the name field press and let go of keys by
  // their KeyboardEvent.code, as the keyboard does; the game repeats a held
  // one in its own time. Page scripts that watch a device once a frame put
  // their function in Module.inputPolls.
  Z.press = function (code, key) {
    if (Z.ended) return;
    Z.audioStart();
    push([1, code, key === undefined ? keyText(code) : key, 0]);
  };
  Z.release = function (code) { push([2, code, '', 0]); };
  function pollInput() {
    var polls = Module.inputPolls;
    if (polls) for (var i = 0; i < polls.length; i++) polls[i](Z);
  }

  Z.nextEvent = function (code, codeLen, key, keyLen, modsPtr) {
    if (Z.paused()) return 0;           // no input while the time stands still
    var ev = Z.events.shift();
    if (!ev) return 0;
    stringToUTF8(ev[1], code, codeLen);
    stringToUTF8(ev[2], key, keyLen);
    HEAP32[modsPtr >> 2] = ev[3];
    return ev[0];
  };

  // ---- Hidden page: time stands still and the speaker is silent ----
  Z.setHidden = function (hidden) {
    if (hidden) push([3, '', '', 0]);
    Z.setPaused('hidden', hidden);
    Z.audioPause(hidden);
  };
  document.addEventListener('visibilitychange', function () { Z.setHidden(document.hidden); });

  // ---- Test keys and stops, by BIOS tick ----
  function keyText(code) {
    var m = /^Key([A-Z])$/.exec(code) || /^Digit([0-9])$/.exec(code);
    if (m) return code[0] === 'K' ? m[1].toLowerCase() : m[1];
    return code === 'Space' ? ' ' : code;
  }
  Z.addKeys = function (text) {          // "TICK:Code[:key],..."
    text.split(',').forEach(function (item) {
      var p = item.split(':');
      if (p.length < 2) return;
      Z.script.push({ tick: parseInt(p[0], 10), code: p[1], key: p.length > 2 ? p.slice(2).join(':') : keyText(p[1]) });
    });
    Z.script.sort(function (a, b) { return a.tick - b.tick; });
  };
  if (Z.test && params.get('keys')) Z.addKeys(params.get('keys'));
  if (Z.test && params.get('stop')) Z.stopAt = parseInt(params.get('stop'), 10);
  Z.tick = function (tick) {             // at every wait
    if (origin < 0) origin = performance.now();
    audioFlush();
    audioRest();
    pollInput();
    Z.tickNow = tick;
    while (Z.script.length && Z.script[0].tick <= tick) {
      var k = Z.script.shift();
      var init = { code: k.code, key: k.key, bubbles: true, cancelable: true };
      window.dispatchEvent(new KeyboardEvent('keydown', init));
      window.dispatchEvent(new KeyboardEvent('keyup', init));
    }
    if (Z.stopAt >= 0 && tick >= Z.stopAt) {
      Z.stopAt = -1;
      Z.stopped = true;
      Z.setPaused('stop', true);
    }
    var next = Z.script.length ? Z.script[0].tick : -1;
    if (Z.stopAt >= 0 && (next < 0 || Z.stopAt < next)) next = Z.stopAt;
    return next;
  };
  Z.resume = function (stopAt) {         // test: run on, to the next stop
    Z.stopAt = stopAt === undefined ? -1 : stopAt;
    Z.stopped = false;
    Z.setPaused('stop', false);
  };

  // ---- Picture ----
  // The canvas holds the picture at a whole multiple k of 640x480 (page.js
  // sets its size by the window's). At k = 1 the changed rectangles go
  // straight into it; above, they go into a 640x480 canvas first and are
  // copied k times enlarged, pixel for pixel, and the page scales that
  // smoothly to its last, fractional size.
  var canvas = null, ctx2d = null, image = null, imageBuf = null, imagePtr = 0;
  var src = null, srcCtx = null;
  var pending = [];
  Z.rafId = 0;
  function draw() {
    Z.rafId = 0;
    if (!ctx2d) {
      canvas = document.getElementById('screen');
      ctx2d = canvas.getContext('2d', { alpha: false });
    }
    if (imageBuf !== HEAPU8.buffer || !image) {
      imageBuf = HEAPU8.buffer;
      image = new ImageData(new Uint8ClampedArray(imageBuf, imagePtr, 640 * 480 * 4), 640, 480);
    }
    var k = Math.max(1, Math.round(canvas.width / 640)), i;
    if (k === 1) {
      for (i = 0; i < pending.length; i += 4)
        ctx2d.putImageData(image, 0, 0, pending[i], pending[i + 1], pending[i + 2], pending[i + 3]);
    } else {
      if (!src) {
        src = document.createElement('canvas');
        src.width = 640;
        src.height = 480;
        srcCtx = src.getContext('2d', { alpha: false });
      }
      ctx2d.imageSmoothingEnabled = false;
      for (i = 0; i < pending.length; i += 4) {
        var x = pending[i], y = pending[i + 1], w = pending[i + 2], h = pending[i + 3];
        srcCtx.putImageData(image, 0, 0, x, y, w, h);
        ctx2d.drawImage(src, x, y, w, h, x * k, y * k, w * k, h * k);
      }
    }
    pending = [];
    if (!Z.frames) {
      Z.firstFrameAt = performance.now();   // since the page began to load
      if (Module.onFirstFrame) Module.onFirstFrame();
    }
    Z.frames++;
  }
  Z.frame = function (pixels, rects, n) {
    if (imagePtr !== pixels) { imagePtr = pixels; image = null; }
    if (pending.length > 256) pending = [0, 0, 640, 480];
    else for (var i = 0; i < n * 4; i++) pending.push(HEAP32[(rects >> 2) + i]);
    if (!Z.rafId) Z.rafId = requestAnimationFrame(draw);
  };
  // The canvas was resized (and so cleared): all of it again.
  Z.redraw = function () {
    if (!imagePtr) return;
    pending = [0, 0, 640, 480];
    if (!Z.rafId) Z.rafId = requestAnimationFrame(draw);
  };
  Z.toggleFullscreen = function () {
    var el = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (el && el.requestFullscreen) el.requestFullscreen().catch(function () {});
  };

  // ---- Sound ----
  // The audio worklet (audio_worklet.js) renders the speaker itself from its
  // changes, which go to it in one message per wait of the game's, and only
  // when the tone changed: nothing is sent while the tone holds or is
  // silent. The context rests 3 s after the last change (its tail has long
  // died away) and wakes with the next. The log of changes is kept only
  // when a test asks for it.
  var actx = null, node = null, ready = false;
  var changes = [], lastHz = 0, lastChange = 0;
  var keepLog = Z.test && params.has('soundlog');
  Z.workletUrl = 'audio_worklet.js';
  Z.audioStart = function () {
    if (actx || Z.ended || !window.AudioContext) { if (actx && actx.state === 'suspended' && !document.hidden && lastHz) actx.resume(); return; }
    // A render quantum of 1024 frames where the browser offers it (23 ms
    // at 44.1 kHz, within the worklet's lead) wakes the audio thread an
    // eighth as often as the usual 128.
    actx = new AudioContext({ latencyHint: 'interactive', renderSizeHint: 1024 });
    if (!actx.audioWorklet) return;       // not a secure context: no sound
    actx.audioWorklet.addModule(Z.workletUrl).then(function () {
      node = new AudioWorkletNode(actx, 'zumpek-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
      node.port.onmessage = function (e) { Z.audioStats = e.data; };
      node.connect(actx.destination);
      ready = true;
      lastChange = performance.now();
      if (lastHz) changes.push(Z.clock(), lastHz);   // a tone already sounding
      if (document.hidden) actx.suspend();
      Z.wake();
    }).catch(function () {});
  };
  Z.audioRate = function () { return ready ? actx.sampleRate : 0; };
  Z.audioState = function () { return actx ? actx.state : 'none'; };
  function audioFlush() {
    if (!changes.length) return;
    if (ready) {
      if (actx.state === 'suspended' && !document.hidden && !Z.paused()) actx.resume();
      node.port.postMessage({ c: changes, now: Z.clock() });
    }
    changes = [];
  }
  function audioRest() {
    if (ready && !lastHz && actx.state === 'running' && performance.now() - lastChange > 3000) actx.suspend();
  }
  Z.audioPause = function (hidden) {
    if (!actx) return;
    if (hidden) { actx.suspend(); changes = []; if (node) node.port.postMessage('clear'); }
    else if (lastHz) actx.resume();
  };
  Z.audioStop = function () {
    if (node) node.disconnect();
    if (actx) actx.close();
    node = null; ready = false;
  };
  Z.tone = function (t, hz) {
    lastHz = hz;
    if (!ready) return;
    lastChange = performance.now();
    changes.push(t, hz);
    if (keepLog) Z.toneLog.push([t, hz]);
  };

  // ---- Scores in the browser's storage: web_store.js ----

  // ---- A level from the designer (editor.html) ----
  // With ?try the page plays the levels the designer left in the player's
  // storage (KEEP/try) in place of the shipped ones, as the desktop game
  // reads the player's directory before its data; Exit Game goes back to
  // the designer. Only level names, only regular files of a level's size.
  Z.trying = params.has('try');
  var DIR = '/zumpek', KEEP = '/keep';   // as web_store.js keeps them
  // Called by web_store.js once the storage is loaded, before the game starts.
  Z.tryLevels = function () {
    var dir = KEEP + '/try', names = [];
    try { names = FS.readdir(dir); } catch (e) { return; }
    names.forEach(function (n) {
      if (!/^nivel[1-5]\.bin$/i.test(n)) return;
      try {
        var st = FS.stat(dir + '/' + n);
        if (!FS.isFile(st.mode) || st.size > 65536) return;
        FS.writeFile(DIR + '/' + n.toLowerCase(), FS.readFile(dir + '/' + n));
      } catch (e) { /* left as shipped */ }
    });
  };
  // Leaving for the designer once the scores are in storage, with the
  // storage's connection closed: a page torn down in the middle of a write,
  // or one left holding the database, can keep the next page from opening it.
  function backToDesigner() {
    if (Z.saving > 0) { setTimeout(backToDesigner, 20); return; }
    var db = IDBFS.dbs && IDBFS.dbs[KEEP];
    if (db) { db.close(); delete IDBFS.dbs[KEEP]; }
    location.replace('editor.html');
  }
  if (Z.trying) {
    var back = document.createElement('a');
    back.href = 'editor.html';
    back.addEventListener('click', function (e) { e.preventDefault(); backToDesigner(); });
    back.id = 'back';
    back.textContent = 'Back to the designer';
    back.style.color = '#ccc';
    var bar = document.getElementById('bar');
    if (bar) bar.appendChild(back);
  }

  // ---- Measurements ----
  var pacePtr = 0;
  Z.paceAt = function (p) { pacePtr = p; };
  Z.pace = function () {
    if (!pacePtr) return null;
    var i = pacePtr >> 2;
    return { frames: HEAP32[i], missed: HEAP32[i + 1], late: HEAP32[i + 2], tick: HEAP32[i + 3],
             away: HEAP32[i + 4], worstMs: HEAPF64[(pacePtr + 24) >> 3] };
  };

  // ---- The end ----
  Z.end = function (status, html) {
    Z.ended = true;
    Z.status = status;
    var end = document.getElementById('end');
    document.getElementById('term').innerHTML = html;
    document.getElementById('stage').hidden = true;
    end.hidden = false;
    document.getElementById('again').focus();
    // From the designer: back to it, or, when the game refused the level,
    // the game's line first and a way back beside "Play again".
    // (Once the program has wound down, outside its exit.)
    if (Z.trying && status === 0) setTimeout(backToDesigner, 50);
    else if (Z.trying) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'Back to the designer';
      b.addEventListener('click', backToDesigner);
      end.appendChild(b);
      b.focus();
    }
  };
  return Z;
})();
