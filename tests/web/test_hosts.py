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


if __name__ == "__main__":
    unittest.main()
