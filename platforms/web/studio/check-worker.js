// platforms/web/studio/check-worker.js — the checker's rules in a worker of their own (the studio's engine,
// roofrunner_studio.js), for the level studio and for the game's page before it plays a level from a link. A check
// plays each level, which may take long; here it never holds up the page, and the page stops it by ending the
// worker (a budget, or a newer pack to check).
//
// Asked {id, levels: [{name, files: {NAME: text}}], loadsOnly}, it lays the pack out as a Data folder beside the shipped
// pictures and tune and answers {id, results: {problems, lines, plays}, names: [{level, file, why}], reach: [camera's
// reach per level, -1 where the game cannot load it]}; while it
// plays it tells {id, played: i} after each level's play. Started, it says {ready: true}, or {failed: why}.
'use strict';
importScripts('link.js');
var L = self.RoofrunnerLink;
var engine = null, asked = [];

var rmTree = L.rmTree;

// The studio's engine calls this after each level's play (a sink of the checker's).
self.studioPlayed = function () { };

function check(job) {
  var FS = engine.FS;
  try { rmTree(FS, '/work/Data/Levels'); } catch (e) { }
  FS.mkdirTree('/work/Data/Levels');
  var names = [];
  function refusal(name) { return L.nameRefusal(name) || engine.ccall('studio_name_refusal', 'string', ['string'], [name]); }
  job.levels.forEach(function (level, i) {
    var why = refusal(level.name);
    if (why) {
      names.push({level: i, file: '', why: why});
      return;
    }
    FS.mkdir('/work/Data/Levels/' + level.name);
    Object.keys(level.files).forEach(function (f) {
      var fwhy = refusal(f);
      if (fwhy) names.push({level: i, file: f, why: fwhy});
      else FS.writeFile('/work/Data/Levels/' + level.name + '/' + f, L.bytesOf(level.files[f]));
    });
  });
  FS.writeFile('/work/Data/levels.txt', job.levels.length + '\n' + job.levels.map(function (l) { return l.name + '\n'; }).join(''));
  // Whether the game can load each level at all (its camera's reach, -1 if not): the game's page plays nothing
  // that it cannot. Asked only that (loadsOnly), a pack that loads whole is not played through.
  var reach = job.levels.map(function (l, i) { return engine.ccall('studio_camera_max', 'number', ['number'], [i]); });
  engine.ccall('studio_forget', null, [], []);
  if (job.loadsOnly && !names.length && reach.every(function (x) { return x >= 0; })) {
    postMessage({id: job.id, results: {problems: 0, lines: [], plays: []}, names: names, reach: reach});
    return;
  }
  self.studioPlayed = function (i) { postMessage({id: job.id, played: i}); };
  var results = JSON.parse(engine.ccall('studio_check', 'string', [], []));
  self.studioPlayed = function () { };
  postMessage({id: job.id, results: results, names: names, reach: reach});
}

onmessage = function (e) {
  if (engine) check(e.data);
  else asked.push(e.data);
};

importScripts('roofrunner_studio.js');
self.RoofrunnerStudio({
  print: function () { },
  printErr: function () { }
}).then(function (mod) {
  engine = mod;
  L.startEngine(engine);
  postMessage({ready: true});
  asked.splice(0).forEach(check);
}).catch(function (e) {
  postMessage({failed: String(e && e.message || e)});
});
