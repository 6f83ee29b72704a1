// platforms/web/link.js — a level pack carried whole in a link, after the '#': read by the game's page (index.html
// plays it) and by the level studio (studio.html opens it, makes it, and plays its pack through the game's page).
//
// The link is "rr1." and then, in base64url, the length of the packed bytes (4 bytes), their CRC-32 (4 bytes) and
// the packed bytes: the pack deflated. The pack is text and bytes: the level to start at, the number of levels, and
// for each level its name, the number of its files and each file as its name, its length in bytes and its bytes.
// Everything read from a link is untrusted: its size is capped while it unpacks, and every name must stay in its
// folder before anything is written.
'use strict';
(function () {
  var MARK = 'rr';
  var VERSION = 1;
  // What a link, a zip or a folder may hold, and the numbers a level's fields take: one table for the game's page,
  // the studio's checks and its guide. The sizes are far beyond any level (the largest shipped level is under
  // 100 KB and has 35 cars); what passes them is refused with the limit named, before any work is done on it.
  var LIMITS = {
    levels: 100,                        // levels in one link, zip or folder
    files: 100,                         // files in one level
    fileBytes: 1024 * 1024,             // one file
    unpackedBytes: 8 * 1024 * 1024,     // everything one link unpacks to
    zipBytes: 64 * 1024 * 1024,         // a zip, by its size, before it is read
    zipEntries: 5000,                   // files and folders in one zip
    zipUnpackedBytes: 32 * 1024 * 1024, // everything read from one zip, unpacked
    cars: 1000,                         // cars in one level's train
    name: 255,                          // characters in a level's or a file's name (one word of the game's lists)
    worldPixels: 1073741823,            // a world's width or height in pixels stays below this (the game's ints)
    colour: 255,                        // each of red, green and blue: 0 to this
    ticksPerSecond: 64,                 // the clock counts down this many ticks a second
    clockTicks: 1073741823,             // the time limit in ticks stays below this
    checkSeconds: 30                    // a check of the pack (its plays included), in a worker, before it is stopped
  };
  var MAX_UNPACKED = LIMITS.unpackedBytes;
  var MAX_FILE = LIMITS.fileBytes;
  var MAX_LEVELS = LIMITS.levels;
  var MAX_FILES = LIMITS.files;
  var WORD_MAX = LIMITS.name;

  function LinkError(message) {
    this.name = 'LinkError';
    this.message = message;
  }
  LinkError.prototype = Object.create(Error.prototype);

  var table = null;
  function crc32(bytes) {
    if (!table) {
      table = new Uint32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        table[n] = c >>> 0;
      }
    }
    var crc = 0xffffffff;
    for (var i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  // A name as the game's lists read it: one word of at most 255 characters, in its own folder. Null, or why not.
  function nameRefusal(name) {
    if (typeof name !== 'string' || name.length === 0) return 'it is empty';
    if (name.length > WORD_MAX) return 'it is longer than ' + WORD_MAX + ' characters';
    if (name === '.' || name === '..') return '"." and ".." are the folder itself and the one above';
    for (var i = 0; i < name.length; i++) {
      var c = name.charCodeAt(i);
      if (c === 47 || c === 92) return 'it holds a path separator (/ or \\)';
      if (c < 32 || c === 127) return 'it holds a control character';
      if (c === 32) return 'it holds a space: the lists read a name as one word';
      if (c > 126) return 'it holds a character outside ASCII, which systems spell differently';
    }
    return null;
  }

  // Bytes and text a byte a character, so that every file comes back as it went.
  function textOf(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return s;
  }
  // A character beyond a byte (typed, not read from a file) is written as UTF-8, as a text editor would.
  function bytesOf(text) {
    var out = [];
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c < 256) {
        out.push(c);
      } else {
        var u = unescape(encodeURIComponent(text.charAt(i)));
        for (var k = 0; k < u.length; k++) out.push(u.charCodeAt(k));
      }
    }
    return new Uint8Array(out);
  }

  function base64url(bytes) {
    return btoa(textOf(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function unbase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
    if (text.length % 4 === 1) text = text.slice(0, -1);  // a cut that leaves a lone character: a partial byte
    var b64 = text.replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4) b64 += '=';
    var s = atob(b64);
    var out = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }

  function collect(stream) {
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
  }

  function deflate(bytes) {
    return collect(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw')));
  }

  // Inflates at most max bytes; beyond that it stops reading and rejects, so a bomb never fills memory.
  function inflate(bytes, max, tooLarge) {
    var reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var parts = [], total = 0;
    function next() {
      return reader.read().then(function (r) {
        if (r.done) {
          var out = new Uint8Array(total), at = 0;
          parts.forEach(function (p) { out.set(p, at); at += p.length; });
          return out;
        }
        total += r.value.length;
        if (total > max) {
          reader.cancel();
          throw new LinkError(tooLarge);
        }
        parts.push(r.value);
        return next();
      });
    }
    return next();
  }

  function pack(p) {
    var head = [String(p.start || 0), String(p.levels.length)];
    var chunks = [];
    function text(s) { chunks.push(bytesOf(s)); }
    text(head.join('\n') + '\n');
    p.levels.forEach(function (level) {
      text(level.name + '\n' + level.files.length + '\n');
      level.files.forEach(function (f) {
        text(f.name + '\n' + f.bytes.length + '\n');
        chunks.push(f.bytes);
      });
    });
    var n = 0;
    chunks.forEach(function (c) { n += c.length; });
    var out = new Uint8Array(n), at = 0;
    chunks.forEach(function (c) { out.set(c, at); at += c.length; });
    return out;
  }

  // The most cars any attribute file of a level asks for (its fifth word), by its layer list; 0 if it names none.
  // files: name to text, a byte a character.
  function carsAsked(files) {
    var words = function (t) { return String(t || '').split(/[ \t\r\n\v\f]+/).filter(Boolean); };
    var list = words(files['level.txt']), most = 0;
    for (var i = 1; i + 1 < list.length; i++) {
      var kind = list[i].toLowerCase();
      if (kind !== 'attr' && kind !== 'ascii') continue;
      var file = list[++i];
      if (kind === 'attr' && Object.prototype.hasOwnProperty.call(files, file)) {
        var n = parseInt(words(files[file])[4], 10);
        if (n > most) most = n;
      }
    }
    return most;
  }

  // Why a set of levels ({name, files: name to text}) cannot be taken in as a whole, naming the limit, or null:
  // too many levels, a train too long to edit, or two names that Windows, which ignores letter case, reads as one.
  function packRefusal(levels) {
    if (levels.length > LIMITS.levels) {
      return 'it holds ' + levels.length + ' levels, and at most ' + LIMITS.levels + ' are taken at once';
    }
    var seen = {};
    for (var i = 0; i < levels.length; i++) {
      var l = levels[i], key = 'L' + l.name.toLowerCase();
      if (seen[key]) {
        return 'the level names "' + seen[key] + '" and "' + l.name + '" differ only in letter case, and Windows ' +
          'reads them as one folder';
      }
      seen[key] = l.name;
      var files = {};
      var names = Object.keys(l.files);
      if (names.length > LIMITS.files) {
        return 'the level "' + l.name + '" holds ' + names.length + ' files, and a level holds at most ' + LIMITS.files;
      }
      for (var k = 0; k < names.length; k++) {
        var fkey = 'F' + names[k].toLowerCase();
        if (files[fkey]) {
          return 'the level "' + l.name + '" holds the files "' + files[fkey] + '" and "' + names[k] +
            '", which differ only in letter case: Windows reads them as one file';
        }
        files[fkey] = names[k];
      }
      var cars = carsAsked(l.files);
      if (cars > LIMITS.cars) {
        return 'the level "' + l.name + '" asks for a train of ' + cars + ' cars, and a level has at most ' +
          LIMITS.cars;
      }
    }
    return null;
  }

  // refuse(name), if given, adds rules of its own for every level and file name (the studio's: Windows' too).
  function unpack(bytes, refuse) {
    var at = 0;
    function bad(why) { throw new LinkError('This level link does not hold levels Roofrunner can read: ' + why + '.'); }
    function line() {
      var end = bytes.indexOf(10, at);
      if (end < 0) bad('it ends too early');
      var s = textOf(bytes.subarray(at, end));
      at = end + 1;
      return s;
    }
    function count(what, max, limit) {
      var s = line();
      if (!/^\d{1,9}$/.test(s)) bad(what + ' is not a number');
      var n = parseInt(s, 10);
      if (n > max) bad(what + ' is ' + n + ', more than ' + limit + ' (' + max + ')');
      return n;
    }
    function name(what) {
      var s = line(), why = nameRefusal(s) || (refuse ? refuse(s) : null);
      if (why) bad('the ' + what + ' "' + s.slice(0, 40) + '" cannot be used: ' + why);
      return s;
    }
    var start = count('the first level', MAX_LEVELS, 'the levels a link holds');
    var n = count('the number of levels', MAX_LEVELS, 'the levels a link holds');
    if (n < 1) bad('it names no level');
    if (start >= n) bad('it starts at a level it does not hold');
    var levels = [], seen = {};
    for (var i = 0; i < n; i++) {
      var level = {name: name('level name'), files: []};
      if (seen['L' + level.name]) bad('it holds the level "' + level.name + '" twice');
      seen['L' + level.name] = true;
      var files = count('the number of files', MAX_FILES, 'the files a level holds'), names = {};
      for (var k = 0; k < files; k++) {
        var file = name('file name');
        if (names['F' + file]) bad('the level "' + level.name + '" holds the file "' + file + '" twice');
        names['F' + file] = true;
        var size = count('the size of a file', MAX_FILE, 'the bytes of a file');
        if (at + size > bytes.length) bad('it ends inside a file');
        level.files.push({name: file, bytes: bytes.slice(at, at + size)});
        at += size;
      }
      levels.push(level);
    }
    if (at !== bytes.length) bad('there is more after its last file');
    var why = packRefusal(levels.map(function (l) {
      var files = {};
      l.files.forEach(function (f) { files[f.name] = textOf(f.bytes); });
      return {name: l.name, files: files};
    }));
    if (why) bad(why);
    return {start: start, levels: levels};
  }

  // The text after the '#' for a pack {start, levels: [{name, files: [{name, bytes}]}]}.
  function encode(p) {
    return deflate(pack(p)).then(function (packed) {
      var head = new Uint8Array(8);
      var view = new DataView(head.buffer);
      view.setUint32(0, packed.length);
      view.setUint32(4, crc32(packed));
      var all = new Uint8Array(8 + packed.length);
      all.set(head);
      all.set(packed, 8);
      return MARK + VERSION + '.' + base64url(all);
    });
  }

  // The pack a link carries; rejects with a LinkError whose message says in plain words what is wrong with it.
  function decode(text, refuse) {
    return Promise.resolve().then(function () {
      text = String(text || '').replace(/^#/, '');
      try { text = decodeURIComponent(text); } catch (e) { }
      text = text.trim();
      var m = /^rr(\d+)\.(.*)$/.exec(text);
      if (!m) {
        if (/^rr\d*$/.test(text)) throw new LinkError('This level link is cut short: it ends before its level begins. Nothing was played.');
        throw new LinkError('This address does not hold a Roofrunner level link.');
      }
      var version = parseInt(m[1], 10);
      if (version > VERSION) {
        throw new LinkError('This level link was made by a newer version of Roofrunner (link version ' + version +
          '; this one reads version ' + VERSION + '). Update the game to play it. Nothing was played.');
      }
      if (version !== VERSION) throw new LinkError('This level link has a version mark Roofrunner never made. Nothing was played.');
      var all = unbase64url(m[2]);
      if (all === null) {
        throw new LinkError('This level link has been altered: it holds characters a level link never has. Nothing was played.');
      }
      if (all.length < 8) throw new LinkError('This level link is cut short: it ends before its level begins. Nothing was played.');
      var view = new DataView(all.buffer, all.byteOffset, all.byteLength);
      var length = view.getUint32(0), crc = view.getUint32(4);
      var packed = all.subarray(8);
      if (packed.length < length) {
        throw new LinkError('This level link is cut short: ' + Math.round(100 * packed.length / length) +
          '% of it arrived (it may have been cut when it was copied). Nothing was played.');
      }
      if (packed.length > length || crc32(packed) !== crc) {
        throw new LinkError('This level link has been altered: its checksum does not match what it holds (a ' +
          'character may have changed when it was copied). Nothing was played.');
      }
      return inflate(packed, MAX_UNPACKED, 'This level link unpacks to more than ' + MAX_UNPACKED / 1048576 +
        ' MB, far more than any level: it was refused. Nothing was played.').catch(function (e) {
        if (e instanceof LinkError) throw e;
        throw new LinkError('This level link has been altered: what it holds does not unpack. Nothing was played.');
      }).then(function (bytes) { return unpack(bytes, refuse); });
    });
  }

  // Lays a pack out for the game in the module's file system: a working folder /play whose Data holds the pack's
  // levels and a levels.txt naming them, beside the shipped pictures and tune, the patches, the library's
  // configuration and the log of /game. The game then runs there.
  function install(FS, p) {
    FS.mkdirTree('/play/Data/Levels');
    ['Data/Sprites', 'Data/Music', 'patches', 'allegro.cfg', 'gamelog.txt'].forEach(function (name) {
      FS.symlink('/game/' + name, '/play/' + name);
    });
    var list = p.levels.length + '\n';
    p.levels.forEach(function (level) {
      var folder = '/play/Data/Levels/' + level.name;
      FS.mkdir(folder);
      level.files.forEach(function (f) { FS.writeFile(folder + '/' + f.name, f.bytes); });
      list += level.name + '\n';
    });
    FS.writeFile('/play/Data/levels.txt', list);
    FS.chdir('/play');
  }

  // ---- Checks by the checker's own rules, in a worker (check-worker.js), never on the page's own thread: a check
  // plays every level, and a level made to play for long would otherwise hold the page. A check that outlasts
  // LIMITS.checkSeconds (counted from when the worker's engine is ready) is stopped and says so.
  //
  // check(levels [{name, files: {NAME: text}}], onPlayed(i), loadsOnly) gives {promise, cancel()}, where loadsOnly
  // skips the plays of a pack the game can load whole (no problems are then looked for); the promise gives
  // {problems, lines: [{file, line, problem, text}], plays, stopped, loads: [per level, whether the game can load it]}
  // with each refused name a problem line, or
  // rejects when the worker cannot start. cancel() ends the worker; its promise then never settles.
  function check(levels, onPlayed, loadsOnly) {
    var worker, timer = null, played = -1, done = false;
    var promise = new Promise(function (resolve, reject) {
      try {
        // The studio's worker says whose it is, so that the service worker gives it the studio's upload too.
        worker = new Worker('check-worker.js' + (/\/studio\.html$/.test(location.pathname) ? '?studio' : ''));
      } catch (e) {
        reject(new Error('the checker cannot start here (' + (e && e.message || e) + ')'));
        return;
      }
      function end() {
        done = true;
        clearTimeout(timer);
        worker.terminate();
      }
      worker.onerror = function (e) {
        end();
        reject(new Error('the checker stopped (' + (e && e.message || 'it could not be loaded') + ')'));
      };
      worker.onmessage = function (e) {
        var m = e.data;
        if (m.failed) {
          end();
          reject(new Error('the checker could not start (' + m.failed + ')'));
        } else if (m.ready) {
          timer = setTimeout(function () {
            end();
            var at = Math.min(played + 1, levels.length - 1), name = levels[at].name;
            resolve({problems: 1, stopped: true, plays: [], loads: [], lines: [{file: 'levels.txt', line: at + 2,
              problem: true, text: 'the check was stopped after ' + LIMITS.checkSeconds + ' seconds, the most a ' +
                'check may take, while it played "' + name + '" (level ' + (at + 1) + ' of ' + levels.length +
                '): a world or a clock far larger than a level needs makes a play long'}]});
          }, LIMITS.checkSeconds * 1000);
        } else if (m.played !== undefined) {
          played = m.played;
          if (onPlayed) onPlayed(m.played);
        } else if (m.results) {
          end();
          var r = m.results;
          m.names.forEach(function (n) {
            r.problems++;
            r.lines.unshift({file: 'Levels/' + levels[n.level].name + (n.file ? '/' + n.file : ''), line: 0,
              problem: true, text: 'the name cannot be used: ' + n.why});
          });
          r.stopped = false;
          r.loads = m.reach.map(function (x, i) {
            return x >= 0 && !m.names.some(function (n) { return n.level === i; });
          });
          resolve(r);
        }
      };
      worker.postMessage({id: 1, levels: levels, loadsOnly: !!loadsOnly});
    });
    return {promise: promise, cancel: function () {
      if (done || !worker) return;
      done = true;
      clearTimeout(timer);
      worker.terminate();
    }};
  }

  // For the game's page: a pack from a link is checked first, and played only if the game can load every level of
  // it (a level that loads but breaks a rule of the checker's still plays: Share makes no such link, but a maker
  // trying a level from the studio may). Resolves if so, or if no checker can start here (offline, before the
  // studio's engine was ever fetched; the game's loader still refuses what it cannot load); rejects with a
  // LinkError whose lines name each problem.
  function vet(p) {
    var levels = p.levels.map(function (l) {
      var files = {};
      l.files.forEach(function (f) { files[f.name] = textOf(f.bytes); });
      return {name: l.name, files: files};
    });
    return check(levels, null, true).promise.then(function (r) {
      if (r.stopped || r.loads.every(Boolean)) return;
      var lines = r.lines.filter(function (x) { return x.problem; }).map(function (x) {
        return 'Data/' + x.file + (x.line ? ':' + x.line : '') + ': ' + x.text;
      });
      var bad = levels.filter(function (l, i) { return !r.loads[i]; }).map(function (l) { return '"' + l.name + '"'; });
      var e = new LinkError('This level link holds ' + (bad.length === 1 ? 'a level the game cannot load, ' :
        'levels the game cannot load, ') + bad.join(', ') + ' (its problems are below). Nothing was played.');
      e.lines = lines.join('\n');
      e.problems = lines;
      throw e;
    }, function () { });
  }

  // A folder of the studio's engine and all it holds, for the studio and the check's worker alike.
  function rmTree(FS, path) {
    FS.readdir(path).forEach(function (n) {
      if (n === '.' || n === '..') return;
      var p = path + '/' + n;
      if (FS.isDir(FS.lstat(p).mode)) rmTree(FS, p);
      else FS.unlink(p);
    });
    FS.rmdir(path);
  }

  // The studio's engine started, its work folder a Data folder beside the shipped pictures and tune; its FS.
  function startEngine(engine) {
    if (engine.ccall('studio_start', 'number', [], []) !== 0) throw new Error('the engine did not start');
    var FS = engine.FS;
    FS.mkdirTree('/work/Data/Levels');
    FS.symlink('/shipped/Data/Sprites', '/work/Data/Sprites');
    FS.symlink('/shipped/Data/Music', '/work/Data/Music');
    FS.chdir('/work');
    return FS;
  }

  // self: the page's window, or the check's worker.
  self.RoofrunnerLink = {
    encode: encode,
    decode: decode,
    install: install,
    LinkError: LinkError,
    crc32: crc32,
    nameRefusal: nameRefusal,
    textOf: textOf,
    bytesOf: bytesOf,
    packRefusal: packRefusal,
    check: check,
    rmTree: rmTree,
    startEngine: startEngine,
    vet: vet,
    carsAsked: carsAsked,
    LIMITS: LIMITS,
    MAX_FILE: MAX_FILE
  };
})();
