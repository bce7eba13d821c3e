// The game's files, kept by the browser so that it starts with no network: a train, a plane.
// Each build writes its own version and list of files (with their SHA-256) below. A version is
// installed whole or not at all, into a cache of its own, and takes over only at a start (when
// no page of the old one is open, or the loader asks before the game begins; a switch that
// comes while the page loads makes it load again), so a game never changes under a child's
// fingers. The catalogue and its pictures are not ours to keep: they go
// to the network, the game decides when, and offline it shows what it unpacked last.
'use strict';
var VERSION = '@SKYPOP_VERSION@';
var FILES = @SKYPOP_PRECACHE@;  // name: SHA-256, hex
var CACHE = 'skypop-' + VERSION;

function url(name) { return new URL(name, self.registration.scope).href; }

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
}

// Every file checked with the host (a copy the page has just loaded is confirmed, not fetched
// again, where the host can say it has not changed) and against the build's own hash before
// any is kept: a host half-way through an upload, or a cut download, fails the install and the
// version already installed stays.
function fetchChecked(name) {
  return fetch(new Request(url(name), { cache: 'no-cache' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.clone().arrayBuffer().then(function (body) {
      return crypto.subtle.digest('SHA-256', body).then(function (digest) {
        if (hex(digest) !== FILES[name]) throw new Error(name + ' is not the file this version was built with');
        // The page compiles the program as it streams, which the browser does only for a
        // response that says it is WebAssembly: a host that says otherwise is corrected here.
        if (/\.wasm$/.test(name) && response.headers.get('Content-Type') !== 'application/wasm')
          return new Response(body, { headers: { 'Content-Type': 'application/wasm' } });
        return response;
      });
    });
  });
}

self.addEventListener('install', function (event) {
  var names = Object.keys(FILES);
  event.waitUntil(Promise.all(names.map(fetchChecked)).then(function (responses) {
    return caches.open(CACHE).then(function (cache) {
      return Promise.all(responses.map(function (r, i) { return cache.put(url(names[i]), r); }));
    });
  }).catch(function (e) {
    return caches.delete(CACHE).then(function () { throw e; });
  }));
});

// The page sends this at its start, before the game loads, when a new version is waiting.
self.addEventListener('message', function (event) {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('skypop-') === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  // Any address of the page (its query carries the game's options) is the page.
  var key = request.mode === 'navigate' && request.url.indexOf(self.registration.scope) === 0
      ? url('index.html') : request.url.split('#')[0];
  if (!(key.indexOf(self.registration.scope) === 0 && key.slice(self.registration.scope.length) in FILES)) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key);
  }).then(function (hit) {
    return hit || fetch(request);
  }));
});
