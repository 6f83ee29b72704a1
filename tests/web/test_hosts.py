"""The browser game on the hosts a link lands on: a site that refuses the gamepads (its Permissions-Policy), a game
site's frame that does, a sandboxed frame of an origin of its own, frames of the sizes game sites give a 640x480
game, and a returning visit while a new upload comes slowly."""
import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrweb  # noqa: E402
from rrweb import rr  # noqa: E402
import test_devices  # noqa: E402


class PageGame(rrweb.WebGame):
    """A game whose log is read from the page (Module.rrReadLog): in a sandboxed frame the browser keeps nothing,
    and the page still has this run's lines."""

    def log(self, asked=True):
        try:
            return rr.parse_log(self.eval("window.Module && Module.rrReadLog ? "
                                          "new Promise(done => Module.rrReadLog(done)) : ''"))
        except RuntimeError as e:
            if "context" in str(e) or "navigated" in str(e) or "detached" in str(e):
                return []
            raise


def site_with(headers=None, frame=None, other_origin=False):
    """A site that serves the game with those headers; with frame (the iframe's attributes), a page of the site
    holding the game in a frame, from 'localhost' (another origin) when other_origin. The page's path, the server."""
    root = rrweb.scratch("rr-web-host-")
    shutil.copytree(rrweb.WEB_DIR, os.path.join(root, rrweb.GAME_PATH))
    site = rrweb.Server(root, headers=headers)
    if frame is None:
        return rrweb.GAME_PATH, site
    game = site.url(rrweb.GAME_PATH)
    if other_origin:
        game = game.replace("127.0.0.1", "localhost")
    with open(os.path.join(root, "host.html"), "w") as f:
        f.write('<!doctype html><body style="margin:0"><iframe src="%s" style="border:0;width:100%%;height:100vh" '
                '%s></iframe></body>' % (game, frame))
    return "host.html", site


# The picture as the frame shows it: the canvas's backing size, its CSS box and device scale, and which of a grid of
# points over the picture hit something other than the canvas.
PICTURE = """(() => {
    const canvas = document.getElementById('canvas'), c = canvas.getBoundingClientRect();
    const covered = [];
    for (let i = 0; i <= 24; i++) {
        for (let j = 0; j <= 18; j++) {
            const x = c.left + 1 + (c.width - 2) * i / 24, y = c.top + 1 + (c.height - 2) * j / 18;
            const e = document.elementFromPoint(x, y);
            if (e !== canvas) covered.push([x, y, e ? e.id || e.tagName : null]);
        }
    }
    const button = document.getElementById('menu');
    const menu = button ? button.getBoundingClientRect() : {width: 0};
    return {backing: [canvas.width, canvas.height], box: [c.left, c.top, c.width, c.height],
            css: [parseFloat(getComputedStyle(canvas).width), parseFloat(getComputedStyle(canvas).height)],
            frame: [innerWidth, innerHeight], dpr: devicePixelRatio, covered: covered,
            menu: menu.width ? [menu.left + menu.width / 2, menu.top + menu.height / 2, menu.width] : null};
})()"""


def notes(g):
    return g.eval("Array.from(document.querySelectorAll('#notes li'), li => li.textContent)")


