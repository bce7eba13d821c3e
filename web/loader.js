// Loads the program and its art with a bar that fills as they come (their sizes are written
// into the page when the site is built), then starts the game. The address's query passes
// some of the desktop's options: ?ad-service=URL&seed=7&scene=Level is --ad-service URL
// --seed 7 --scene Level.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var progress = document.getElementById('progress');

  function problem(text) {
    loading.hidden = true;
    var box = document.getElementById('problem');
    box.textContent = text;
    box.hidden = false;
  }

  // The saved game belongs to one tab at a time (src/platform/web/Page.cpp). A second tab
  // asks a grown-up, who can read, whether to play here; the first then stops and says so.
  var elsewhere = document.getElementById('elsewhere');
  var playHere = document.getElementById('play-here');
  function offerToPlayHere(takeOver) {
    loading.hidden = true;
    elsewhere.hidden = false;
    var taken = false;
    // The page keeps touches from making clicks (below), so a finger's lift counts too.
    function take(e) {
      if (e.cancelable) e.preventDefault();
      if (taken) return;
      taken = true;
      elsewhere.hidden = true;
      takeOver();
    }
    playHere.addEventListener('pointerup', take);
    playHere.addEventListener('click', take);
  }
  function handedOver() {
    document.getElementById('elsewhere-text').textContent =
        'Skypop is playing in another tab or window now. Reload this page to play here.';
    playHere.hidden = true;
    elsewhere.hidden = false;
    canvas.hidden = true;
  }

  if (typeof WebAssembly !== 'object') {
    problem('This browser can\'t run Skypop: it has no WebAssembly. Try a newer browser.');
    return;
  }
  // The program throws and catches with WebAssembly's own exceptions (Chrome 95, Firefox 100,
  // Safari 15.2 and later): an older browser would only fail to compile it, and the player
  // would be told to check the connection. This module holds one exception tag, nothing else.
  if (!WebAssembly.validate(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 4, 1, 0x60, 0, 0, 0x0d, 3, 1, 0, 0]))) {
    problem('This browser is too old to run Skypop. Try a newer browser, or update this one.');
    return;
  }

  // Nothing of the page moves under a child's fingers: no scrolling, pinching, double-tap
  // zoom, pull-to-refresh or long-press menu. The game hears the touches all the same.
  ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick', 'contextmenu'].forEach(function (name) {
    document.addEventListener(name, function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });
  });

  var total = 0, got = {};
  Object.keys(skypopFiles).forEach(function (name) { total += skypopFiles[name]; });
  function advance(name, bytes) {
    got[name] = bytes;
    var sum = 0;
    Object.keys(got).forEach(function (n) { sum += got[n]; });
    progress.style.width = Math.min(100, 100 * sum / total) + '%';
  }

  function get(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      return response;
    });
  }

  // Reads the response into the bar as it comes, keeping its bytes when asked to.
  function read(name, response, keep) {
    var reader = response.body.getReader(), parts = [], size = 0;
    function step() {
      return reader.read().then(function (chunk) {
        if (chunk.done) {
          advance(name, skypopFiles[name]);
          if (!keep) return null;
          var all = new Uint8Array(size), at = 0;
          parts.forEach(function (p) { all.set(p, at); at += p.length; });
          return all.buffer;
        }
        if (keep) parts.push(chunk.value);
        size += chunk.value.length;
        advance(name, size);
        return step();
      });
    }
    return step();
  }

  // The program compiles while it downloads, and compiled from the response itself the
  // browser keeps the compiled code with the file for the next visit. A copy of the stream
  // fills the bar. A host that sends it under another type than application/wasm gets the
  // slower way: all of it first, then compiled.
  function compileProgram() {
    return get('skypop.wasm').then(function (response) {
      var counted = read('skypop.wasm', response.clone(), false);
      var compiled = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(response).catch(function () {
        return get('skypop.wasm').then(function (again) { return again.arrayBuffer(); }).then(WebAssembly.compile);
      }) : response.arrayBuffer().then(WebAssembly.compile);
      return Promise.all([compiled, counted]).then(function (done) { return done[0]; });
    });
  }

  // Only the game's own options: a link shared with tracking parameters still starts the game.
  var options = ['ad-service', 'seed', 'scene'];
  var args = [];
  new URLSearchParams(location.search).forEach(function (value, key) {
    if (options.indexOf(key) >= 0) args.push('--' + key, value);
  });

  // Our service worker (sw.js) keeps the game for offline play. A new version that finished
  // installing while the last game ran takes over here, before this one begins, and the page
  // loads again under it; should it not answer, this game starts on the version it has.
  var gameRunning = false;
  function takeOver() {
    if (!('serviceWorker' in navigator)) return Promise.resolve();
    var workers = navigator.serviceWorker;
    return workers.getRegistration().then(function (registration) {
      if (!registration || !registration.waiting || !workers.controller) return;
      return new Promise(function (resolve) {
        // A switch while the files still load would mix two versions' files, so it loads the
        // page again; once the game runs it no longer does: that would end a game under a
        // child's fingers.
        workers.addEventListener('controllerchange', function () { if (!gameRunning) location.reload(); });
        registration.waiting.postMessage('take-over');
        // A busy phone may take a few seconds to switch; the loading bar shows meanwhile.
        setTimeout(resolve, 5000);
      });
    }).catch(function () {});
  }

  // Only once the game has started: a worker installed on the first visit fetches every file
  // of the game for its cache, and while the page still loaded them that was a second download
  // of the same bytes over the same slow line. Once the page has them, the browser's own cache
  // answers the worker's check (where the host says the files have not changed) and the
  // first frame waits for nothing.
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(function (e) {
      console.warn('The game is not kept for offline play: ' + e.message);
    });
  }

  // The program, its art and its script all load at once (the page asked for them early); the
  // script runs once the other two are in, from the copy its early request left with the browser.
  takeOver().then(function () {
    return Promise.all([compileProgram(), get('skypop.data').then(function (r) { return read('skypop.data', r, true); })]);
  }).then(function (files) {
    var program = files[0];
    window.Module = {
      canvas: canvas,
      arguments: args,
      instantiateWasm: function (imports, ready) {
        WebAssembly.instantiate(program, imports).then(function (instance) { ready(instance, program); }, function (e) {
          problem('The game could not be started: ' + e.message);
        });
        return {};
      },
      getPreloadedPackage: function () { return files[1]; },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      skypopProblem: problem,
      skypopElsewhere: offerToPlayHere,
      skypopHandedOver: handedOver,
      skypopPlayingHere: function () { elsewhere.hidden = true; },
      onRuntimeInitialized: function () {
        gameRunning = true;
        loading.hidden = true;
        canvas.focus();
        keepForOffline();
      }
    };
    var script = document.createElement('script');
    script.src = 'skypop.js';
    script.onerror = function () { problem('The game could not be loaded. Check the connection and reload the page.'); };
    document.body.appendChild(script);
  }, function () {
    problem('The game could not be loaded. Check the connection and reload the page.');
  });
})();
