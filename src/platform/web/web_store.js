// The page's half of the player's files and of replays in the page (the
// game's half is web_store.cpp):
//  - /keep, kept in IndexedDB and shared by every tab of the site, holds
//    score.scr and replays/ (last.zrp, best-RANK.zrp). It changes only under
//    the browser's lock for it (Web Locks; a lock in localStorage where they
//    are missing): the lock loads what the other tabs stored, the game
//    reads and writes, and the release stores the result;
//  - the game's own copy of the table, in its directory, follows /keep;
//  - the panel "Scores & replays": export of the table and the replays as
//    one .zip, import of one (or of a bare score.scr), downloads of the
//    replays, and watching one;
//  - a replay to watch comes from a file opened or dropped on the page, or
//    from the address (?replay=NAME.zrp, a file beside the page); while it
//    plays Space pauses, Right runs fast while held and Esc goes back to
//    the game;
//  - the service worker (sw.js), for play with no network.
(function (Z) {
  'use strict';
  var params = new URLSearchParams(location.search);
  var DIR = '/zumpek', KEEP = '/keep', REPLAYS = '/keep/replays', WATCH = '/tmp/watch.zrp';
  var SCORE_RECORD = 39, SCORE_COUNT = 10, SCORE_DIVISOR = 0x8BB7;
  Z.saves = 0;               // stores that reached the storage
  Z.replaySpeed = 1;
  Z.watchPath = '';

  // ---- Messages in the page ----
  function message(text, kind) {
    var el = document.getElementById('store-msg');
    Z.lastMessage = text;
    if (!el) return;
    el.textContent = text;
    el.className = kind || '';
    el.hidden = !text;
  }

  // ---- Storage ----
  Z.saving = 0;              // writes to storage under way
  function sync(load) {
    if (!load) Z.saving++;
    return new Promise(function (resolve) {
      FS.syncfs(load, function (err) {
        if (!load) Z.saving--;
        resolve(!err);
      });
    });
  }
  function exists(path) {
    try { return FS.isFile(FS.stat(path).mode); } catch (e) { return false; }
  }
  function readFile(path) {
    try { return FS.readFile(path); } catch (e) { return null; }
  }
  function writeFile(path, bytes) {   // beside it, then renamed over it
    FS.writeFile(path + '.tmp', bytes);
    FS.rename(path + '.tmp', path);
  }
  function ensureDir(path) {
    try { FS.mkdir(path); } catch (e) { /* there already */ }
  }

  // ---- The lock ----
  var LOCK = 'zumpek-store';
  function webLock(maxMs) {
    return new Promise(function (resolve) {
      var abort = new AbortController();
      var timer = setTimeout(function () { abort.abort(); }, maxMs);
      navigator.locks.request(LOCK, { signal: abort.signal }, function () {
        clearTimeout(timer);
        return new Promise(function (release) { resolve(release); });
      }).catch(function () { resolve(null); });
    });
  }
  // Without Web Locks: a lease in localStorage. A tab writes its mark where
  // none is (or an old one lapsed), waits a moment, and holds the lock when
  // its mark is still there; two that wrote together see the same last one.
  // A lease lapses on its own, for a tab that went away holding it; the
  // page's own writes take well under a second.
  var LEASE_MS = 3000;
  var leased = null;
  window.addEventListener('pagehide', function () { if (leased) leased(); });
  function leaseLock(maxMs) {
    var me = Math.random().toString(36).slice(2) + Date.now();
    var end = Date.now() + maxMs;
    function mark() {
      try { return JSON.parse(localStorage.getItem(LOCK) || 'null'); } catch (e) { return null; }
    }
    return new Promise(function (resolve) {
      function retry() {
        if (Date.now() > end) resolve(null);
        else setTimeout(attempt, 15 + Math.random() * 20);
      }
      function attempt() {
        var m = mark();
        if (m && m.until > Date.now()) { retry(); return; }
        localStorage.setItem(LOCK, JSON.stringify({ who: me, until: Date.now() + LEASE_MS }));
        setTimeout(function () {
          var now = mark();
          if (!now || now.who !== me) { retry(); return; }
          leased = function () {
            leased = null;
            var still = mark();
            if (still && still.who === me) localStorage.removeItem(LOCK);
          };
          resolve(leased);
        }, 40);
      }
      attempt();
    });
  }
  function lock(maxMs) {
    if (navigator.locks && navigator.locks.request) return webLock(maxMs);
    try { localStorage.getItem(LOCK); } catch (e) { return Promise.resolve(function () {}); }
    return leaseLock(maxMs);
  }

  var release = null;        // the lock this page holds
  // Takes the lock and loads the storage: 1, or 0 when the lock did not
  // come in time.
  Z.storeLock = async function (maxMs) {
    var r = await lock(maxMs);
    if (!r) return 0;
    release = r;
    await sync(true);
    var table = readFile(KEEP + '/score.scr');
    if (table) FS.writeFile(DIR + '/score.scr', table);
    return 1;
  };
  Z.storeUnlock = async function () {
    if (await sync(false)) Z.saves++;
    var r = release;
    release = null;
    if (r) r();
  };
  async function withLock(fn, store) {
    if (!await Z.storeLock(5000)) throw new Error('the storage is busy in another tab');
    try { return await fn(); } finally {
      if (store) await Z.storeUnlock();
      else { var r = release; release = null; if (r) r(); }
    }
  }

  // ---- Requests to the game (it acts on them in its next wait) ----
  var asked = 0, waiting = [];
  Z.takeRequest = function () { var a = asked; asked = 0; return a; };
  Z.requestDone = function () {
    var w = waiting; waiting = [];
    w.forEach(function (f) { f(); });
  };
  // The run so far kept as replays/last.zrp.
  function keepLast() {
    if (Z.watchPath || Z.ended || typeof Z.wake !== 'function') return Promise.resolve();
    asked |= 1;
    var done = new Promise(function (resolve) { waiting.push(resolve); });
    Z.wake();
    return Promise.race([done, new Promise(function (r) { setTimeout(r, 3000); })]);
  }
  document.addEventListener('visibilitychange', function () { if (document.hidden) keepLast(); });

  // ---- Start: the storage loaded, the table copied, a replay to watch ----
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(KEEP);
    FS.mount(IDBFS, {}, KEEP);
    addRunDependency('zumpek-store');
    (async function () {
      await sync(true);
      var table = readFile(KEEP + '/score.scr');
      if (table) FS.writeFile(DIR + '/score.scr', table);
      // What the game writes as its table goes into the storage too.
      var rename = FS.rename;
      FS.rename = function (from, to) {
        rename(from, to);
        if (Z.watching || (to[0] === '/' ? to : FS.cwd() + '/' + to) !== DIR + '/score.scr') return;
        var data = FS.readFile(DIR + '/score.scr');
        if (release) { writeFile(KEEP + '/score.scr', data); return; }
        withLock(function () { writeFile(KEEP + '/score.scr', data); }, true).catch(function () {});
      };
      FS.chdir(DIR);
      if (Z.trying) Z.tryLevels();   // a level from the designer in place of a shipped one
      // Test: a data file taken away, to see the game's own error.
      var gone = Z.test && params.get('remove');
      if (gone && /^[a-z0-9]+\.[a-z0-9]+$/.test(gone)) { try { FS.unlink(DIR + '/' + gone); } catch (e) {} }
      await startWatch();
      removeRunDependency('zumpek-store');
    })();
  });

  // ---- Replays in the page ----
  function crc32(bytes) {
    var c, crc = 0xFFFFFFFF;
    for (var i = 0; i < bytes.length; i++) {
      c = (crc ^ bytes[i]) & 0xFF;
      for (var k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xEDB88320 : c >>> 1;
      crc = (crc >>> 8) ^ c;
    }
    return (crc ^ 0xFFFFFFFF) >>> 0;
  }
  function u32(b, at) { return (b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24) >>> 0; }
  // Why `bytes` cannot be a replay, or '' (the game checks the rest).
  function replayProblem(bytes) {
    if (bytes.length < 60) return 'it is too short to be a replay';
    if (String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) !== 'ZRPL') return 'it is not a zumpek replay';
    if ((bytes[4] | bytes[5] << 8) !== 1) return 'it is a replay of an unknown version';
    if (crc32(bytes.subarray(0, bytes.length - 4)) !== u32(bytes, bytes.length - 4))
      return 'it is damaged or cut short (its check value is wrong)';
    var t = bytes.length - 44;
    if (String.fromCharCode(bytes[t], bytes[t + 1], bytes[t + 2], bytes[t + 3]) !== 'ZEND') return 'it is damaged (no end)';
    return '';
  }
  Z.replayProblem = replayProblem;
  function toBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    var s = atob(text), b = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
    return b;
  }
  // Watching a replay: the page starts again with it.
  function watch(name, bytes) {
    var why = replayProblem(bytes);
    if (why) { message('The file ' + name + ' cannot be watched: ' + why + '.', 'bad'); return false; }
    try {
      sessionStorage.setItem('zumpek-watch', JSON.stringify({ name: name, data: toBase64(bytes) }));
    } catch (e) {
      message('The file ' + name + ' is too large to watch here.', 'bad');
      return false;
    }
    var q = new URLSearchParams(location.search);
    q.delete('replay');
    location.replace(location.pathname + (q.toString() ? '?' + q : ''));
    return true;
  }
  Z.watch = watch;
  async function startWatch() {
    var kept = null;
    try { kept = JSON.parse(sessionStorage.getItem('zumpek-watch') || 'null'); sessionStorage.removeItem('zumpek-watch'); } catch (e) {}
    var note = null;
    try { note = sessionStorage.getItem('zumpek-note'); sessionStorage.removeItem('zumpek-note'); } catch (e) {}
    if (note) message(note, 'good');
    var name = params.get('replay'), bytes = null;
    if (kept && kept.data) {
      name = kept.name;
      bytes = fromBase64(kept.data);
    } else if (name) {
      // Only a file beside the page, named plainly.
      if (!/^[A-Za-z0-9_-][A-Za-z0-9_.-]*\.zrp$/.test(name) || name.length > 100) {
        message('The replay "' + name + '" is not a file name beside the page.', 'bad');
        return;
      }
      try {
        var r = await fetch(name);
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        bytes = new Uint8Array(await r.arrayBuffer());
      } catch (e) {
        message('The replay ' + name + ' could not be loaded (' + e.message + ').', 'bad');
        return;
      }
    }
    if (!bytes) return;
    try { FS.mkdir('/tmp'); } catch (e) {}
    FS.writeFile(WATCH, bytes);
    Z.watchPath = WATCH;
    Z.watchName = name;
  }
  var CONTROLS = 'Space pauses, Right runs fast, Esc goes back to the game.';
  Z.replayBegins = function () {
    Z.watching = true;
    message('Replay ' + Z.watchName + ': ' + CONTROLS, 'replay');
  };
  Z.replayRefused = function (why) {
    Z.watchPath = '';
    Z.replayState = { status: 1, line: why };
    why = why.replace('the replay ' + WATCH + ' is ', 'it is ').replace(WATCH, Z.watchName);
    message('The replay ' + Z.watchName + ' cannot be watched: ' + why + '.', 'bad');
  };
  Z.replayOver = function (status, line) {
    Z.replayState = { status: status, line: line };
    Z.setPaused('replay-over', true);
    if (status === 0) message('The replay ends as recorded. Esc goes back to the game.', 'good');
    else if (status === 6) message('This replay was recorded with other game files (' + line + '). Esc goes back to the game.', 'bad');
    else message('The replay differs from its recording: ' + line + '. Esc goes back to the game.', 'bad');
  };
  // A replay that ends with the game's exit: its word goes onto the end page.
  var end = Z.end;
  Z.end = function (status, html) {
    end(status, html);
    var m = document.getElementById('store-msg'), page = document.getElementById('end');
    if (Z.watching && m && page) page.insertBefore(m, page.firstChild);
  };
  function leaveReplay() {
    var q = new URLSearchParams(location.search);
    q.delete('replay');
    location.replace(location.pathname + (q.toString() ? '?' + q : ''));
  }
  // While a replay plays the keys are its controls: the game hears only
  // the replay.
  var nextEvent = Z.nextEvent;
  Z.nextEvent = function (code, codeLen, key, keyLen, modsPtr) {
    if (!Z.watching) return nextEvent(code, codeLen, key, keyLen, modsPtr);
    var ev;
    while ((ev = Z.events.shift())) {
      if (ev[0] === 1 && ev[1] === 'Space') {
        if (!Z.replayState) Z.setPaused('replay', !Z.pausedBy.replay);
      } else if (ev[1] === 'ArrowRight' && ev[0] !== 3) {
        Z.replaySpeed = ev[0] === 1 ? 8 : 1;
        if (Z.audioPause) Z.audioPause(Z.replaySpeed !== 1);   // sound only at the game's own speed
      } else if (ev[0] === 3) {
        if (Z.replaySpeed !== 1 && Z.audioPause) Z.audioPause(false);
        Z.replaySpeed = 1;
      } else if (ev[0] === 1 && ev[1] === 'Escape') {
        leaveReplay();
      }
    }
    return 0;
  };

  // ---- The score table: checks, export and import ----
  function checksum16(b, at, count) {
    var acc = (b[at] << 8) | b[at + 1];
    for (var i = 2; i < count; i++)
      for (var bit = 7; bit >= 0; bit--) {
        if (acc & 0x8000) acc ^= SCORE_DIVISOR;
        acc = ((acc << 1) | ((b[at + i] >> bit) & 1)) & 0xFFFF;
      }
    if (acc & 0x8000) acc ^= SCORE_DIVISOR;
    return acc;
  }
  function tableProblem(b) {
    if (b.length !== SCORE_RECORD * SCORE_COUNT)
      return 'a score table is ' + SCORE_RECORD * SCORE_COUNT + ' bytes, this file has ' + b.length;
    for (var i = 0; i < SCORE_COUNT; i++)
      if (checksum16(b, i * SCORE_RECORD, SCORE_RECORD) !== 0) return 'entry ' + (i + 1) + ' fails its check';
    return '';
  }
  Z.tableProblem = tableProblem;

  // A .zip of stored (not compressed) entries.
  function dosTime(d) {
    return [((d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1)) & 0xFFFF,
            (((d.getFullYear() - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate()) & 0xFFFF];
  }
  function zip(entries) {
    var parts = [], central = [], offset = 0, td = dosTime(new Date());
    function head(sig, n) { var v = new DataView(new ArrayBuffer(n)); v.setUint32(0, sig, true); return v; }
    entries.forEach(function (e) {
      var name = new TextEncoder().encode(e.name), crc = crc32(e.data);
      var h = head(0x04034b50, 30);
      h.setUint16(4, 20, true); h.setUint16(10, td[0], true); h.setUint16(12, td[1], true);
      h.setUint32(14, crc, true); h.setUint32(18, e.data.length, true); h.setUint32(22, e.data.length, true);
      h.setUint16(26, name.length, true);
      parts.push(new Uint8Array(h.buffer), name, e.data);
      var c = head(0x02014b50, 46);
      c.setUint16(4, 20, true); c.setUint16(6, 20, true); c.setUint16(12, td[0], true); c.setUint16(14, td[1], true);
      c.setUint32(16, crc, true); c.setUint32(20, e.data.length, true); c.setUint32(24, e.data.length, true);
      c.setUint16(28, name.length, true); c.setUint32(42, offset, true);
      central.push(new Uint8Array(c.buffer), name);
      offset += 30 + name.length + e.data.length;
    });
    var size = central.reduce(function (n, p) { return n + p.length; }, 0);
    var end = head(0x06054b50, 22);
    end.setUint16(8, entries.length, true); end.setUint16(10, entries.length, true);
    end.setUint32(12, size, true); end.setUint32(16, offset, true);
    return new Blob(parts.concat(central, [new Uint8Array(end.buffer)]), { type: 'application/zip' });
  }
  // The entries of a .zip, or a string saying why it cannot be read.
  function unzip(b) {
    var v = new DataView(b.buffer, b.byteOffset, b.byteLength), at = -1;
    for (var i = b.length - 22; i >= Math.max(0, b.length - 22 - 65535); i--)
      if (v.getUint32(i, true) === 0x06054b50) { at = i; break; }
    if (at < 0) return 'it is not a .zip file';
    var count = v.getUint16(at + 10, true), p = v.getUint32(at + 16, true), out = [];
    for (var k = 0; k < count; k++) {
      if (p + 46 > b.length || v.getUint32(p, true) !== 0x02014b50) return 'the .zip file is damaged';
      var method = v.getUint16(p + 10, true), crc = v.getUint32(p + 16, true), csize = v.getUint32(p + 20, true);
      var nlen = v.getUint16(p + 28, true), xlen = v.getUint16(p + 30, true), clen = v.getUint16(p + 32, true);
      var local = v.getUint32(p + 42, true);
      var name = new TextDecoder().decode(b.subarray(p + 46, p + 46 + nlen));
      p += 46 + nlen + xlen + clen;
      if (/\/$/.test(name)) continue;   // a directory
      if (method !== 0) return 'its entry ' + name + ' is compressed (export the file from this page and import it as it is)';
      if (local + 30 > b.length || v.getUint32(local, true) !== 0x04034b50) return 'the .zip file is damaged';
      var start = local + 30 + v.getUint16(local + 26, true) + v.getUint16(local + 28, true);
      if (start + csize > b.length) return 'the .zip file is cut short';
      var data = b.slice(start, start + csize);
      if (crc32(data) !== crc) return 'its entry ' + name + ' is damaged';
      out.push({ name: name, data: data });
    }
    return out;
  }

  function download(name, blob) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
  }
  function replayNames() {
    var names = [];
    try { names = FS.readdir(REPLAYS); } catch (e) {}
    return names.filter(function (n) { return /^(last|best-([1-9]|10))\.zrp$/.test(n); }).sort(function (a, b) {
      var r = function (n) { return n === 'last.zrp' ? 0 : parseInt(n.slice(5), 10); };
      return r(a) - r(b);
    });
  }
  // What the storage holds: [{name, data}], the table first.
  Z.storedFiles = async function () {
    await keepLast();
    return withLock(function () {
      var files = [], t = readFile(KEEP + '/score.scr');
      if (t) files.push({ name: 'score.scr', data: t });
      replayNames().forEach(function (n) { files.push({ name: 'replays/' + n, data: readFile(REPLAYS + '/' + n) }); });
      return files;
    }, false);
  };
  Z.exportFiles = async function () {
    var files = await Z.storedFiles();
    if (!files.length) { message('Nothing is stored yet: no table and no replay.', 'bad'); return null; }
    var blob = zip(files);
    download('zumpek-scores.zip', blob);
    message('Exported the table and ' + (files.length - 1) + ' replays as zumpek-scores.zip.', 'good');
    return blob;
  };
  // Checks the whole file before anything is stored: a file refused
  // leaves the table and the replays as they were.
  Z.importFile = async function (name, bytes) {
    var entries, why = '';
    if (bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4B) {
      entries = unzip(bytes);
      if (typeof entries === 'string') why = entries;
    } else {
      entries = [{ name: 'score.scr', data: bytes }];
    }
    if (!why) {
      var table = entries.filter(function (e) { return e.name === 'score.scr'; });
      if (table.length !== 1) why = 'it holds no score table (score.scr)';
      for (var i = 0; i < entries.length && !why; i++) {
        var e = entries[i];
        if (e.name === 'score.scr') {
          var t = tableProblem(e.data);
          if (t) why = 'it is not a zumpek score table: ' + t;
        } else if (/^replays\/(last|best-([1-9]|10))\.zrp$/.test(e.name)) {
          var r = replayProblem(e.data);
          if (r) why = e.name + ': ' + r;
        } else {
          why = 'it holds a file that is not ours (' + e.name + ')';
        }
      }
    }
    if (why) {
      message('The file ' + name + ' was not imported: ' + why + '. The stored table is as it was.', 'bad');
      return false;
    }
    await withLock(function () {
      ensureDir(REPLAYS);
      // The best games' replays go with their table.
      replayNames().forEach(function (n) { if (n !== 'last.zrp') FS.unlink(REPLAYS + '/' + n); });
      entries.forEach(function (e) {
        writeFile(e.name === 'score.scr' ? KEEP + '/score.scr' : KEEP + '/' + e.name, e.data);
      });
    }, true);
    try { sessionStorage.setItem('zumpek-note', 'Imported ' + name + ': the table and ' + (entries.length - 1) + ' replays.'); } catch (e) {}
    if (!Z.test || !params.has('stay')) location.reload();
    return true;
  };

  // ---- The panel ----
  function on(id, type, fn) {
    var el = document.getElementById(id);
    if (el) el.addEventListener(type, fn);
  }
  function readPicked(input, fn) {
    var f = input.files && input.files[0];
    input.value = '';
    if (!f) return;
    if (f.size > (8 << 20)) { message('The file ' + f.name + ' is too large.', 'bad'); return; }
    f.arrayBuffer().then(function (buf) { fn(f.name, new Uint8Array(buf)); });
  }
  async function showList() {
    var list = document.getElementById('store-list');
    if (!list) return;
    var files = [];
    try { files = await Z.storedFiles(); } catch (e) { message('The storage cannot be read: ' + e.message + '.', 'bad'); }
    list.textContent = '';
    files.filter(function (f) { return f.name.indexOf('replays/') === 0; }).forEach(function (f) {
      var base = f.name.slice(8), li = document.createElement('li');
      var label = base === 'last.zrp' ? (Z.watching ? 'The last run' : 'This run, so far')
                                      : 'Entry ' + base.slice(5, -4) + ' of the table';
      var span = document.createElement('span');
      span.textContent = label;
      var dl = document.createElement('button');
      dl.type = 'button'; dl.textContent = 'Download';
      dl.addEventListener('click', function () {
        download('zumpek-' + base, new Blob([f.data], { type: 'application/octet-stream' }));
      });
      var w = document.createElement('button');
      w.type = 'button'; w.textContent = 'Watch';
      w.addEventListener('click', function () { watch(base, f.data); });
      li.append(span, dl, w);
      list.appendChild(li);
    });
    if (!list.children.length) list.textContent = 'No replays kept yet.';
  }
  function panel(open) {
    var p = document.getElementById('store');
    if (!p) return;
    p.hidden = !open;
    if (Z.setPaused) Z.setPaused('panel', open);   // the game waits meanwhile
    if (open) showList();
    else { Z.events.length = 0; Z.events.push([3, '', '', 0]); document.getElementById('screen').focus(); }
  }
  function wire() {
    on('store-open', 'click', function (e) { e.currentTarget.blur(); panel(true); });
    on('store-close', 'click', function () { panel(false); });
    on('store-export', 'click', function () { Z.exportFiles().catch(function (e) { message('Export failed: ' + e.message + '.', 'bad'); }); });
    on('store-import', 'change', function (e) { readPicked(e.currentTarget, function (n, b) { Z.importFile(n, b); }); });
    on('store-watch', 'change', function (e) { readPicked(e.currentTarget, watch); });
    // A .zrp dropped on the page is watched.
    window.addEventListener('dragover', function (e) { e.preventDefault(); });
    window.addEventListener('drop', function (e) {
      e.preventDefault();
      var f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
      if (!f) return;
      if (f.size > (8 << 20)) { message('The file ' + f.name + ' is too large.', 'bad'); return; }
      f.arrayBuffer().then(function (buf) { watch(f.name, new Uint8Array(buf)); });
    });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wire);
  else wire();

  // ---- Offline ----
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol) && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch(function () {});
})(Module.zumpek);