class HostTest(unittest.TestCase):
    def test_a_host_that_refuses_gamepads_storage_or_workers_plays_a_level_and_says_what_it_refused(self):
        # (name, the site's headers, the frame's attributes or None, the frame of another origin, notes wanted)
        cases = [
            ("Permissions-Policy gamepad=()", {"Permissions-Policy": "gamepad=()"}, None, False, ["No gamepads"]),
            ("a frame without gamepads", None, 'allow="gamepad \'none\'"', True, ["No gamepads"]),
            ("a sandboxed frame", {"Access-Control-Allow-Origin": "*"}, 'sandbox="allow-scripts"', True,
             ["The log is not kept", "No offline copy"]),
        ]
        for name, headers, frame, other, wanted in cases:
            with self.subTest(name):
                path, site = site_with(headers, frame, other)
                g = PageGame(path=None, site=site)
                try:
                    g.open(path)
                    if frame is not None:
                        self.assertTrue(g.call("useFrame"))
                    self.assertTrue(g.wait_log("Initialized Game", timeout=40), (g.message(), g.events()[-5:]))
                    self.assertTrue(g.wait_menu(timeout=20), "no title menu: %r" % g.message())
                    # The keys go to the frame the player clicks in.
                    g.call("click", x=300, y=300)
                    self.assertTrue(g.play(), (g.log()[-5:], g.message()))
                    self.assertIsNotNone(g.wait_clock(timeout=10), "no play")
                    g.key_down("Right")
                    try:
                        self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=180), g.log()[-5:])
                    finally:
                        g.key_up("Right")
                    said = notes(g)
                    for want in wanted:
                        self.assertTrue(any(n.startswith(want) for n in said), (want, said))
                    self.assertIsNone(g.message())
                    self.assertTrue(g.eval("document.getElementById('notice').hidden"),
                                    g.eval("document.getElementById('notice').textContent"))
                    self.assertEqual(g.events("pageerror"), [])
                finally:
                    g.kill()
                    site.stop()


class FrameSizeTest(unittest.TestCase):
    def test_a_game_sites_frame_shows_every_pixel_at_a_whole_scale_and_the_bar_folds_where_it_has_no_room(self):
        # (frame width, height, device scale, the bar folded)
        cases = [(640, 480, 1, True), (640, 480, 2, True), (800, 600, 1, False), (800, 600, 2, False),
                 (960, 600, 1, False), (960, 600, 2, False), (1280, 720, 1, False), (1280, 720, 2, False)]
        site = rrweb.server()
        host = "frame-size.html"
        # Of the site's own origin: the browser's device scale reaches a frame of another origin only on a real
        # screen, not in its emulation.
        game = site.url(rrweb.GAME_PATH)
        for w, h, scale, folded in cases:
            with self.subTest("%dx%d at %dx" % (w, h, scale)):
                with open(os.path.join(site.root, host), "w") as f:
                    f.write('<!doctype html><body style="margin:0"><iframe src="%s" style="border:0;width:%dpx;'
                            'height:%dpx"></iframe></body>' % (game, w, h))
                g = rrweb.WebGame(path=host, width=1400, height=900, scale=scale)
                try:
                    self.assertTrue(g.call("useFrame"))
                    g.wait_started()
                    self.assertTrue(g.wait_menu(timeout=20), "no title menu")
                    geo = g.eval(PICTURE)
                    self.assertEqual(geo["frame"], [w, h])
                    self.assertEqual(geo["dpr"], scale)
                    self.assertEqual(geo["backing"], [640, 480])
                    cw, ch = geo["css"]
                    self.assertEqual(geo["box"][2:], [cw, ch])
                    # Every pixel of the picture: a whole number of device pixels, 1 or more, a pixel each way.
                    k = cw * scale / 640
                    self.assertGreaterEqual(k, 1, geo)
                    self.assertEqual(k, round(k), geo)
                    self.assertEqual(ch * scale / 480, k, geo)
                    left, top = geo["box"][:2]
                    self.assertTrue(left >= 0 and top >= 0 and left + cw <= w and top + ch <= h, geo)
                    self.assertEqual(geo["covered"], [])
                    self.assertIsNone(geo["menu"])

                    # The mouse moved over the frame shows the folded bar's Menu button, and only that.
                    g.call("move", x=left + cw / 2, y=top + ch / 2)
                    g.call("move", x=left + cw / 2 + 5, y=top + ch / 2 + 5)
                    menu = rrweb.poll(lambda: g.eval(PICTURE)["menu"], 3 if not folded else 10)
                    if not folded:
                        self.assertIsNone(menu)
                        self.assertEqual(g.eval(PICTURE)["covered"], [])
                        continue
                    self.assertIsNotNone(menu, "no Menu button in a frame without room for the bar")
                    self.assertLess(menu[2], 80)
                    g.call("click", x=menu[0], y=menu[1])
                    opened = g.eval(PICTURE)
                    self.assertNotEqual(opened["covered"], [])
                    self.assertEqual(g.eval("document.getElementById('menu').textContent"), "Close")
                    # The bar's buttons work from there: Controls opens the list.
                    g.eval("document.getElementById('controls').click()")
                    self.assertFalse(g.eval("document.getElementById('controls-list').hidden"))
                    g.eval("document.getElementById('controls-close').click()")
                    # The button stays where it was, in the corner, to close the bar again.
                    self.assertEqual(g.eval(PICTURE)["menu"], menu)
                    g.call("click", x=menu[0], y=menu[1])
                    # Closed, and the Menu button gone a few seconds after the mouse stops: nothing over the picture.
                    self.assertIsNotNone(rrweb.poll(lambda: True if g.eval(PICTURE)["covered"] == [] else None, 10),
                                         g.eval(PICTURE)["covered"])
                    self.assertEqual(g.eval(PICTURE)["box"][2:], [cw, ch])
                    self.assertIsNone(g.message())
                finally:
                    g.kill()


