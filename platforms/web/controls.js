// platforms/web/controls.js — the page's touch controls, the Controls panel (each action's keys, which the player
// can change, touch button and gamepad buttons), the player's own keys, and which controls the page shows. All of
// it is made from the game's controls (src/app/controls.h), which the game hands over as it starts.
//
// Each touch button stands for one of the game's keys and feeds the same road as the keyboard (Module.rrPress, the
// held keys and the key buffer of the platform layer, web_library.js), so the game itself knows only keys. Each
// finger is a holder of its own: Run stays held while another finger taps Jump. The controls show when the page is
// touched (and from the start on a screen whose main pointer is a finger) and hide when a key or a gamepad is used.
'use strict';
(function () {
  // Where each action's touch button sits (the buttons and their labels are the game's, src/app/controls.h): the
  // group and its place in the group's grid.
  var PLACES = {
    Up: ['move', 'up'], Down: ['move', 'down'], Run: ['move', 'run'],
    Pause: ['act', 'pause'], Back: ['act', 'back'], OK: ['act', 'ok'], Crouch: ['act', 'crouch'], Jump: ['act', 'jump']
  };
  // The page's own second keys, for laptops without PGUP and PGDN: keys the game does not read (src/app/keys.h).
  var SECOND_KEYS = { 'Look up': 'KeyW', 'Look down': 'KeyS' };
  // ESC always leaves for the menu: Back keeps it, whatever else the player gives Back.
  var BACK = 'Back', ALWAYS = 'Escape';

  var groups = {};
  var holding = {};  // pointerId: the button that finger holds

  function press(source, code, down) {
    if (window.Module && Module.rrPress) Module.rrPress(source, code, down);
  }

  function lift(id) {
    var b = holding[id];
    if (!b) return;
    delete holding[id];
    press('touch' + id, b.dataset.code, false);
    for (var other in holding) if (holding[other] === b) return;
    b.classList.remove('held');
  }

  function liftAll() {
    for (var id in holding) lift(id);
  }

  function onDown(e) {
    e.preventDefault();
    var b = e.currentTarget;
    if (holding[e.pointerId]) lift(e.pointerId);
    holding[e.pointerId] = b;
    b.classList.add('held');
    press('touch' + e.pointerId, b.dataset.code, true);
  }

  function onUp(e) {
    lift(e.pointerId);
  }

  var touchBox = document.createElement('div');
  touchBox.id = 'touch';
  ['move', 'act'].forEach(function (name) {
    var g = document.createElement('div');
    g.id = 'pad-' + name;
    g.className = 'pad';
    touchBox.appendChild(g);
    groups[name] = g;
  });
  function makeButtons(rows) {
    liftAll();
    groups.move.textContent = '';
    groups.act.textContent = '';
    rows.forEach(function (row) {
      if (!row.touch) return;
      var place = PLACES[row.action] || ['act', 'auto'];
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = row.touch;
      b.dataset.code = row.code;
      b.style.gridArea = place[1];
      b.tabIndex = -1;
      b.addEventListener('pointerdown', onDown);
      b.addEventListener('pointerup', onUp);
      b.addEventListener('pointercancel', onUp);
      b.addEventListener('lostpointercapture', onUp);
      b.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      groups[place[0]].appendChild(b);
    });
  }
  document.body.appendChild(touchBox);
  // A finger that can no longer lift where the page sees it lets go now.
  window.addEventListener('blur', liftAll);
  window.addEventListener('pagehide', liftAll);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') liftAll();
  });

  function showTouch(on) {
    if (document.body.classList.contains('touch') === on) return;
    if (!on) liftAll();
    document.body.classList.toggle('touch', on);
    if (window.roofrunnerLayout) window.roofrunnerLayout();
  }
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch' || e.pointerType === 'pen') showTouch(true);
  }, true);
  window.addEventListener('keydown', function () { showTouch(false); }, true);
  window.addEventListener('roofrunner-pad', function () { showTouch(false); });
  showTouch(!!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches));

  // The player's own keys: each action's keys (KeyboardEvent.code), the game's and the page's second ones unless
  // the player gave it others in the Controls panel, kept with the page's data of this folder of the site.
  var rows = [], known = {}, keys = {}, pressed = {}, waiting = null, kept = true, swallow = {};
  var STORE = 'roofrunner-keys ' + location.pathname.replace(/[^/]*$/, '');

  function defaults() {
    var k = {};
    rows.forEach(function (row) {
      k[row.action] = [row.code].concat(SECOND_KEYS[row.action] ? [SECOND_KEYS[row.action]] : []);
    });
    return k;
  }

  // Kept keys that do not make a whole, sound set (a key twice, a key the game cannot read, Back without ESC) are
  // not taken: the game's keys are.
  function sound(k) {
    if (!k || typeof k !== 'object') return false;
    var seen = {};
    return rows.every(function (row) {
      var list = k[row.action];
      if (!Array.isArray(list) || !list.length) return false;
      if ((row.action === BACK) !== (list.indexOf(ALWAYS) >= 0)) return false;
      return list.every(function (code) {
        if (typeof code !== 'string' || !known[code] || seen[code]) return false;
        seen[code] = 1;
        return true;
      });
    });
  }

  // A sandboxed frame's page may not touch its storage at all: the keys then hold for the visit.
  function load() {
    try {
      var k = JSON.parse(window.localStorage.getItem(STORE));
      if (k !== null && !sound(k)) return defaults();
      return k || defaults();
    } catch (err) {
      kept = false;
      return defaults();
    }
  }

  function save(own) {
    try {
      if (own) window.localStorage.setItem(STORE, JSON.stringify(keys));
      else window.localStorage.removeItem(STORE);
      kept = true;
    } catch (err) {
      kept = false;
    }
  }

  function use(k) {
    keys = k;
    pressed = {};
    rows.forEach(function (row) {
      keys[row.action].forEach(function (code) { pressed[code] = row.code; });
    });
  }

  // What a key presses: the game's key of the action it serves; nothing for a game's key given away; any other key
  // is the browser's or the game ignores it.
  window.roofrunnerKeyFor = function (code) {
    if (Object.prototype.hasOwnProperty.call(pressed, code)) return pressed[code];
    for (var i = 0; i < rows.length; i++) if (rows[i].code === code) return null;
    return code;
  };

  // A key as players read it: the game's own names for its keys, the letter or digit, or the browser's name.
  function keyName(code) {
    for (var i = 0; i < rows.length; i++) if (rows[i].code === code) return rows[i].key;
    var m = /^(?:Key|Digit)(.)$/.exec(code) || /^Arrow(.+)$/.exec(code);
    return (m ? m[1] : code).toUpperCase();
  }

  // The list of controls, opened from the bar: each action with its keys (which the player can change), its
  // touch button, its gamepad buttons and what it does.
  var panel = document.getElementById('controls-list');
  var table = document.createElement('table');
  table.id = 'controls-table';
  var said = document.createElement('p');
  said.id = 'keys-said';
  said.setAttribute('role', 'status');
  var reset = document.createElement('button');
  reset.type = 'button';
  reset.id = 'keys-reset';
  reset.textContent = 'Reset the keys';
  panel.insertBefore(reset, panel.firstChild);
  panel.insertBefore(said, reset);
  panel.insertBefore(table, said);

  function say(text) {
    said.textContent = text + (kept ? '' : ' This browser keeps no data for this page: your keys hold until ' +
      'you leave it.');
  }

  function showTable() {
    table.textContent = '';
    var head = table.insertRow();
    ['Action', 'Key', 'Touch', 'Gamepad', 'What it does', ''].forEach(function (t) {
      var th = document.createElement('th');
      th.textContent = t;
      head.appendChild(th);
    });
    rows.forEach(function (row) {
      var tr = table.insertRow();
      tr.dataset.action = row.action;
      var names = waiting === row.action ? 'Press a key…' : keys[row.action].map(keyName).join(' or ');
      [row.action, names, row.touch, row.pad, row.does].forEach(function (t) { tr.insertCell().textContent = t; });
      var change = document.createElement('button');
      change.type = 'button';
      change.textContent = 'Change';
      change.title = 'Give ' + row.action + ' another key';
      change.onclick = function () {
        waiting = row.action;
        say('Press the key for ' + row.action + ' (ESC: no change).');
        showTable();
      };
      tr.insertCell().appendChild(change);
    });
  }

  function owner(code) {
    for (var action in keys) if (keys[action].indexOf(code) >= 0) return action;
    return null;
  }

  // The key for an action, or why not: no key does two actions, and ESC stays Back's.
  function give(action, code) {
    var name = keyName(code), had = owner(code);
    if (!known[code]) return 'The game cannot read that key: ' + action + ' keeps its keys.';
    if (had === action) return name + ' is ' + action + '\'s key already.';
    if (code === ALWAYS) return 'ESC always leaves for the menu: ' + action + ' keeps its keys.';
    if (had) return name + ' is ' + had + '\'s key: give ' + had + ' another key first. ' + action +
      ' keeps its keys.';
    var k = {};
    for (var a in keys) k[a] = keys[a].slice();
    k[action] = action === BACK ? [ALWAYS, code] : [code];
    use(k);
    save(true);
    return action + ' is now ' + name + '.';
  }

  // While the panel waits for a key, that key is the panel's alone, its release too; the keys held already let go
  // in the game as they are let go.
  function onPanelKey(e) {
    if (e.type === 'keyup') {
      if (!swallow[e.code]) return;
      delete swallow[e.code];
    } else if (waiting === null) {
      return;
    }
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keyup' || e.repeat) return;
    swallow[e.code] = 1;
    var action = waiting;
    waiting = null;
    say(e.code === ALWAYS ? 'No change: ' + action + ' keeps its keys.' : give(action, e.code));
    showTable();
  }
  window.addEventListener('keydown', onPanelKey, true);
  window.addEventListener('keyup', onPanelKey, true);

  reset.onclick = function () {
    waiting = null;
    use(defaults());
    save(false);
    say('The game\'s keys again.');
    showTable();
  };

  // The game hands its controls over as it starts (web_library.js): the rows of src/app/controls.h, each with its
  // key's KeyboardEvent.code, and the codes of every key it can read.
  window.roofrunnerControls = function (given, codes) {
    rows = given;
    known = {};
    codes.forEach(function (code) { known[code] = 1; });
    use(load());
    makeButtons(rows);
    say('');
    showTable();
    if (window.roofrunnerLayout) window.roofrunnerLayout();
  };

  document.getElementById('controls').onclick = function () { panel.hidden = !panel.hidden; };
  document.getElementById('controls-close').onclick = function () {
    panel.hidden = true;
    waiting = null;
    showTable();
    document.getElementById('canvas').focus();
  };

  // Gamepads: the browser shows one to the page only after a button is pressed on it.
  var padNote = document.getElementById('pad');
  function pads() {
    var list = [];
    try {
      list = navigator.getGamepads ? navigator.getGamepads() : [];
    } catch (err) {
      // A site that does not let its games use gamepads (the game's loop says so in the bar).
    }
    var seen = [];
    for (var i = 0; i < (list ? list.length : 0); i++) if (list[i] && list[i].connected) seen.push(list[i]);
    return seen;
  }
  function watchPads() {
    var seen = pads();
    var usable = seen.filter(function (p) { return p.mapping === 'standard'; });
    padNote.hidden = seen.length === 0;
    padNote.textContent = usable.length ? 'Gamepad connected' :
      seen.length ? 'This gamepad has no standard button layout' : '';
    if (usable.length) showTouch(false);
  }
  window.addEventListener('gamepadconnected', watchPads);
  window.addEventListener('gamepaddisconnected', function () { setTimeout(watchPads, 0); });
  if (!navigator.getGamepads) document.getElementById('pad-hint').hidden = true;
})();
