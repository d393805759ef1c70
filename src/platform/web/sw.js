// zumpek's service worker: keeps the game's files so that a reload or a
// visit with no network still plays. The build writes VERSION and FILES
// above: every file but the page and the manifest carries a hash of its
// contents in its name, so a file kept from one build is never taken for
// the same file of another, and the files of older builds are dropped as
// soon as this build's worker takes over.
'use strict';
const CACHE = 'zumpek-' + VERSION;
const PAGE = ['./', 'index.html', 'manifest.webmanifest'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fetched as the page fetched them: a hashed file the page has just
    // loaded comes out of the browser's cache, not over the network again.
    return cache.addAll(FILES.concat(PAGE));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('zumpek-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

function own(url) {
  var u = new URL(url);
  if (u.origin !== self.location.origin) return null;
  var base = self.registration.scope;
  return u.href.indexOf(base) === 0 ? u.href.slice(base.length).split(/[?#]/)[0] : null;
}

self.addEventListener('fetch', function (event) {
  var req = event.request;
  if (req.method !== 'GET') return;
  var name = own(req.url);
  if (name === null) return;
  if (FILES.indexOf(name) >= 0) {
    // A hashed file never changes: the kept copy is the file.
    event.respondWith(caches.match(name, { cacheName: CACHE }).then(function (hit) {
      return hit || fetch(req);
    }));
    return;
  }
  if (req.mode === 'navigate' || PAGE.indexOf(name) >= 0) {
    // The page and the manifest: the network's when there is one (it names
    // the newest build's files), else the kept ones, of this build.
    var key = req.mode === 'navigate' ? 'index.html' : name;
    event.respondWith(fetch(req).catch(function () {
      return caches.match(key, { cacheName: CACHE }).then(function (hit) { return hit || Response.error(); });
    }));
  }
  // Anything else (a replay named in the address, say) goes to the network.
});