# A new upload's link.js: it says so on the page, and, in a worker, to the page that started the worker.
LINK_UPLOAD_4 = """
if (typeof window !== 'undefined') {
  window.rrLinkUpload = 4;
  var RealWorker = window.Worker;
  window.Worker = function (url) {
    var w = new RealWorker(url);
    w.addEventListener('message', function (e) {
      if (e.data && e.data.linkUpload) window.rrWorkerLinkUpload = e.data.linkUpload;
    });
    return w;
  };
} else {
  self.postMessage({linkUpload: 4});
}
"""


class NewUploadTest(unittest.TestCase):
    def test_a_new_upload_that_comes_slowly_lets_the_kept_copy_play_and_applies_whole_at_a_later_visit(self):
        offline = test_devices.OfflineTest("run")
        site = offline.site()
        g = rrweb.WebGame(site=site)
        try:
            g.wait_started()
            self.assertTrue(g.wait_menu(timeout=20))
            self.assertIsNotNone(offline.wait_kept(g, site), "no whole offline copy: %r" % offline.kept(g))

            # A new upload whose files come slowly: one of them is held back by the server.
            site.stall.add("audio-worklet.js")
            offline.upload(site, {"index.html": lambda t: t.replace("<title>", '<meta name="rr-upload" content="3">'
                                                                 "<title>"),
                                  "audio-worklet.js": lambda t: t + "// upload 3\n"})
            starts = g.log().count("Initialized Game")
            g.call("reload")
            # The kept copy plays, whole, within a limit that is no wait for a player at all.
            self.assertTrue(g.wait_log("Initialized Game", timeout=30, count=starts + 1),
                            "the kept copy did not start while the new upload was coming: %r" % g.eval(
                                "document.getElementById('status').textContent"))
            self.assertTrue(offline.wait_upload(g, "first", timeout=5))
            self.assertNotIn("upload 3", g.eval("fetch('audio-worklet.js').then(r => r.text())"))
            self.assertTrue(g.play(), g.log()[-5:])
            self.assertIsNotNone(g.wait_clock(timeout=10), "no play")

            # The held file comes: the new copy is kept whole, and waits; the game in play is left alone.
            site.stall.clear()
            waiting = rrweb.poll(lambda: g.eval("navigator.serviceWorker.getRegistration()"
                                                ".then(r => r && r.waiting ? true : null)"), 60, step=0.5)
            self.assertTrue(waiting, "the new upload was not kept")
            self.assertIsNotNone(g.wait_clock(timeout=10), "the game in play was stopped")
            self.assertTrue(offline.wait_upload(g, "first", timeout=5))

            # The next visit plays the new upload, from one whole copy of it.
            g.call("reload")
            self.assertTrue(offline.wait_upload(g, "3"), "the new upload did not come at the next visit")
            g.wait_started()
            self.assertIsNotNone(offline.wait_kept(g, site), "not one whole new copy: %r" % offline.kept(g))
            self.assertIn("// upload 3", g.eval("fetch('audio-worklet.js').then(r => r.text())"))
        finally:
            g.kill()
            site.stop()

    def test_the_studio_runs_the_link_code_of_its_own_upload_while_the_game_keeps_an_earlier_one(self):
        offline = test_devices.OfflineTest("run")
        site = offline.site()
        # Files a day old, which a browser may take from its own cache without asking the server again.
        old = time.time() - 86400
        for folder, _, names in os.walk(site.root):
            for name in names:
                os.utime(os.path.join(folder, name), (old, old))
        g = rrweb.WebGame(site=site)
        try:
            g.wait_started()
            self.assertTrue(g.wait_menu(timeout=20))
            self.assertIsNotNone(offline.wait_kept(g, site), "no whole offline copy: %r" % offline.kept(g))
            offline.upload(site, {"link.js": lambda t: t + LINK_UPLOAD_4,
                                  "studio.html": lambda t: t.replace("<title>", "<script>window.rrStudioUpload = 4;"
                                                                     "</script><title>")})
            g.open(rrweb.GAME_PATH + "studio.html")
            self.assertEqual(g.eval("window.rrStudioUpload"), 4)
            self.assertEqual(g.eval("window.rrLinkUpload"), 4, "the studio ran an earlier upload's link.js")
            # The checks' worker, started by the studio, takes its link.js from the same upload.
            g.eval("document.getElementById('new').click()")
            self.assertEqual(rrweb.poll(lambda: g.eval("window.rrWorkerLinkUpload || null"), 60), 4,
                             "the studio's checks ran an earlier upload's link.js")
        finally:
            g.kill()
            site.stop()


