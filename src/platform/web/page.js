// zumpek's page around the game: the picture's size, the key line, the
// buttons, and what the page says while the game's files load or when they
// cannot. Runs before the game's script (index.js), which finds `Module`.
var Module = {
  print: function (t) { console.log(t); },
  printErr: function (t) { console.warn(t); },
  inputPolls: [],
};
(function () {
  'use strict';
  var canvas = document.getElementById('screen'), bar = document.getElementById('bar');
  var msg = document.getElementById('msg'), body = document.body;
  var SIDE = 200, UNDER = 200;   // CSS px the touch controls take (as the style sheet lays them out)

  // ---- Size ----
  // As the desktop game fills its window: the largest 4:3 size that fits,
  // in device pixels; when that is a whole multiple of 640x480, the canvas
  // is scaled pixel for pixel; otherwise it holds the next whole multiple
  // above and the browser scales it down smoothly, the one smooth step.
  // Below 1x the 640x480 canvas is shrunk, never cropped.
  Module.touchShown = function () { return body.classList.contains('touch'); };
  function fit() {
    var dpr = window.devicePixelRatio || 1;
    var full = !!document.fullscreenElement;
    var vw = window.innerWidth, vh = window.innerHeight;
    var touch = Module.touchShown(), portrait = vh > vw;
    body.classList.toggle('portrait', portrait);
    body.classList.toggle('landscape', !portrait);
    body.classList.toggle('compact', touch || vw < 760 || vh < 560);
    bar.hidden = full;
    var w = vw, h = vh - (full ? 0 : bar.offsetHeight);
    if (touch) { if (portrait) h -= UNDER; else w -= 2 * SIDE; }
    var m = Math.max(1, Math.floor(Math.min(w * dpr / 4, h * dpr / 3)));
    var pw = 4 * m, ph = 3 * m;
    var whole = pw % 640 === 0;
    var k = whole ? 1 : Math.max(1, Math.floor(pw / 640) + 1);
    if (canvas.width !== 640 * k) {
      canvas.width = 640 * k;
      canvas.height = 480 * k;
      if (Module.zumpek) Module.zumpek.redraw();
    }
    canvas.classList.toggle('smooth', !whole);
    canvas.style.width = (pw / dpr) + 'px';
    canvas.style.height = (ph / dpr) + 'px';
    Module.layout = { w: pw / dpr, h: ph / dpr, k: k, whole: whole };
  }
  Module.fit = fit;
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  document.getElementById('full').addEventListener('click', function () {
    if (Module.zumpek) Module.zumpek.toggleFullscreen();
  });
  document.getElementById('again').addEventListener('click', function () { location.reload(); });
  canvas.focus();

  // ---- Loading and errors ----
  var failed = false;
  function say(text, error) {
    msg.hidden = false;
    msg.className = error ? 'error' : '';
    msg.textContent = text;
  }
  function fail(text) {
    if (failed) return;
    failed = true;
    say(text, true);
  }
  // The game's files, by the names this page loads them with.
  function files() {
    var out = [];
    document.querySelectorAll('script[src], link[rel=preload]').forEach(function (e) {
      var u = e.src || e.href;
      if (!/\/(page|touch|gamepad)\.js$/.test(u)) out.push(u);
    });
    return out;
  }
  function name(u) { return decodeURIComponent(u.replace(/[?#].*$/, '').replace(/^.*\//, '')); }
  // Says which file did not come, asking the server again for each.
  function loadFailed(why) {
    if (failed || (Module.zumpek && Module.zumpek.frames)) return;
    Promise.all(files().map(function (u) {
      return fetch(u, { method: 'HEAD', cache: 'no-store' }).then(function (r) {
        return r.ok ? null : name(u) + ' (' + r.status + ' ' + r.statusText + ')';
      }, function () { return name(u) + ' (no answer)'; });
    })).then(function (bad) {
      bad = bad.filter(Boolean);
      fail(bad.length ? 'zumpek could not load ' + bad.join(', ') + '.\nCheck the connection, then reload the page.'
                      : 'zumpek could not start: ' + (why || 'a file of the game did not load') + '.\nReload the page to try again.');
    });
  }
  if (location.protocol === 'file:') {
    fail('zumpek needs a web server: browsers do not load a game\'s files from a page opened as a file.\n' +
         'In this folder run\n\npython3 -m http.server 8000 --bind 127.0.0.1\n\nand open http://127.0.0.1:8000/');
  } else if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('zumpek needs WebAssembly, which this browser does not offer (or has turned off).');
  }
  // A script or preloaded file that fails, an error before the first
  // picture, or the runtime giving up.
  window.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t !== window && (t.src || t.href)) loadFailed(name(t.src || t.href) + ' did not load');
    else loadFailed(e.message);
  }, true);
  window.addEventListener('unhandledrejection', function (e) { loadFailed(String(e.reason)); });
  Module.onAbort = function (what) { loadFailed(String(what)); };

  // Progress: each file as it arrives, and the data's bytes as they come.
  var done = {}, dataText = '', started = false;
  function progress() {
    if (failed || started) return;
    var parts = files().map(function (u) {
      var n = name(u);
      if (done[n]) return n + ' ✓';
      if (/\.data$/.test(n) && dataText) return n + ' ' + dataText;
      return n + ' …';
    });
    say('Loading zumpek\n' + parts.join('   '), false);
  }
  if (window.PerformanceObserver) {
    try {
      new PerformanceObserver(function (list) {
        list.getEntries().forEach(function (e) {
          if (!e.responseStatus || e.responseStatus < 400) done[name(e.name)] = true;
        });
        progress();
      }).observe({ type: 'resource', buffered: true });
    } catch (e) { /* no progress line, the game still loads */ }
  }
  Module.setStatus = function (t) {
    var m = /\((\d+)\/(\d+)\)/.exec(t || '');
    if (m) { dataText = Math.round(m[1] / 1024) + ' of ' + Math.round(m[2] / 1024) + ' KB'; progress(); }
  };
  Module.onFirstFrame = function () {
    started = true;
    if (!failed) msg.hidden = true;
  };
  progress();
})();
