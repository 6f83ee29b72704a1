// platforms/web/studio/studio.js — the level studio: the maker's levels in forms, drawn by the game's renderers and
// checked by the checker's rules (the engine, roofrunner_studio.js, built from the game's and the checker's own
// code), played in the game's page, kept in the browser, shared by a link and downloaded as a Data folder.
// Everything that comes from a level, a link or a zip reaches the page as text (textContent, value), never as HTML.
'use strict';
(function () {
  var L = window.RoofrunnerLink, P = window.RoofrunnerPack, Z = window.RoofrunnerZip;
  var rmTree = L.rmTree;
  var $ = function (id) { return document.getElementById(id); };
  var CHECK_AFTER = 250;  // ms of quiet after an edit before the check runs by itself

  var LIMITS = L.LIMITS;

  var engine = null;
  var pack = {levels: [], current: 0};  // levels: [{id, name, files: {NAME: text}, order}], in their order
  var results = null;                    // the last check: {problems, lines, plays, stopped}
  var playable = [];                     // per level: the game can load it (its camera's reach, or -1), once asked
  var checkTimer = null;
  var checking = null;                   // the check running in its worker: {promise, cancel}
  var afterCheck = [];                   // what waits for the next check's results

  function say(text, good) {
    var s = $('status');
    s.textContent = text;
    s.className = good ? 'good' : '';
    s.hidden = !text;
  }

  function current() { return pack.levels[pack.current]; }

  function el(tag, attrs, children) {
    var e = document.createElement(tag);
    Object.keys(attrs || {}).forEach(function (k) {
      if (k === 'text') e.textContent = attrs[k];
      else if (k === 'on') Object.keys(attrs.on).forEach(function (ev) { e.addEventListener(ev, attrs.on[ev]); });
      else if (k in e && k !== 'list') e[k] = attrs[k];
      else e.setAttribute(k, attrs[k]);
    });
    (children || []).forEach(function (c) { if (c) e.appendChild(typeof c === 'string' ? document.createTextNode(c) : c); });
    return e;
  }

  // ---- Keeping: an IndexedDB store of the studio's own (the game keeps its log elsewhere), one for each copy of
  // the game (its database is named by the page's folder). Each level is a record of its own under an id made of
  // the time and random bits, so that no other tab can take it, with its place in the list in the record. A tab
  // writes only the levels it changed and deletes only the ones its maker removed, and tells the other tabs of the
  // same copy which ids changed (a BroadcastChannel, or a storage event where there is none): they read those
  // records anew. A save the browser refuses is said at once; the work stays in the page and goes with the next.
  // A page closed while a save is still to be made (refused, or not done yet) leaves those levels in localStorage,
  // which is written at once, and the next start of this copy stores them.

  var db = null, storeProblem = '';
  var dbName = 'roofrunner-studio:' + location.pathname.replace(/[^/]*$/, '');
  var saved = {};     // id: the record as last written or read here, as JSON (what Undo goes back to)
  var unsaved = {};   // id: true for a change the store refused, written again with the next save
  var journal = dbName + ':unsaved';
  var channel = null;

  function newId() {
    var r = new Uint32Array(2);
    crypto.getRandomValues(r);
    return Date.now().toString(36) + '-' + r[0].toString(36) + r[1].toString(36);
  }

  function recordOf(level) {
    return {id: level.id, name: level.name, files: level.files, order: level.order};
  }

  function openStore() {
    return new Promise(function (resolve) {
      var req;
      try {
        if (!window.indexedDB) throw new Error('this browser keeps no data for pages');
        req = indexedDB.open(dbName, 1);
      } catch (e) {
        resolve({error: e && e.message || String(e)});
        return;
      }
      req.onupgradeneeded = function () { req.result.createObjectStore('levels', {keyPath: 'id'}); };
      req.onsuccess = function () { resolve({db: req.result}); };
      req.onerror = function () { resolve({error: req.error && req.error.message || 'the store would not open'}); };
    });
  }

  function saveFailed(why) {
    document.body.dataset.saveFailed = 'true';
    say('Not saved: the browser refused to keep your levels (' + why + '). Your work stays in this page while it ' +
      'is open: Download keeps a copy of it.');
  }

  // Writes the records of the given ids as the page holds them: a level the page no longer holds is deleted.
  function write(ids) {
    Object.keys(unsaved).forEach(function (id) { if (ids.indexOf(id) < 0) ids.push(id); });
    ids.forEach(function (id) { unsaved[id] = true; });
    if (!db) {
      saveFailed('there is no store: ' + storeProblem);
      return;
    }
    var t;
    try {
      t = db.transaction('levels', 'readwrite');
      var store = t.objectStore('levels');
      ids.forEach(function (id) {
        var level = byId(id);
        if (level) store.put(recordOf(level));
        else store.delete(id);
      });
    } catch (e) {
      saveFailed(e && e.message || String(e));
      return;
    }
    t.oncomplete = function () {
      ids.forEach(function (id) { delete unsaved[id]; });
      if (document.body.dataset.saveFailed && !Object.keys(unsaved).length) {
        delete document.body.dataset.saveFailed;
        say('Saved again: your levels are kept.', true);
      }
      announce(ids);
    };
    t.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      saveFailed(t.error && t.error.message || 'the save failed');
    };
    t.onabort = function () { saveFailed(t.error && t.error.message || 'the save was cut off'); };
  }

  function keepUnsaved() {
    var ids = Object.keys(unsaved);
    try {
      if (!ids.length) return;
      localStorage.setItem(journal, JSON.stringify(ids.map(function (id) {
        var level = byId(id);
        return level ? recordOf(level) : {id: id, removed: true};
      })));
    } catch (e) { }
  }

  // The levels an earlier page of this copy closed on before it could store them, as that page held them last.
  function takeUnsaved() {
    var records = [];
    try {
      records = JSON.parse(localStorage.getItem(journal) || '[]');
      localStorage.removeItem(journal);
    } catch (e) { }
    if (!Array.isArray(records)) return [];
    var ids = [];
    records.forEach(function (r) {
      if (!r || typeof r.id !== 'string') return;
      var at = indexOfId(r.id);
      if (r.removed) {
        if (at >= 0) pack.levels.splice(at, 1);
      } else if (typeof r.name === 'string' && r.files && typeof r.files === 'object') {
        var level = {id: r.id, name: r.name, files: r.files, order: r.order};
        if (at >= 0) pack.levels[at] = level;
        else pack.levels.push(level);
      } else {
        return;
      }
      ids.push(r.id);
    });
    return ids;
  }

  function announce(ids) {
    var news = {ids: ids, from: tabId};
    if (channel) {
      channel.postMessage(news);
      return;
    }
    try {
      localStorage.setItem(dbName, JSON.stringify(news) + Math.random());
    } catch (e) { }
  }

  function listen() {
    function heard(news) {
      if (news && news.from !== tabId && news.ids) reread(news.ids);
    }
    if (window.BroadcastChannel) {
      channel = new BroadcastChannel(dbName);
      channel.onmessage = function (e) { heard(e.data); };
    } else {
      window.addEventListener('storage', function (e) {
        if (e.key !== dbName || !e.newValue) return;
        try { heard(JSON.parse(e.newValue.replace(/[0-9.]+$/, ''))); } catch (x) { }
      });
    }
  }

  // Another tab changed these levels: the page takes them as the store now holds them.
  function reread(ids) {
    if (!db) return;
    var t = db.transaction('levels', 'readonly'), got = {};
    ids.forEach(function (id) {
      t.objectStore('levels').get(id).onsuccess = function (e) { got[id] = e.target.result || null; };
    });
    t.oncomplete = function () {
      var was = current(), wasJson = JSON.stringify(recordOf(was));
      ids.forEach(function (id) {
        if (unsaved[id]) return;  // this page's own change is still to be written: it stays
        var r = got[id], i = indexOfId(id);
        if (r) {
          saved[id] = JSON.stringify(r);
          if (i >= 0) pack.levels[i] = r;
          else pack.levels.push(r);
        } else if (i >= 0) {
          pack.levels.splice(i, 1);
          delete saved[id];
        }
      });
      ensureOne();
      sortPack();
      var now = byId(was.id);
      pack.current = now ? indexOfId(was.id) : Math.min(pack.current, pack.levels.length - 1);
      writeAll();
      renderLevels();
      if (!now || JSON.stringify(recordOf(now)) !== wasJson) renderForm();
      drawPreview();
      scheduleCheck();
      document.body.dataset.heard = String((+document.body.dataset.heard || 0) + 1);
    };
  }

  // The page always holds a level: a new one from the template when there is none (not a step of Undo's).
  function ensureOne() {
    if (pack.levels.length) return;
    var l = newLevel(P.template('my-level'));
    pack.levels.push(l);
    saved[l.id] = JSON.stringify(recordOf(l));
    write([l.id]);
  }

  function restore() {
    return new Promise(function (resolve) {
      if (!db) return resolve(false);
      var t = db.transaction('levels', 'readonly');
      t.objectStore('levels').getAll().onsuccess = function (e) {
        pack.levels = e.target.result;
        pack.levels.forEach(function (l) { saved[l.id] = JSON.stringify(l); });
      };
      t.oncomplete = function () {
        var kept = takeUnsaved();
        if (kept.length) write(kept);
        kept.forEach(function (id) {
          var level = byId(id);
          if (level) saved[id] = JSON.stringify(recordOf(level));
          else delete saved[id];
        });
        sortPack();
        var id = null;
        try { id = sessionStorage.getItem(dbName); } catch (e) { }
        pack.current = Math.max(0, indexOfId(id));
        resolve(pack.levels.length > 0);
      };
      t.onerror = function () { resolve(false); };
    });
  }

  // The levels an earlier studio kept in its one store for every copy of the game ("roofrunner-studio"), copied
  // into this copy's store when it has none yet: each copy that opens takes its own copy, and nothing is deleted.
  function adopt() {
    return new Promise(function (resolve) {
      if (!db || pack.levels.length) return resolve();
      var req;
      try {
        req = indexedDB.open('roofrunner-studio', 1);
      } catch (e) {
        return resolve();
      }
      req.onupgradeneeded = function () { req.transaction.abort(); };  // there was none: none is made
      req.onerror = function () { resolve(); };
      req.onsuccess = function () {
        var old = req.result, levels = [], order = null;
        try {
          var t = old.transaction(['levels', 'pack'], 'readonly');
          t.objectStore('levels').getAll().onsuccess = function (e) { levels = e.target.result; };
          t.objectStore('pack').get('pack').onsuccess = function (e) { order = e.target.result; };
          t.oncomplete = function () {
            old.close();
            var ids = order && order.order || [];
            levels.sort(function (a, b) { return ids.indexOf(a.id) - ids.indexOf(b.id); });
            var added = levels.map(function (l) {
              var level = newLevel({name: l.name, files: l.files});
              pack.levels.push(level);
              return level.id;
            });
            if (added.length) write(added);
            added.forEach(function (id) { saved[id] = JSON.stringify(recordOf(byId(id))); });
            resolve();
          };
          t.onerror = function () { resolve(); };
        } catch (e) {
          old.close();
          resolve();
        }
      };
    });
  }

  function byId(id) {
    for (var i = 0; i < pack.levels.length; i++) if (pack.levels[i].id === id) return pack.levels[i];
    return null;
  }

  function indexOfId(id) {
    for (var i = 0; i < pack.levels.length; i++) if (pack.levels[i].id === id) return i;
    return -1;
  }

  function sortPack() {
    pack.levels.sort(function (a, b) { return a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0); });
  }

  // ---- Undo and Redo: each change is the records it touched, before and after (as JSON; null for no level).
  // A run of typing into one level within a second is one step.

  var undos = [], redos = [];
  var tabId = newId();

  function commit(ids, typing) {
    var step = {before: {}, after: {}, at: Date.now(), typing: !!typing, ids: ids.slice(),
      currentBefore: lastCurrentId, currentAfter: current() ? current().id : null};
    ids.forEach(function (id) {
      var level = byId(id);
      step.before[id] = saved[id] === undefined ? null : saved[id];
      step.after[id] = level ? JSON.stringify(recordOf(level)) : null;
      if (level) saved[id] = step.after[id];
      else delete saved[id];
    });
    var last = undos[undos.length - 1];
    if (typing && last && last.typing && ids.length === 1 && last.ids.length === 1 && last.ids[0] === ids[0] &&
        step.at - last.at < 1000) {
      last.after = step.after;
      last.at = step.at;
    } else {
      undos.push(step);
    }
    redos = [];
    rememberCurrent();
    write(ids);
    showUndo();
  }

  var lastCurrentId = null;

  // The level being edited is the tab's own: kept for a reload of this tab only.
  function rememberCurrent() {
    lastCurrentId = current().id;
    try { sessionStorage.setItem(dbName, lastCurrentId); } catch (e) { }
  }

  function apply(states, currentId) {
    var ids = Object.keys(states);
    ids.forEach(function (id) {
      var i = indexOfId(id);
      if (states[id] === null) {
        if (i >= 0) pack.levels.splice(i, 1);
        delete saved[id];
      } else {
        var r = JSON.parse(states[id]);
        if (i >= 0) pack.levels[i] = r;
        else pack.levels.push(r);
        saved[id] = states[id];
      }
    });
    ensureOne();
    sortPack();
    var at = indexOfId(currentId);
    pack.current = at >= 0 ? at : Math.max(0, Math.min(pack.current, pack.levels.length - 1));
    rememberCurrent();
    write(ids);
    writeAll();
    renderLevels();
    renderForm();
    drawPreview();
    scheduleCheck();
    showUndo();
  }

  function undo() {
    var step = undos.pop();
    if (!step) return;
    redos.push(step);
    apply(step.before, step.currentBefore);
    say('Undone.', true);
  }

  function redo() {
    var step = redos.pop();
    if (!step) return;
    undos.push(step);
    apply(step.after, step.currentAfter);
    say('Done again.', true);
  }

  function showUndo() {
    $('undo').disabled = !undos.length;
    $('redo').disabled = !redos.length;
  }

  // ---- The engine's files: the pack as a Data folder in /work, beside the shipped pictures and tune.

  var written = {};  // level name: its files as last written to /work/Data/Levels

  function writeLevel(level) {
    var FS = engine.FS, folder = '/work/Data/Levels/' + level.name;
    try { rmTree(FS, folder); } catch (e) { }
    FS.mkdir(folder);
    Object.keys(level.files).forEach(function (f) { FS.writeFile(folder + '/' + f, L.bytesOf(level.files[f])); });
    var copy = {};
    Object.keys(level.files).forEach(function (f) { copy[f] = level.files[f]; });
    written[level.name] = copy;
  }

  function sameFiles(a, b) {
    var ka = Object.keys(a), kb = Object.keys(b);
    return ka.length === kb.length && ka.every(function (k) { return b[k] === a[k]; });
  }

  // After a level is added, removed, renamed or moved: the folders that changed, the list anew, and the engine
  // reads the pack again.
  function writeAll() {
    var FS = engine.FS, names = {};
    pack.levels.forEach(function (l) { names[l.name] = true; });
    Object.keys(written).forEach(function (name) {
      if (names[name]) return;
      try { rmTree(FS, '/work/Data/Levels/' + name); } catch (e) { }
      delete written[name];
    });
    pack.levels.forEach(function (l) { if (!written[l.name] || !sameFiles(written[l.name], l.files)) writeLevel(l); });
    FS.writeFile('/work/Data/levels.txt', pack.levels.length + '\n' + pack.levels.map(function (l) { return l.name + '\n'; }).join(''));
    engine.ccall('studio_forget', null, [], []);
    measure();
  }

  // After an edit inside one level: its folder anew, and the engine reloads it alone.
  function writeCurrent() {
    writeLevel(current());
    engine.ccall('studio_reload', 'number', ['number', 'string'], [pack.current, current().name]);
    playable[pack.current] = engine.ccall('studio_camera_max', 'number', ['number'], [pack.current]);
  }

  // Each level's reach is measured when it is first asked for (the picture asks for one, Play for all): a change
  // of a list of many levels stays quick.
  function measure() {
    playable = [];
  }

  function reach(i) {
    if (playable[i] === undefined) playable[i] = engine.ccall('studio_camera_max', 'number', ['number'], [i]);
    return playable[i];
  }

  // ---- The picture: the game's own drawing of the level at its start, the camera where the slider puts it.

  function drawPreview() {
    var max = reach(pack.current);
    var camera = $('camera');
    $('cannot').hidden = max >= 0;
    var ctx = $('preview').getContext('2d');
    if (max < 0) {
      ctx.fillStyle = '#333';
      ctx.fillRect(0, 0, 640, 480);
      camera.max = 0;
      return;
    }
    camera.max = String(max);
    var x = Math.min(+camera.value, max);
    $('camera-at').textContent = x + ' / ' + max;
    var ptr = engine.ccall('studio_preview', 'number', ['number', 'number'], [pack.current, x]);
    if (!ptr) return;
    var image = new ImageData(new Uint8ClampedArray(engine.HEAPU8.buffer, ptr, 640 * 480 * 4).slice(), 640, 480);
    ctx.putImageData(image, 0, 0);
    document.body.dataset.previews = String((+document.body.dataset.previews || 0) + 1);
    if (!window.studioFirstPreview && window.performance && performance.mark) {
      window.studioFirstPreview = true;
      performance.mark('studio-first-preview');
    }
  }

  // ---- Checking: the checker's own rules over the whole pack (a level's clock is held to the one before it), in a
  // worker (RoofrunnerLink.check): the page answers while it plays the levels, an edit stops it and checks anew,
  // Stop ends it, and a check that outlasts its budget names the level whose play it was.

  function scheduleCheck() {
    clearTimeout(checkTimer);
    stopCheck();
    checkTimer = setTimeout(runCheck, CHECK_AFTER);
    showChecking(0);
  }

  function stopCheck() {
    if (!checking) return;
    checking.cancel();
    checking = null;
  }

  function runCheck() {
    clearTimeout(checkTimer);
    checkTimer = null;
    stopCheck();
    var t0 = performance.now(), count = pack.levels.length;
    var job = L.check(pack.levels.map(function (l) { return {name: l.name, files: l.files}; }), function (i) {
      if (checking === job) showChecking(i + 1);
    });
    checking = job;
    showChecking(0);
    job.promise.then(function (r) {
      if (checking !== job) return;
      checking = null;
      results = r;
      results.ms = performance.now() - t0;
      results.count = count;
      document.body.dataset.checks = String((+document.body.dataset.checks || 0) + 1);
      showResults();
      afterCheck.splice(0).forEach(function (f) { f(); });
    }, function (e) {
      if (checking !== job) return;
      checking = null;
      results = null;
      showResults();
      $('summary').textContent = 'The levels could not be checked: ' + e.message + '.';
    });
  }

  function showChecking(played) {
    var busy = checking !== null || checkTimer !== null;
    $('stop-check').hidden = !checking;
    if (!busy) return;
    $('summary').textContent = checking ? 'Checking: ' + played + ' of ' + pack.levels.length +
      (pack.levels.length === 1 ? ' level' : ' levels') + ' played…' : 'Checking in a moment…';
    $('summary').dataset.problems = '';
  }

  function levelOfFile(file) {
    var m = /^Levels\/([^/]+)\/(.+)$/.exec(file);
    if (!m) return {level: -1, file: file};
    for (var i = 0; i < pack.levels.length; i++) if (pack.levels[i].name === m[1]) return {level: i, file: m[2]};
    return {level: -1, file: m[2]};
  }

  function showResults() {
    var list = $('problems');
    list.textContent = '';
    $('stop-check').hidden = !checking;
    if (!results) return;
    var play = results.plays.filter(function (p) { return p.level === pack.current; })[0];
    var clock = $('clock');
    if (!play) {
      clock.textContent = 'The check could not play this level.';
    } else if (!play.won) {
      clock.textContent = 'Holding RIGHT does not win this level. ' + (play.idleLoses ? 'Standing still loses.' : 'Standing still does not lose.');
    } else {
      var share = 100 * play.ticksLeft / play.totalTicks;
      clock.textContent = 'Holding RIGHT wins with ' + share.toFixed(1) + '% of the clock left (' +
        Math.floor(play.ticksLeft / 64) + ' of ' + play.totalTicks / 64 + ' seconds). ' +
        (play.idleLoses ? 'Standing still loses.' : 'Standing still does not lose.');
    }
    clock.dataset.share = play && play.won ? (100 * play.ticksLeft / play.totalTicks).toFixed(1) : '';
    clock.dataset.idleLoses = play ? String(play.idleLoses) : '';
    $('summary').textContent = results.stopped ? 'The check was stopped: it took too long.' : results.problems ?
      results.problems + (results.problems === 1 ? ' problem' : ' problems') + ' in the pack (checked in ' +
      Math.round(results.ms) + ' ms):' : 'No problems: the game\'s checker passes every level (' +
      Math.round(results.ms) + ' ms).';
    $('summary').dataset.problems = String(results.problems);
    results.lines.forEach(function (p) {
      if (!p.problem) return;
      var where = 'Data/' + p.file + (p.line ? ':' + p.line : '');
      var a = el('a', {href: '#', text: where});
      a.addEventListener('click', function (e) {
        e.preventDefault();
        goTo(p);
      });
      var li = el('li', {}, [a, ': ' + p.text]);
      li.dataset.file = p.file;
      li.dataset.line = String(p.line);
      list.appendChild(li);
    });
  }

  // ---- Going to what a problem names: the field, or the row of a picture's grid.

  function goTo(p) {
    var where = levelOfFile(p.file);
    if (p.file === 'levels.txt' && p.line > 1) where = {level: p.line - 2, file: null};
    if (where.level < 0) return;
    if (where.level !== pack.current) select(where.level);
    var target = null;
    if (where.file === 'level.txt') {
      target = document.querySelector('[data-list-line="' + p.line + '"]') || document.querySelector('#layers');
    } else if (where.file) {
      var box = document.querySelector('[data-file="' + CSS.escape(where.file) + '"]');
      if (box) {
        target = box.querySelector('[data-line="' + p.line + '"]');
        var grid = box.querySelector('textarea.grid');
        if (!target && grid && p.line >= +grid.dataset.firstLine) {
          selectRow(grid, p.line - +grid.dataset.firstLine);
          target = grid;
        }
        target = target || box;
      }
    } else {
      target = $('level-name');
    }
    if (!target) return;
    target.scrollIntoView({block: 'center'});
    if (target.focus) target.focus();
    target.classList.add('focus');
    setTimeout(function () { target.classList.remove('focus'); }, 1500);
  }

  function selectRow(grid, row) {
    var lines = grid.value.split('\n'), at = 0;
    for (var i = 0; i < row && i < lines.length; i++) at += lines[i].length + 1;
    var end = at + (lines[row] || '').length;
    grid.focus();
    grid.setSelectionRange(at, end);
    grid.scrollTop = Math.max(0, row * 16 - grid.clientHeight / 2);
  }

  // ---- Edits: each writes the files, redraws at once, keeps the level (a step for Undo) and checks a moment later.

  function edited() {
    commit([current().id], true);
    writeCurrent();
    drawPreview();
    scheduleCheck();
  }

  // After a change of the list or of a level's shape: ids are the levels it changed, added or removed.
  function reshaped(ids) {
    commit(ids || [current().id]);
    writeAll();
    renderLevels();
    renderForm();
    schedulePreview();
    scheduleCheck();
  }

  // The picture in a task of its own, after the one that answers the click: the engine reads the whole pack again
  // for it, which takes a while when the pack holds many levels.
  var previewTimer = null;
  function schedulePreview() {
    if (previewTimer === null) previewTimer = setTimeout(function () {
      previewTimer = null;
      drawPreview();
    }, 0);
  }

  // Why a name for a level or a file cannot be used, or null: one word that loads on every system (the game's own
  // rules, Windows' included), and not taken.
  function nameRefusal(name, taken) {
    var why = L.nameRefusal(name) || engine.ccall('studio_name_refusal', 'string', ['string'], [name]);
    if (why) return why;
    if (isTaken(name, taken)) return 'another one is named so (in letters of either case: Windows reads them as one)';
    return null;
  }

  function isTaken(name, taken) {
    var low = name.toLowerCase();
    return taken.some(function (t) { return t.toLowerCase() === low; });
  }

  function freeName(base, taken) {
    if (!isTaken(base, taken)) return base;
    for (var n = 2; ; n++) if (!isTaken(base + '-' + n, taken)) return base + '-' + n;
  }

  // A text field for a name: a refused name stays in the field with its reason beside it; the level keeps its
  // last good name until the field holds one that will load.
  function nameField(id, value, taken, apply) {
    var input = el('input', {type: 'text', className: 'name', value: value, spellcheck: false});
    if (id) input.id = id;
    var why = el('span', {className: 'why'});
    input.addEventListener('input', function () {
      var refusal = input.value === value ? null : nameRefusal(input.value, taken());
      why.textContent = refusal ? 'Not used: ' + refusal + '.' : '';
      input.dataset.refused = refusal ? 'true' : '';
      if (!refusal && input.value !== value) {
        value = input.value;
        apply(value);
      }
    });
    return [input, why];
  }

  // ---- The list of levels.

  function renderLevels() {
    var ol = $('levels');
    ol.textContent = '';
    pack.levels.forEach(function (level, i) {
      var li = el('li', {className: i === pack.current ? 'current' : ''}, [
        el('button', {type: 'button', className: 'name', text: level.name, on: {click: function () { select(i); }}}),
        el('button', {type: 'button', text: '↑', title: 'Earlier in the pack', disabled: i === 0,
          on: {click: function () { move(i, -1); }}}),
        el('button', {type: 'button', text: '↓', title: 'Later in the pack', disabled: i === pack.levels.length - 1,
          on: {click: function () { move(i, 1); }}}),
        el('button', {type: 'button', text: '✕', title: 'Remove from my levels', on: {click: function () { remove(i); }}})
      ]);
      ol.appendChild(li);
    });
  }

  function select(i) {
    pack.current = i;
    rememberCurrent();
    renderLevels();
    renderForm();
    $('camera').value = '0';
    drawPreview();
    showResults();
  }

  // Two levels trade places: each keeps its record and takes the other's place in the order.
  function move(i, by) {
    var j = i + by, a = pack.levels[i], b = pack.levels[j];
    var o = a.order;
    a.order = b.order;
    b.order = o;
    if (a.order === b.order) a.order += by * 1e-6;
    pack.levels[i] = b;
    pack.levels[j] = a;
    if (pack.current === i) pack.current = j;
    else if (pack.current === j) pack.current = i;
    reshaped([a.id, b.id]);
  }

  // Undo brings a removed level back, so nothing asks first.
  function remove(i) {
    var gone = pack.levels.splice(i, 1)[0], ids = [gone.id];
    if (!pack.levels.length) {
      var l = newLevel(P.template('my-level'));
      pack.levels.push(l);
      ids.push(l.id);
    }
    pack.current = Math.min(pack.current, pack.levels.length - 1);
    reshaped(ids);
    say('Removed "' + gone.name + '": Undo brings it back.', true);
  }

  // A level to add at the end of the list: an id of its own and a name no level has.
  function newLevel(l) {
    var taken = pack.levels.map(function (x) { return x.name; });
    var last = pack.levels.reduce(function (m, x) { return Math.max(m, x.order || 0); }, 0);
    return {id: newId(), name: freeName(l.name, taken), files: l.files, order: Math.floor(last) + 1 + Math.random() / 2};
  }

  function add(levels) {
    var ids = [];
    levels.forEach(function (l) {
      var level = newLevel(l);
      pack.levels.push(level);
      ids.push(level.id);
    });
    pack.current = pack.levels.length - levels.length;
    reshaped(ids);
  }

  // ---- The level's form: its name, its attribute file, its picture layers, in the order of its layer list.

  function renderForm() {
    var form = $('form'), level = current();
    form.textContent = '';
    var taken = function () { return pack.levels.filter(function (l) { return l !== level; }).map(function (l) { return l.name; }); };
    form.appendChild(el('h2', {text: 'Level'}));
    form.appendChild(el('div', {className: 'row'}, [el('label', {htmlFor: 'level-name', text: 'Name'})].concat(
      nameField('level-name', level.name, taken, function (name) {
        level.name = name;
        reshaped();
        $('level-name').focus();
      }))));
    var list = P.parseList(level.files['level.txt'] || '');
    var box = el('div', {id: 'layers', 'data-file': 'level.txt'});
    form.appendChild(box);
    var pictures = 0;
    list.layers.forEach(function (layer, i) {
      var section;
      if (layer.kind === 'attr') section = attrForm(level, list, i);
      else if (layer.kind === 'ascii') section = pictureForm(level, list, i, ++pictures);
      else section = el('fieldset', {}, [el('legend', {text: 'Unknown layer kind "' + layer.kind + '"'}), layerTools(level, list, i)]);
      section.dataset.listLine = String(i + 2);
      box.appendChild(section);
    });
    if (level.files['level.txt'] === undefined) box.appendChild(el('p', {className: 'why', text: 'This level has no level.txt.'}));
    form.appendChild(el('button', {type: 'button', text: 'Add picture layer', on: {click: function () { addPicture(level, list); }}}));
    if (!list.layers.some(function (l) { return l.kind === 'attr'; })) {
      form.appendChild(el('button', {type: 'button', id: 'add-attr', text: 'Add attribute file',
        title: 'The level\'s numbers: the game needs exactly one', on: {click: function () { addAttr(level, list); }}}));
    }
  }

  // The attribute layer back, first in the list, with the template's numbers (Undo brings back the old ones).
  function addAttr(level, list) {
    var name = freeName('level.dat', Object.keys(level.files).concat(['level.txt']));
    level.files[name] = P.template('x').files['level.dat'];
    list.layers.unshift({kind: 'attr', file: name});
    setList(level, list);
    reshaped();
  }

  function setList(level, list) {
    level.files['level.txt'] = P.formatList(list.layers);
  }

  function layerTools(level, list, i) {
    function swap(j) {
      var t = list.layers[i];
      list.layers[i] = list.layers[j];
      list.layers[j] = t;
      setList(level, list);
      reshaped();
    }
    return el('span', {className: 'tools'}, [
      el('button', {type: 'button', text: '↑', title: 'Farther back (drawn earlier)', disabled: i === 0, on: {click: function () { swap(i - 1); }}}),
      el('button', {type: 'button', text: '↓', title: 'Nearer (drawn later)', disabled: i === list.layers.length - 1,
        on: {click: function () { swap(i + 1); }}}),
      el('button', {type: 'button', text: '✕', title: 'Remove this layer', on: {click: function () {
        var file = list.layers[i].file;
        list.layers.splice(i, 1);
        setList(level, list);
        var still = list.layers.some(function (l) { return l.file === file; });
        if (file && !still) delete level.files[file];
        reshaped();
      }}})
    ]);
  }

  function fileNameRow(level, list, i, label) {
    var layer = list.layers[i];
    var taken = function () { return Object.keys(level.files).filter(function (f) { return f !== layer.file; }).concat(['level.txt']); };
    return el('div', {className: 'row'}, [el('label', {text: label})].concat(nameField(null, layer.file, taken, function (name) {
      var text = level.files[layer.file];
      if (text !== undefined) {
        delete level.files[layer.file];
        level.files[name] = text;
      }
      list.layers.forEach(function (l) { if (l.file === layer.file) l.file = name; });
      setList(level, list);
      commit([level.id]);
      writeAll();
      var box = document.querySelector('[data-list-line="' + (i + 2) + '"]');
      if (box) box.dataset.file = name;
      drawPreview();
      scheduleCheck();
    }), [layerTools(level, list, i)]));
  }

  function numberField(key, value, line, title, onInput) {
    var input = el('input', {type: 'text', inputMode: 'numeric', value: value, title: title, spellcheck: false});
    input.dataset.field = key;
    input.dataset.line = String(line);
    input.addEventListener('input', function () { onInput(input.value.trim()); });
    return input;
  }

  function attrForm(level, list, i) {
    var file = list.layers[i].file;
    var section = el('fieldset', {'data-file': file}, [el('legend', {text: 'Attribute file: the level\'s numbers'})]);
    section.appendChild(fileNameRow(level, list, i, 'File'));
    if (level.files[file] === undefined) {
      section.appendChild(el('p', {className: 'why', text: 'There is no file of this name in the level.'}));
      return section;
    }
    var t = P.parseAttr(level.files[file]);
    var a = {width: t.width.text, height: t.height.text, unitW: t.unitW.text, unitH: t.unitH.text,
      cars: t.cars.map(function (c) { return c.text; }), bg: t.bg.map(function (c) { return c.text; }),
      reserved: t.reserved.text || '0', limit: t.limit.text, extra: t.extra};
    function save() {
      level.files[file] = P.formatAttr(a);
      edited();
    }
    function field(key, token, title) {
      return numberField(key, a[key], token.line, title, function (v) {
        a[key] = v;
        save();
      });
    }
    section.appendChild(el('div', {className: 'row'}, [
      el('label', {}, ['World width', field('width', t.width, 'width: the world is width × unit_w pixels wide'), 'units of']),
      el('label', {}, [field('unitW', t.unitW, 'unit_w: pixels per unit across'), 'pixels']),
      el('label', {}, ['height', field('height', t.height, 'height: the world is height × unit_h pixels high'), 'units of']),
      el('label', {}, [field('unitH', t.unitH, 'unit_h: pixels per unit down'), 'pixels'])]));
    section.appendChild(el('div', {className: 'row'}, [
      el('span', {className: 'limits', text: 'at least 1 each; width × unit and height × unit below ' +
        limitText('worldPixels')})]));
    section.appendChild(el('div', {className: 'row'}, [
      el('label', {}, ['Time limit', field('limit', t.limit, 'time_limit: seconds on the clock'), 'seconds']),
      el('span', {className: 'limits', text: '1 to ' + limitText('maxSeconds') + ' seconds'})]));
    var colour = el('input', {type: 'color', value: P.hexColour(a.bg[0], a.bg[1], a.bg[2]), title: 'bg_r bg_g bg_b'});
    colour.dataset.line = String(t.bg[0].line);
    colour.id = 'background';
    var rgb = el('span', {text: a.bg.join(' ')});
    colour.addEventListener('input', function () {
      a.bg = P.rgbOf(colour.value);
      rgb.textContent = a.bg.join(' ');
      save();
    });
    section.appendChild(el('div', {className: 'row'}, [el('label', {}, ['Background colour', colour]), rgb,
      el('span', {className: 'limits', text: 'red, green, blue: 0 to ' + LIMITS.colour + ' each'})]));
    var cars = el('div', {className: 'cars'});
    cars.dataset.line = String(t.cars.length ? t.cars[0].line : t.count.line);
    cars.tabIndex = -1;
    function renderCars() {
      cars.textContent = '';
      if (a.cars.length > LIMITS.cars) {
        cars.appendChild(el('p', {className: 'why', text: 'This train has ' + a.cars.length + ' cars, more than the ' +
          LIMITS.cars + ' a level may have: make the car count smaller in the file to edit it here.'}));
        return;
      }
      a.cars.forEach(function (code, k) {
        var select = el('select', {title: 'car ' + (k + 1) + ', from the rear'});
        P.CAR_NAMES.forEach(function (n, c) { select.appendChild(el('option', {value: String(c), text: n})); });
        if (!/^[0-3]$/.test(code)) select.appendChild(el('option', {value: code, text: 'code ' + code}));
        select.value = code;
        select.addEventListener('change', function () {
          a.cars[k] = select.value;
          save();
        });
        function swapCar(j) {
          var c = a.cars[k];
          a.cars[k] = a.cars[j];
          a.cars[j] = c;
          renderCars();
          save();
        }
        cars.appendChild(el('span', {className: 'car'}, [select,
          el('button', {type: 'button', text: '◀', title: 'Nearer the rear', disabled: k === 0, on: {click: function () { swapCar(k - 1); }}}),
          el('button', {type: 'button', text: '▶', title: 'Nearer the front', disabled: k === a.cars.length - 1,
            on: {click: function () { swapCar(k + 1); }}}),
          el('button', {type: 'button', text: '✕', title: 'Remove this car', disabled: a.cars.length === 1, on: {click: function () {
            a.cars.splice(k, 1);
            renderCars();
            save();
          }}})]));
      });
      cars.appendChild(el('button', {type: 'button', text: 'Add car', disabled: a.cars.length >= LIMITS.cars,
        title: 'At most ' + LIMITS.cars + ' cars', on: {click: function () {
        a.cars.splice(Math.max(0, a.cars.length - 1), 0, '0');
        renderCars();
        save();
      }}}));
    }
    renderCars();
    section.appendChild(el('div', {}, [el('div', {text: 'Train, from the rear (left) to the engine (1 to ' +
      LIMITS.cars + ' cars, the engine last):'}), cars]));
    return section;
  }

  function pictureForm(level, list, i, ordinal) {
    var file = list.layers[i].file;
    var section = el('fieldset', {'data-file': file}, [el('legend', {text: 'Picture layer ' + ordinal +
      (ordinal === 1 ? ' (farthest back)' : '')})]);
    section.appendChild(fileNameRow(level, list, i, 'File'));
    if (level.files[file] === undefined) {
      section.appendChild(el('p', {className: 'why', text: 'There is no file of this name in the level.'}));
      return section;
    }
    var s = P.parseSprite(level.files[file]);
    var grid = el('textarea', {className: 'grid', spellcheck: false, wrap: 'off', value: s.rows.join('\n')});
    grid.dataset.firstLine = String(s.firstLine);
    var caret = el('span', {className: 'caret'});
    function bounds() {
      var w = Math.max(0, parseInt(s.head.w, 10) || 0), h = Math.max(0, parseInt(s.head.h, 10) || 0);
      var lines = 'linear-gradient(to right, rgba(255, 255, 255, 0.07) 1px, transparent 1px), ' +
        'linear-gradient(to bottom, rgba(255, 255, 255, 0.07) 1px, transparent 1px)';
      grid.style.backgroundImage = lines + ', linear-gradient(rgba(61, 90, 128, 0.35), rgba(61, 90, 128, 0.35))';
      grid.style.backgroundSize = '1ch 16px, 1ch 16px, ' + w + 'ch ' + h * 16 + 'px';
      grid.style.backgroundRepeat = 'repeat, repeat, no-repeat';
      grid.style.color = P.hexColour(s.head.r, s.head.g, s.head.b);
    }
    function save() {
      level.files[file] = P.formatSprite(s);
      bounds();
      edited();
    }
    function head(key, title, line) {
      return numberField(key, s.head[key], line, title, function (v) {
        s.head[key] = v;
        save();
      });
    }
    var colour = el('input', {type: 'color', value: P.hexColour(s.head.r, s.head.g, s.head.b), title: 'red green blue'});
    colour.dataset.line = '2';
    colour.addEventListener('input', function () {
      var rgb = P.rgbOf(colour.value);
      s.head.r = rgb[0];
      s.head.g = rgb[1];
      s.head.b = rgb[2];
      save();
    });
    section.appendChild(el('div', {className: 'row'}, [
      el('label', {}, ['Size', head('w', 'width in cells (8 pixels each)', 1), '×', head('h', 'height in cells', 1), 'cells']),
      el('label', {}, ['Colour', colour]), caret]));
    grid.addEventListener('input', function () {
      s.rows = grid.value.split('\n');
      save();
    });
    function where() {
      var before = grid.value.slice(0, grid.selectionStart).split('\n');
      caret.textContent = 'row ' + before.length + ', column ' + (before[before.length - 1].length + 1);
    }
    grid.addEventListener('keyup', where);
    grid.addEventListener('click', where);
    section.appendChild(grid);
    bounds();
    return section;
  }

  function addPicture(level, list) {
    var name = freeName('layer.txt', Object.keys(level.files));
    var rows = [];
    for (var r = 0; r < 30; r++) rows.push('');
    level.files[name] = P.formatSprite({head: {w: '100', h: '30', r: '200', g: '200', b: '200'}, rows: rows});
    list.layers.push({kind: 'ascii', file: name});
    setList(level, list);
    reshaped();
  }

  // ---- Open: a zip, or the files of a Data folder; a shared link. Each adds its levels to the maker's.

  // A long list in a message: its first few, and how many more.
  function some(list) {
    return list.slice(0, 5).join('; ') + (list.length > 5 ? '; and ' + (list.length - 5) + ' more' : '');
  }

  // The studio's rules for a name that comes from a link or a zip: the name field's (Windows' included).
  function refuseName(name) {
    return L.nameRefusal(name) || engine.ccall('studio_name_refusal', 'string', ['string'], [name]);
  }

  function refused(text) {
    document.body.dataset.refused = 'true';
    say(text);
  }

  function opened(result, from) {
    add(result.levels);
    var names = result.levels.map(function (l) { return l.name; });
    say('Opened ' + result.levels.length + (result.levels.length === 1 ? ' level' : ' levels') + ' from ' + from +
      ': ' + some(names) + '.' + (result.problems.length ? ' Left out: ' + some(result.problems) + '.' : ''), true);
  }

  function openZip(file) {
    // By its size first: a file far larger than any level pack is never read.
    if (file.size > LIMITS.zipBytes) {
      refused('Not opened: ' + file.name + ' is ' + Math.round(file.size / 1048576) + ' MB, and a level pack is ' +
        'opened only up to ' + LIMITS.zipBytes / 1048576 + ' MB.');
      return Promise.resolve();
    }
    say('Opening ' + file.name + '…', true);
    return file.arrayBuffer().then(function (buffer) {
      return Z.read(new Uint8Array(buffer));
    }).then(function (entries) {
      var readers = {};
      entries.forEach(function (e) { readers[e.path] = e.read; });
      return P.fromData(readers, refuseName);
    }).then(function (result) { opened(result, file.name); }, function (e) {
      refused('Not opened: ' + e.message);
    });
  }

  function openFolder(files) {
    var readers = {};
    Array.prototype.forEach.call(files, function (f) {
      var path = f.webkitRelativePath || f.name;
      readers[path] = function () {
        if (f.size > L.MAX_FILE) return Promise.reject(new Error('the file "' + path + '" is far larger than any level file'));
        return f.arrayBuffer().then(function (b) { return new Uint8Array(b); });
      };
    });
    return P.fromData(readers, refuseName).then(function (result) { opened(result, 'the folder'); }, function (e) {
      refused('Not opened: ' + e.message);
    });
  }

  function openLink(hash) {
    return L.decode(hash, refuseName).then(function (p) {
      add(p.levels.map(function (l) {
        var files = {};
        l.files.forEach(function (f) { files[f.name] = L.textOf(f.bytes); });
        return {name: l.name, files: files};
      }));
      say('Opened from the link: ' + some(p.levels.map(function (l) { return l.name; })) + '.', true);
    }, function (e) {
      refused(e.message);
    });
  }

  // ---- Share, Play, Download.

  function linkOf(levels, start) {
    return L.encode({start: start, levels: levels.map(function (l) { return {name: l.name, files: P.fileList(l)}; })});
  }

  // A link only to a level that passes the checks on its own (as whoever opens the link will play it).
  function share() {
    var level = current();
    $('share-box').hidden = true;
    say('Checking "' + level.name + '" before it is shared…', true);
    return L.check([{name: level.name, files: level.files}]).promise.then(function (r) {
      if (r.problems) {
        var lines = r.lines.filter(function (x) { return x.problem; }).map(function (x) { return x.text; });
        refused('Not shared: "' + level.name + '" does not pass the checks (' + r.problems +
          (r.problems === 1 ? ' problem' : ' problems') + '): ' + some(lines) + '.');
        return;
      }
      say('', true);
      return linkOf([level], 0).then(shown);
    }, function (e) {
      refused('Not shared: "' + level.name + '" could not be checked (' + e.message + ').');
    });
  }

  function shown(link) {
    var url = new URL('index.html', location.href).href + '#' + link;
    $('share-box').hidden = false;
    $('share-link').value = url;
    $('share-open').href = url;
    $('share-note').textContent = url.length + ' characters';
    $('share-link').select();
    copy();
  }

  function copy() {
    var text = $('share-link').value;
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(function () {
        $('share-note').textContent = 'Copied (' + text.length + ' characters).';
      }, function () { });
    }
  }

  var watching = null;

  function play() {
    if (pack.levels.some(function (l, i) { return reach(i) < 0; })) {
      var bad = pack.levels.filter(function (l, i) { return reach(i) < 0; }).map(function (l) { return l.name; });
      say('Not played: the game cannot load ' + bad.join(', ') + '. Its problems are listed beside the picture.');
      return Promise.resolve();
    }
    return linkOf(pack.levels, pack.current).then(function (link) {
      var frame = $('game');
      frame.src = 'index.html#' + link;
      $('play-box').hidden = false;
      frame.onload = function () { frame.contentWindow.focus(); };
      clearInterval(watching);
      // Exit on the game's menu ends the game: then the studio comes back as it was.
      watching = setInterval(function () {
        var d = frame.contentDocument;
        if (d && d.body && d.body.dataset.exit !== undefined) back();
      }, 250);
    });
  }

  function back() {
    clearInterval(watching);
    $('play-box').hidden = true;
    $('game').src = 'about:blank';
  }

  function shippedFiles(FS, dir, prefix, out) {
    FS.readdir(dir).forEach(function (n) {
      if (n === '.' || n === '..') return;
      var p = dir + '/' + n;
      if (FS.isDir(FS.stat(p).mode)) shippedFiles(FS, p, prefix + n + '/', out);
      else out.push({path: prefix + n, bytes: FS.readFile(p)});
    });
    return out;
  }

  function download() {
    var files = [{path: 'Data/levels.txt', bytes: L.bytesOf(pack.levels.length + '\n' +
      pack.levels.map(function (l) { return l.name + '\n'; }).join(''))}];
    pack.levels.forEach(function (l) {
      P.fileList(l).forEach(function (f) { files.push({path: 'Data/Levels/' + l.name + '/' + f.name, bytes: f.bytes}); });
    });
    shippedFiles(engine.FS, '/shipped/Data/Sprites', 'Data/Sprites/', files);
    shippedFiles(engine.FS, '/shipped/Data/Music', 'Data/Music/', files);
    var a = document.createElement('a');
    a.href = URL.createObjectURL(Z.write(files));
    a.download = 'roofrunner-levels.zip';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
    say('Downloaded roofrunner-levels.zip: unzip it beside the game and play, or check it with roofrunner-check Data.', true);
  }

  function shippedLevel(name) {
    var FS = engine.FS, folder = '/shipped/Data/Levels/' + name, files = {};
    FS.readdir(folder).forEach(function (f) {
      if (f !== '.' && f !== '..') files[f] = L.textOf(FS.readFile(folder + '/' + f));
    });
    return {name: name, files: files};
  }

  // ---- The guide's and the form's limits, from the one table.

  function limitText(key) {
    var v = {maxSeconds: Math.floor((LIMITS.clockTicks - 1) / LIMITS.ticksPerSecond),
      worldPixels: LIMITS.worldPixels}[key];
    if (v === undefined) v = LIMITS[key];
    var n = function (x) { return x.toLocaleString('en'); };
    if (/Bytes$/.test(key)) return v >= 1048576 ? n(v / 1048576) + ' MB' : n(v / 1024) + ' KB';
    if (key === 'checkSeconds') return n(v) + ' seconds';
    if (key === 'worldPixels') return n(v) + ' pixels';
    return n(v);
  }

  function fillLimits() {
    Array.prototype.forEach.call(document.querySelectorAll('[data-limit]'), function (e) {
      e.textContent = limitText(e.dataset.limit);
    });
  }

  // ---- Start.

  function wire() {
    $('new').onclick = function () { add([P.template('my-level')]); };
    $('undo').onclick = undo;
    $('redo').onclick = redo;
    $('stop-check').onclick = function () {
      stopCheck();
      showResults();
      $('summary').textContent = 'The check was stopped. Check runs it again.';
    };
    document.addEventListener('keydown', function (e) {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.key !== 'z' && e.key !== 'Z')) return;
      e.preventDefault();
      if (e.shiftKey) redo();
      else undo();
    });
    $('open').onclick = function () { $('open-file').click(); };
    $('open-folder').onclick = function () { $('open-dir').click(); };
    $('open-file').onchange = function () {
      if (this.files[0]) openZip(this.files[0]);
      this.value = '';
    };
    $('open-dir').onchange = function () {
      openFolder(this.files);
      this.value = '';
    };
    $('check').onclick = function () {
      runCheck();
      $('results').scrollIntoView({block: 'nearest'});
    };
    $('play').onclick = play;
    $('share').onclick = share;
    $('copy').onclick = copy;
    $('download').onclick = download;
    $('back').onclick = back;
    $('from-shipped').onclick = function () { add([shippedLevel($('shipped').value)]); };
    $('camera').addEventListener('input', drawPreview);
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      var f = e.dataTransfer.files[0];
      if (f) openZip(f);
    });
    window.addEventListener('hashchange', function () {
      if (location.hash.length > 1) openLink(location.hash).then(clearHash);
    });
  }

  function clearHash() {
    history.replaceState(null, '', location.pathname + location.search);
  }

  function start(mod) {
    engine = mod;
    var FS = L.startEngine(engine);
    var shipped = P.words(L.textOf(FS.readFile('/shipped/Data/levels.txt'))).slice(1);
    shipped.forEach(function (w) { $('shipped').appendChild(el('option', {value: w.text, text: w.text})); });
    fillLimits();
    return openStore().then(function (store) {
      db = store.db || null;
      storeProblem = store.error || '';
      return restore();
    }).then(adopt).then(function () {
      ensureOne();
      rememberCurrent();
      window.addEventListener('pagehide', keepUnsaved);
      listen();
      wire();
      showUndo();
      writeAll();
      renderLevels();
      renderForm();
      drawPreview();
      // The check runs in its worker: the page answers at once, whatever the levels are.
      scheduleCheck();
      if (storeProblem) {
        saveFailed('it cannot open its store: ' + storeProblem);
      }
      if (location.hash.length > 1) return openLink(location.hash).then(clearHash);
    }).then(function () { document.body.dataset.ready = 'true'; });
  }

  window.RoofrunnerStudio({
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); }
  }).then(start).catch(function (e) {
    say('The studio could not start: ' + (e && e.message || e) + '.');
    document.body.dataset.failed = 'true';
  });
  // For the browser tests and the benchmarks: the pack, and whether a check is still to come.
  window.studio = {
    pack: pack,
    results: function () { return results; },
    pending: function () { return checkTimer !== null || checking !== null; },
    dbName: dbName
  };
})();