# Twelve runs of earlier visits, 128 KiB each (1.5 MiB in all), oldest first, keyed before any run of today's.
OLD_RUNS = """new Promise(done => {
    const r = indexedDB.open('roofrunner');
    r.onsuccess = () => {
        const tx = r.result.transaction('log', 'readwrite'), s = tx.objectStore('log');
        const line = '[Mon Jan  5 10:00:00 2026]: ' + 'a line of an old run '.repeat(4) + '\\n';
        for (let i = 0; i < 12; i++)
            s.add('\\n[Mon Jan  5 10:00:00 2026]: old run ' + i + '\\n' + line.repeat(Math.floor(131072 / line.length)),
                  [1000 + i, 0.5, 0]);
        tx.oncomplete = () => { r.result.close(); done(true); };
    };
})"""


class KeptLogBoundTest(unittest.TestCase):
    def test_the_kept_log_keeps_the_latest_runs_within_a_mebibyte_and_says_when_it_drops_older_ones(self):
        g = rrweb.WebGame()
        try:
            g.wait_started()
            self.assertTrue(g.wait_menu(timeout=20))
            self.assertTrue(g.eval(OLD_RUNS))
            self.assertEqual(notes(g), [])
            starts = g.log().count("Initialized Game")
            g.call("reload")
            self.assertTrue(g.wait_log("Initialized Game", timeout=30, count=starts + 1))
            messages = rrweb.poll(lambda: g.log() if "Initialized Game" in rr.runs(g.log())[-1] else None, 30)
            self.assertIsNotNone(messages)
            text = g.eval(rrweb.KEPT_LOG.replace("ASKED", "true"))
            self.assertLessEqual(len(text), 1024 * 1024 + 65536)
            old = [m for m in messages if m.startswith("old run ")]
            # The latest old runs, whole, as many as the bound holds with the runs after them; the oldest gone.
            self.assertGreaterEqual(len(old), 5, old)
            self.assertEqual(old, ["old run %d" % i for i in range(12 - len(old), 12)])
            self.assertIn("Initialized Game", rr.runs(messages)[-1])
            self.assertTrue(any(n.startswith("The kept log holds the latest runs") for n in notes(g)), notes(g))
        finally:
            g.kill()


if __name__ == "__main__":
    unittest.main()
