// platforms/web/offline.js — the page's half of the offline copy (sw.js): registers the service worker and, on a
// visit that finds a new upload on the server, lets the new copy be kept whole and starts the page again on it
// before any of the game's files load, so that the game never runs on a mix of two uploads.
'use strict';
// How long a returning visit waits for a new upload's files before it plays the kept copy.
var NEW_UPLOAD_LIMIT_MS = 5000;
function roofrunnerOffline(start) {
  var started = false;
  function go() {
    if (started) return;
    started = true;
    start();
  }
  var note = function (why) {
    var li = document.createElement('li');
    li.textContent = 'No offline copy: ' + why;
    var notes = document.getElementById('notes');
    if (notes) notes.appendChild(li);
    console.warn('roofrunner: no offline copy: ' + why);
  };
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') {
    go();
    return;
  }
  var sw, kept;
  // Even a look at the worker is refused in a sandboxed frame (an origin of its own that nothing is kept for).
  try {
    sw = navigator.serviceWorker;
    kept = !!sw.controller;
  } catch (err) {
    note('this page may not keep its files here (' + (err && err.name || err) + ').');
    go();
    return;
  }
  // The first visit plays from the network at once, while the worker keeps its copy.
  if (!kept) go();
  // A server that does not answer, or a new upload that comes slowly, must not keep a kept game from starting: after
  // this long the kept copy plays, and a new copy still coming is kept whole for a later visit.
  var timer = setTimeout(go, NEW_UPLOAD_LIMIT_MS);
  function now() {
    clearTimeout(timer);
    go();
  }
  sw.register('sw.js').then(function (reg) {
    if (!kept) return now();
    return reg.update().then(function () {
      var next = reg.installing || reg.waiting;
      if (!next || started) return now();
      var status = document.getElementById('status');
      if (status) status.textContent = 'Loading the new version of Roofrunner…';
      var watch = function () {
        // The kept copy has started: the new one waits, whole, for the next visit.
        if (started) return;
        if (next.state === 'installed') {
          // From here the page waits for the new copy alone, which is whole in its cache: never a mix of two.
          clearTimeout(timer);
          sw.addEventListener('controllerchange', function () { location.reload(); });
          next.postMessage('take-over');
        } else if (next.state === 'redundant') {
          now();
        }
      };
      next.addEventListener('statechange', watch);
      watch();
    });
  }).catch(function (err) {
    // Offline, or no worker allowed here (a private window, a frame): the game plays as it is.
    if (kept) console.warn('roofrunner: offline copy: ' + err);
    else note('the browser would not keep this page\'s files (' + (err && err.name || err) + ').');
    now();
  });
}
