// The difficulty meter's worker (editor-rate.js, after the module's
// loader). The page sends the shipped files the level needs and the level;
// the worker answers with the progress and the figures. Rating blocks the
// worker, never the page; the page stops it by ending the worker.
(function () {
  'use strict';
  var ready = false, waiting = null;
  function rate(msg) {
    try { FS.mkdir('/data'); } catch (e) { /* made by an earlier rating */ }
    Object.keys(msg.files).forEach(function (name) { FS.writeFile('/data/' + name, msg.files[name]); });
    var p = _malloc(msg.level.length);
    HEAPU8.set(msg.level, p);
    var out = UTF8ToString(_ed_rate(p, msg.level.length, msg.games));
    _free(p);
    postMessage({ result: JSON.parse(out) });
  }
  self.onmessage = function (e) { if (ready) rate(e.data); else waiting = e.data; };
  Module.onRuntimeInitialized = function () {
    ready = true;
    if (waiting) rate(waiting);
  };
})();
