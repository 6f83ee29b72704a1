"""Gamepads on the Windows build under Wine: the game with SDL's virtual pads linked in (rr_pad_game.exe, the
game's own sources with the test's pad driver; the shipped roofrunner.exe reads real pads the same way) plays the
menu and the first level by pad alone, and a pad pulled out mid-run lets go of RIGHT."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrwine  # noqa: E402
from rrwine import rr  # noqa: E402

PAD_GAME = os.path.join(rrwine.WIN_BUILD, "rr_pad_game.exe")
# What Windows itself has: the shipped programs, SDL's pads inside them, need no other DLL.
WINDOWS_DLLS = {"advapi32", "comdlg32", "ddraw", "dinput", "dinput8", "dsound", "gdi32", "hid", "imm32", "kernel32",
                "msvcrt", "ole32", "oleaut32", "setupapi", "shell32", "user32", "version", "winmm"}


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

    def press_until(self, n, name, seen, timeout=30):
        """Presses again until seen() holds: a pad just plugged in reaches the game a moment later."""
        end = time.time() + timeout
        while time.time() < end:
            self.press(n, name)
            got = seen()
            if got:
                return got
        return None

    def close(self):
        self.f.close()


class ZipDllTest(unittest.TestCase):
    def test_the_programs_need_no_dll_beyond_windows_own(self):
        for exe in ("roofrunner.exe", "roofrunner-check.exe"):
            dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(rrwine.WIN_DIR, exe)],
                                  capture_output=True, text=True, check=True).stdout
            dlls = {line.split(":", 1)[1].strip().lower()[:-len(".dll")] for line in dump.splitlines()
                    if "DLL Name:" in line}
            self.assertIn("kernel32", dlls, exe)
            self.assertEqual(dlls - WINDOWS_DLLS, set(), exe)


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
            env = {"RR_PAD_FILE": "Z:" + path.replace("/", "\\")}
            g = rrwine.Game(d, folder, env=env, exe="rr_pad_game.exe").wait_started()
            self.addCleanup(g.kill)
            self.assertFalse([m for m in g.log() if m.startswith(rr.PADS_OFF)], g.log())
            self.assertIsNotNone(g.wait_menu(0, timeout=30), "no title menu")
            pads.send("add")
            self.assertTrue(pads.press_until(0, "start", lambda: g.wait_log("First Level", timeout=0.5)),
                            "%r %s" % (g.log(), g.stderr()[-2000:]))
            pads.send("button 0 right 1")
            self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=120), g.log())
            pads.send("remove 0")  # nothing holds RIGHT now: the runner stops and the level is lost
            self.assertTrue(g.wait_log("Unloaded Game Sprites", timeout=120), g.log())
            self.assertNotIn("Next Level, @Level 2", g.log())
            pads.send("add")
            self.assertIsNotNone(g.wait_screen(rr.is_game_over, timeout=30), "no G A M E  O V E R")
            self.assertTrue(pads.press_until(1, "start", lambda: g.wait_menu(timeout=0.5)),
                            "Start on the game-over screen did not lead to the menu")
            g.close_window()
            self.assertEqual(g.wait_exit(30), 0)


if __name__ == "__main__":
    unittest.main()
