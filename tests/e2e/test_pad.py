"""Gamepads in the real game: standard pads made with SDL's virtual joysticks (the preloaded pad driver, no device
needed) play the menus and a level as the keys do; pads plugged in and pulled out mid-run; the left stick's dead
zone; and a game whose SDL cannot start its game controllers plays by keys and says why in its log."""
import os
import random
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import rr  # noqa: E402

PAD_DRIVER = os.path.join(rr.BUILD_DIR, "tests", "e2e", "librr_pad_driver.so")
PRESS = 32767 * 50 // 100    # PAD_STICK_PRESS and PAD_STICK_RELEASE of src/app/controls.h, as axis values
RELEASE = 32767 * 30 // 100


class Pads:
    """The pad driver's file: each line appended plugs a pad in, pulls one out, holds a button or leans a stick."""

    def __init__(self, path):
        self.f = open(path, "a")
        self.count = 0

    def send(self, line):
        self.f.write(line + "\n")
        self.f.flush()

    def add(self):
        self.send("add")
        self.count += 1
        return self.count - 1

    def remove(self, n):
        self.send("remove %d" % n)

    def button(self, n, name, down):
        self.send("button %d %s %d" % (n, name, 1 if down else 0))

    def press(self, n, name, hold=rr.HOLD, after=0.1):
        """A press held for several ticks, as a player's."""
        self.button(n, name, True)
        time.sleep(hold)
        self.button(n, name, False)
        time.sleep(after)

    def press_until(self, n, name, seen, timeout=20):
        """Presses again until seen() holds: a pad just plugged in reaches the game a moment later, and a press
        made before the game has opened it is not its to see. What seen() gave, or None."""
        end = time.time() + timeout
        while time.time() < end:
            self.press(n, name)
            got = seen()
            if got:
                return got
        return None

    def axis(self, n, name, value):
        self.send("axis %d %s %d" % (n, name, value))

    def close(self):
        self.f.close()


