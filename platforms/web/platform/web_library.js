// platforms/web/platform/web_library.js — the page's side of the browser drivers (web.h): the canvas, the keys
// (from the keyboard, the page's touch buttons and gamepads), the focus and the audio worklet. The page
// (platforms/web/index.html) sets Module.canvas and Module.rrAudio up. What the game's loop calls each frame is an
// import that runs its body ($rr...) inside RR.guard, so that no fault of the page's stops the loop.
mergeInto(LibraryManager.library, {
  $RR: {
    codes: {},
    // The other way: the KeyboardEvent.code of each scancode.
    names: {},
    keys: [],
    listening: false,
    // Who holds each key (by KeyboardEvent.code): 'key', a finger ('touch' and its pointer id) or a gamepad
    // ('pad' and its index). The game sees a press when the first holder comes and a release when the last goes.
    holders: {},
    // Each gamepad's keys as the last poll found them.
    pads: {},
    // The player's controls as web_keyboard.c hands them over from src/app/controls.h at start-up: the rows, for
    // the page's list and touch buttons; the standard mapping's buttons and the left stick's leans ([axis, sign,
    // code]) by the key each presses; the points, as a fraction of the stick's travel, where a lean presses its key
    // and where it lets go. The triggers and the right stick press nothing.
    controls: [],
    padButtons: {},
    padAxes: [],
    stickPress: 1,
    stickRelease: 1,
    // Each gamepad's leans of the left stick that hold their key, by their place in padAxes.
    sticks: {},
    // Each key held on the keyboard (its KeyboardEvent.code): the game's key it pressed when it went down.
    byKey: {},
    image: null,
    imagePtr: 0,
    ctx: null,
    watching: false,
    focused: true,
    audio: null,
    written: 0,
    consumed: 0,
    lead: 0,
    // By scancode, the keys the game reads (src/app/keys.h, from web_keyboard.c at start-up): they must not scroll
    // the page or open the browser's help. Every other key stays the browser's.
    kept: {},
    press: function (source, code, down) {
      var scancode = RR.codes[code];
      if (scancode === undefined || !RR.listening) return;
      var by = RR.holders[code] || (RR.holders[code] = {});
      var was = Object.keys(by).length > 0;
      if (down) by[source] = 1;
      else delete by[source];
      var now = Object.keys(by).length > 0;
      if (now === was) return;
      RR.keys.push(now ? scancode | 0x80 : scancode);
      // Whoever watches the game's keys (the tests) hears each press and release the game gets.
      if (Module.rrKeySeen) Module.rrKeySeen(code, now);
    },
    onKey: function (e) {
      var down = e.type === 'keydown';
      // The player's own keys (controls.js) say which of the game's keys a key presses, if any; a key lets go of
      // what it pressed, whatever the player has changed meanwhile.
      var code = e.code in RR.byKey ? RR.byKey[e.code] :
        down && window.roofrunnerKeyFor ? window.roofrunnerKeyFor(e.code) : e.code;
      if (RR.kept[RR.codes[e.code]] || RR.kept[RR.codes[code]]) e.preventDefault();
      if (!code || RR.codes[code] === undefined) return;
      if (down) RR.byKey[e.code] = code;
      else delete RR.byKey[e.code];
      // The browser's repeat of a held key is not a new press: the key has its holder already.
      RR.press('key ' + e.code, code, down);
    },
    // A standard gamepad's held keys: its buttons, and the left stick's leans as the d-pad's arrows.
    padKeys: function (p, source) {
      var want = {};
      for (var b in RR.padButtons) {
        if (p.buttons[b] && p.buttons[b].pressed) want[RR.padButtons[b]] = 1;
      }
      var leaning = RR.sticks[source] || (RR.sticks[source] = {});
      RR.padAxes.forEach(function (a, i) {
        var lean = (p.axes[a[0]] || 0) * a[1];
        // Past the press point it holds; back under the release point it lets go; between, it stays as it was.
        leaning[i] = leaning[i] ? lean >= RR.stickRelease : lean > RR.stickPress;
        if (leaning[i]) want[a[2]] = 1;
      });
      return want;
    },
    onFocus: function (e) {
      RR.focused = e.type === 'focus';
    },
    // The page's code that the game's loop calls each frame (reading the gamepads, feeding the audio, drawing) runs
    // inside this boundary: a fault of it is said once, in the bar and on the console, and the loop goes on as if
    // the call had done nothing (an exception must never unwind the game's own loop). A host that refuses the
    // gamepads (a site's Permissions-Policy) is no fault: the page says so and stops asking.
    faults: {},
    padsRefused: false,
    guard: function (what, f, none) {
      try {
        return f();
      } catch (err) {
        if (what === 'gamepads' && err && (err.name === 'SecurityError' || err.name === 'NotAllowedError')) {
          RR.padsRefused = true;
          if (Module.rrNote) Module.rrNote('No gamepads: this site does not let its games use them.');
          return none;
        }
        if (!RR.faults[what]) {
          RR.faults[what] = 1;
          var text = 'Something went wrong on the page (' + what + '): ' + (err && err.message || err) + '.';
          if (Module.rrNotice) Module.rrNotice(text);
          else console.error('roofrunner: ' + text);
        }
        return none;
      }
    }
  },

  web_js_title__deps: ['$RR'],
  web_js_title: function (title) {
    document.title = UTF8ToString(title);
  },

  web_js_active__deps: ['$RR', '$rrActive'],
  web_js_active: function () {
    return RR.guard('the focus', function () { return rrActive(); }, 1);
  },

  $rrActive__deps: ['$RR'],
  $rrActive: function () {
    if (!RR.watching) {
      RR.watching = true;
      window.addEventListener('focus', RR.onFocus);
      window.addEventListener('blur', RR.onFocus);
    }
    return document.visibilityState === 'hidden' || !RR.focused ? 0 : 1;
  },

  web_js_present__deps: ['$RR', '$rrPresent'],
  web_js_present: function (rgba, w, h) {
    RR.guard('drawing', function () { rrPresent(rgba, w, h); });
  },

  $rrPresent__deps: ['$RR'],
  $rrPresent: function (rgba, w, h) {
    if (!RR.ctx) RR.ctx = Module.canvas.getContext('2d', {alpha: false});
    // The memory never grows (INITIAL_MEMORY), so a view made once stays valid.
    if (!RR.image || RR.image.width !== w || RR.image.height !== h || RR.imagePtr !== rgba) {
      RR.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
      RR.imagePtr = rgba;
    }
    RR.ctx.putImageData(RR.image, 0, 0);
    if (Module.onFrame) Module.onFrame();
  },

  web_js_key_map__deps: ['$RR'],
  web_js_key_map: function (code, scancode) {
    code = UTF8ToString(code);
    RR.codes[code] = scancode;
    if (!(scancode in RR.names)) RR.names[scancode] = code;
  },

  web_js_controls_begin__deps: ['$RR'],
  web_js_controls_begin: function (press, release) {
    RR.controls = [];
    RR.padButtons = {};
    RR.padAxes = [];
    RR.stickPress = press / 100;
    RR.stickRelease = release / 100;
  },

  web_js_control__deps: ['$RR'],
  web_js_control: function (action, scancode, key, touch, pad, does) {
    RR.controls.push({action: UTF8ToString(action), code: RR.names[scancode], key: UTF8ToString(key),
                      touch: UTF8ToString(touch), pad: UTF8ToString(pad), does: UTF8ToString(does)});
  },

  web_js_pad_button__deps: ['$RR'],
  web_js_pad_button: function (button, scancode) {
    RR.padButtons[button] = RR.names[scancode];
  },

  web_js_pad_axis__deps: ['$RR'],
  web_js_pad_axis: function (axis, sign, scancode) {
    RR.padAxes.push([axis, sign, RR.names[scancode]]);
  },

  web_js_key_keep__deps: ['$RR'],
  web_js_key_keep: function (scancode) {
    RR.kept[scancode] = 1;
  },

  web_js_key_listen__deps: ['$RR'],
  web_js_key_listen: function (on) {
    if (on && !RR.listening) {
      window.addEventListener('keydown', RR.onKey);
      window.addEventListener('keyup', RR.onKey);
    } else if (!on && RR.listening) {
      window.removeEventListener('keydown', RR.onKey);
      window.removeEventListener('keyup', RR.onKey);
    }
    RR.listening = !!on;
    RR.keys = [];
    RR.holders = {};
    RR.pads = {};
    RR.sticks = {};
    RR.byKey = {};
    // The page's touch buttons press keys here; the page makes its list of controls, its touch buttons and the
    // player's own keys from the game's controls.
    Module.rrPress = RR.press;
    if (on && window.roofrunnerControls) window.roofrunnerControls(RR.controls, Object.keys(RR.codes));
  },

  // Every key let go at once (the page hidden or unfocused): no holder is left, so the next press is a press.
  web_js_key_forget__deps: ['$RR'],
  web_js_key_forget: function () {
    RR.keys = [];
    RR.holders = {};
    RR.pads = {};
    RR.sticks = {};
    RR.byKey = {};
  },

  // Once a frame: each connected gamepad of the standard mapping presses and lets go of its keys; one that is
  // gone lets go of all of its own.
  web_js_pad_poll__deps: ['$RR', '$rrPadPoll'],
  web_js_pad_poll: function () {
    if (RR.padsRefused) return;
    RR.guard('gamepads', rrPadPoll);
  },

  $rrPadPoll__deps: ['$RR'],
  $rrPadPoll: function () {
    if (!RR.listening || !navigator.getGamepads) return;
    var list = navigator.getGamepads() || [];
    var seen = {};
    var pressed = false;
    for (var i = 0; i < list.length; i++) {
      var p = list[i];
      if (!p || !p.connected || p.mapping !== 'standard') continue;
      var source = 'pad' + p.index;
      seen[source] = 1;
      var had = RR.pads[source] || {};
      var want = RR.padKeys(p, source);
      for (var code in want) {
        if (!had[code]) {
          RR.press(source, code, true);
          pressed = true;
        }
      }
      for (code in had) if (!want[code]) RR.press(source, code, false);
      RR.pads[source] = want;
    }
    for (source in RR.pads) {
      if (seen[source]) continue;
      for (code in RR.pads[source]) RR.press(source, code, false);
      delete RR.pads[source];
    }
    // The page hides its touch buttons while a gamepad plays.
    if (pressed) window.dispatchEvent(new Event('roofrunner-pad'));
  },

  web_js_key_next__deps: ['$RR', '$rrKeyNext'],
  web_js_key_next: function () {
    return RR.guard('the keys', function () { return rrKeyNext(); }, -1);
  },

  $rrKeyNext__deps: ['$RR'],
  $rrKeyNext: function () {
    return RR.keys.length ? RR.keys.shift() : -1;
  },

  // The rate the page's audio runs at, which the mixer takes as its own; 0 when the page has no audio to open.
  web_js_audio_rate__deps: ['$RR'],
  web_js_audio_rate: function () {
    var a = Module.rrAudio;
    return a && a.node ? a.ctx.sampleRate : 0;
  },

  web_js_audio_open__deps: ['$RR'],
  web_js_audio_open: function (rate, frames) {
    var a = Module.rrAudio;
    if (!a || !a.node || a.ctx.sampleRate !== rate) return -1;
    RR.audio = a;
    RR.written = 0;
    RR.consumed = 0;
    // About 190 ms ahead of the speakers: a busy phone or desktop may keep the page from its thread for more than a
    // tenth of a second now and then, and the game plays only music, for which this is no delay anyone hears.
    RR.lead = frames * 8;
    a.node.port.onmessage = function (e) {
      RR.consumed = e.data.consumed;
      a.underruns = e.data.underruns;
    };
    a.node.port.postMessage({reset: true});
    // The page asks for a key to start the music only while there is music to start.
    a.opened = true;
    if (Module.rrAudioChanged) Module.rrAudioChanged();
    return 0;
  },

  web_js_audio_wanted__deps: ['$RR', '$rrAudioWanted'],
  web_js_audio_wanted: function () {
    return RR.guard('the music', function () { return rrAudioWanted(); }, 0);
  },

  $rrAudioWanted__deps: ['$RR'],
  $rrAudioWanted: function () {
    if (!RR.audio) return 0;
    return Math.max(0, RR.lead - (RR.written - RR.consumed));
  },

  web_js_audio_write__deps: ['$RR', '$rrAudioWrite'],
  web_js_audio_write: function (samples, frames) {
    RR.guard('the music', function () { rrAudioWrite(samples, frames); });
  },

  $rrAudioWrite__deps: ['$RR'],
  $rrAudioWrite: function (samples, frames) {
    if (!RR.audio) return;
    var left = new Float32Array(frames), right = new Float32Array(frames);
    var s = samples >> 1, sounding = false;
    for (var i = 0; i < frames; i++) {
      left[i] = HEAP16[s + 2 * i] / 32768;
      right[i] = HEAP16[s + 2 * i + 1] / 32768;
      if (left[i] || right[i]) sounding = true;
    }
    RR.audio.node.port.postMessage({left: left, right: right, sounding: sounding}, [left.buffer, right.buffer]);
    RR.written += frames;
  },

  web_js_audio_close__deps: ['$RR'],
  web_js_audio_close: function () {
    if (!RR.audio) return;
    RR.audio.node.port.postMessage({reset: true});
    RR.audio.node.port.onmessage = null;
    RR.audio.opened = false;
    RR.audio = null;
    if (Module.rrAudioChanged) Module.rrAudioChanged();
  }
});
