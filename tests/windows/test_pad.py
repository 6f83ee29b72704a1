"""Gamepads on the Windows build under Wine: the game with SDL's virtual pads linked in (rr_pad_game.exe, the
game's own sources with the test's pad driver; the shipped roofrunner.exe reads real pads the same way) plays the
menu and the first level by pad alone, and a pad pulled out mid-run lets go of RIGHT."""
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrwine  # noqa: E402
from rrwine import rr  # noqa: E402

PAD_GAME = os.path.join(rrwine.WIN_BUILD, "rr_pad_game.exe")


class Pads:
    """The pad driver's file: each line plugs a pad in, pulls it out or holds a button (tests/e2e/pad_driver.cpp)."""

    def __init__(self, path):
        self.f = open(path, "a")

    def send(self, line):
        self.f.write(line + "\n")
        self.f.flush()

    def press(self, n, name, hold=rr.HOLD, after=0.1):
        self.send("button %d %s 1" % (n, name))
        time.sleep(hold)
        self.send("button %d %s 0" % (n, name))
        time.sleep(after)

    def close(self):
        self.f.close()


@unittest.skipUnless(os.path.exists(PAD_GAME), "needs rr_pad_game.exe (scripts/test.d/windows.sh builds it)")
class PadTest(unittest.TestCase):
    def test_a_pad_plays_the_first_level_and_pulled_out_lets_go(self):
        folder = rrwine.windows_folder()
        shutil.copy(PAD_GAME, folder)
        path = os.path.join(folder, "pads.txt")
        open(path, "w").close()
        pads = Pads(path)
        self.addCleanup(pads.close)
        with rr.Display() as d:
            env = {"RR_PAD_PIPE": "Z:" + path.replace("/", "\\")}
            g = rrwine.Game(d, folder, env=env, exe="rr_pad_game.exe").wait_started()
            self.addCleanup(g.kill)
            self.assertFalse([m for m in g.log() if m.startswith(rr.PADS_OFF)], g.log())
            self.assertIsNotNone(g.wait_menu(0, timeout=30), "no title menu")
            pads.send("add")
            pads.press(0, "start")
            self.assertTrue(g.wait_log("First Level", timeout=30), g.log())
            pads.send("button 0 right 1")
            self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=120), g.log())
            pads.send("remove 0")  # nothing holds RIGHT now: the runner stops and the level is lost
            self.assertTrue(g.wait_log("Unloaded Game Sprites", timeout=120), g.log())
            self.assertNotIn("Next Level, @Level 2", g.log())
            pads.send("add")
            self.assertIsNotNone(g.wait_screen(rr.is_game_over, timeout=30), "no G A M E  O V E R")
            pads.press(1, "start")
            self.assertIsNotNone(g.wait_menu(timeout=30), "Start on the game-over screen did not lead to the menu")
            g.close_window()
            self.assertEqual(g.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main()