def preloaded(lib, **env):
    """The environment that preloads lib into the game: ahead of the sanitizer's runtime in the sanitizer build."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(env, LD_PRELOAD=lib, ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")


def start_with_pads(test, d):
    """The real game with the pad driver preloaded: the game and the file that plays its pads."""
    assert os.path.exists(PAD_DRIVER), PAD_DRIVER
    work = rr.make_workdir()
    path = os.path.join(tempfile.mkdtemp(dir=work), "pads.txt")
    pads = Pads(path)
    test.addCleanup(pads.close)
    g = rr.start_game(d, work, env=preloaded(PAD_DRIVER, RR_PAD_FILE=path))
    test.addCleanup(g.kill)
    return g, pads


def player_in(box):
    colour = rr.sprite_colour("Player/player.txt")
    return lambda s: rr.read_clock(s) is not None and s.count(colour, box) > 10


RUNNING = (318, 417 - 32, 346, 417 + 32)   # the runner's feet on the roof (as the play tests find him)
JUMPING = (318, 417 - 80, 346, 417 - 40)   # well above it, where only a jump takes him


@unittest.skipUnless(os.path.exists(os.path.join(rr.DATA, "levels.txt")), "needs the shipped Data")
class PadTest(unittest.TestCase):
    def test_a_pad_plays_the_menu_and_the_first_level(self):
        with rr.Display() as d:
            g, pads = start_with_pads(self, d)
            self.assertIsNotNone(g.wait_menu(0), "no title menu")
            p = pads.add()
            self.assertTrue(pads.press_until(p, "start", lambda: g.wait_log("First Level", timeout=0.5)), g.log())
            self.assertIsNotNone(g.wait_screen(player_in(RUNNING)), "no runner on the roof")
            # Held until a frame shows him in the air: a held A jumps again on each landing, about once a second, and
            # a busy machine may take a shot about as often: the shots are spaced at random, so that they cannot
            # keep meeting the same low part of every jump. The d-pad holds RIGHT meanwhile, which keeps him where
            # the boxes look (running holds him 320 pixels right of the camera); standing, the camera leaves him
            # behind half a pixel a tick, out of the boxes within a second, before a slow machine's next shot.
            pads.button(p, "right", True)
            pads.button(p, "a", True)
            jumped = None
            end = time.time() + 15
            while jumped is None and time.time() < end and g.proc.poll() is None:
                s = g.shot()
                jumped = s if player_in(JUMPING)(s) else None
                time.sleep(random.uniform(0.0, 0.35))
            pads.button(p, "a", False)
            pads.button(p, "right", False)
            self.assertIsNotNone(jumped, "A did not jump")
            pads.press(p, "y")
            self.assertIsNotNone(g.wait_screen(rr.is_help), "Y did not pause under the help page")
            pads.press(p, "start")
            self.assertIsNotNone(g.wait_screen(lambda s: not rr.is_help(s) and rr.read_clock(s) is not None),
                                 "Start did not resume")
            pads.button(p, "right", True)
            self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=90), g.log())
            pads.button(p, "right", False)
            pads.press(p, "back")
            self.assertIsNotNone(g.wait_menu(), "Back did not leave for the menu")
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)

    def test_a_pad_pulled_out_lets_go_and_a_second_pad_holds_its_own(self):
        with rr.Display() as d:
            g, pads = start_with_pads(self, d)
            first = pads.add()
            self.assertTrue(g.play(), g.log())
            pads.button(first, "right", True)
            second = pads.add()  # plugged in mid-run, beside the first
            pads.button(second, "right", True)
            time.sleep(0.5)
            pads.remove(first)  # the second still holds RIGHT: the level is won
            self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=90), g.log())
            pads.remove(second)  # nothing holds RIGHT now: the runner stops and the level is lost
            self.assertTrue(g.wait_log("Unloaded Game Sprites", timeout=90), g.log())
            self.assertIsNotNone(g.wait_screen(rr.is_game_over), "no G A M E  O V E R")
            self.assertNotIn("Next Level, @Level 2", g.log())
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)

    def test_the_stick_steps_the_menu_once_and_the_triggers_press_nothing(self):
        with rr.Display() as d:
            g, pads = start_with_pads(self, d)
            p = pads.add()
            self.assertIsNotNone(g.wait_menu(0), "no title menu")
            for trigger in ("lt", "rt"):  # half and all the way pressed: no key
                for value in (0, 32767, -32768):
                    pads.axis(p, trigger, value)
                    time.sleep(0.15)
            pads.axis(p, "lefty", PRESS + 200)
            self.assertIsNotNone(g.wait_menu(1), "the stick past its press point did not step the menu")
            for _ in range(4):  # a stick resting near the press point, wavering: no second step
                pads.axis(p, "lefty", PRESS - 200)
                time.sleep(0.15)
                pads.axis(p, "lefty", PRESS + 200)
                time.sleep(0.15)
            pads.axis(p, "lefty", RELEASE + 200)
            time.sleep(0.3)
            self.assertIsNotNone(g.wait_menu(1), "the menu moved on")
            pads.axis(p, "lefty", 0)
            time.sleep(0.3)
            pads.axis(p, "lefty", PRESS + 200)  # back from rest: a step again
            self.assertIsNotNone(g.wait_menu(2), "the stick leaned again did not step the menu")
            self.assertNotIn("First Level", g.log())
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)

    def test_without_game_controllers_the_keys_play_and_the_log_says_why(self):
        self.assertTrue(os.path.exists(rr.FAIL_SHIM), rr.FAIL_SHIM)
        with rr.Display() as d:
            env = preloaded(rr.FAIL_SHIM, RR_FAIL="SDL_Init", RR_FAIL_REASON="no game controllers here")
            g = rr.start_game(d, rr.make_workdir(), env=env)
            self.addCleanup(g.kill)
            self.assertTrue(g.wait_log(rr.PADS_OFF + "no game controllers here"), g.log())
            self.assertTrue(g.play(), g.log())
            self.assertTrue(g.hold_until("Right", lambda: "Next Level, @Level 1" in g.log(), timeout=90), g.log())
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)
            run = rr.runs(g.log())[-1]
            rr.check_start(run)
            self.assertEqual(run.count(rr.PADS_OFF + "no game controllers here"), 1, run)


if __name__ == "__main__":
    unittest.main()
