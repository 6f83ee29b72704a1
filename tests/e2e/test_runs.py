"""Recorded runs: the real game with ROOFRUNNER_RUNS set writes each level's run as real keys play it (RIGHT held
through the first level with a pause under F1, the second left with ESC), the checker replays each file to its
recorded end, and the same file with one input changed is refused, naming the tick it drifts on."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import rr  # noqa: E402

CHECK = os.path.join(rr.BUILD_DIR, "tools", "check", "roofrunner-check")


def check_run(path):
    p = subprocess.run([CHECK, "--run", path, rr.DATA], capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout + p.stderr


def inputs_of(text):
    """The run's input lines as lists of numbers: [count, mask, ...], count 0 for the polls after the last update."""
    lines = text.split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("inputs "))
    rows = []
    for line in lines[start + 1:start + 1 + int(lines[start].split()[1])]:
        words = line.split()
        rows.append([int(w) for w in words[1:]] if words[0] == "t" else [0] + [int(w) for w in words[1:]])
    return rows


def one_input_changed(text):
    """The run with RIGHT let go for one poll: the first update of its longest line of RIGHT held through both polls
    becomes a line of its own. The text, and the update's number in the run (from 1)."""
    lines = text.split("\n")
    start = lines.index(next(line for line in lines if line.startswith("inputs ")))
    count = int(lines[start].split()[1])
    steps, best, best_at = 0, None, 0
    for i in range(start + 1, start + 1 + count):
        words = lines[i].split()
        longer = best is None or int(words[1]) > int(lines[best].split()[1])
        if words[0] == "t" and words[2:] == ["1", "1"] and longer:
            best, best_at = i, steps + 1
        if words[0] == "t":
            steps += int(words[1])
    n = int(lines[best].split()[1])
    assert n >= 2, "no line of RIGHT held for two updates or more"
    lines[best:best + 1] = ["t 1 1 0", "t %d 1 1" % (n - 1)]
    lines[start] = "inputs %d" % (count + 1)
    return "\n".join(lines), best_at


@unittest.skipUnless(os.path.exists(os.path.join(rr.DATA, "levels.txt")), "needs the shipped Data")
class RunsTest(unittest.TestCase):
    def test_runs_written_by_the_game_replay_and_an_edited_one_drifts(self):
        names = rr.level_names()
        runs = rr.scratch("rr-runs-")
        with rr.Display() as d:
            g = rr.start_game(d, rr.make_workdir(), env={"ROOFRUNNER_RUNS": runs})
            try:
                self.assertTrue(g.play(), g.log())
                g.key_down("Right")
                self.assertIsNotNone(g.wait_clock(), "no clock: the level is not being played")
                time.sleep(1.0)
                # Paused under the help page with RIGHT still held: the held key does nothing there.
                g.press("F1")
                self.assertIsNotNone(g.wait_screen(rr.is_help), "F1 did not show the help page")
                time.sleep(0.5)
                g.press("Return")
                self.assertIsNotNone(g.wait_screen(lambda s: not rr.is_help(s)), "ENTER did not resume")
                self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=90), g.log())
                g.key_up("Right")
                time.sleep(0.5)
                g.press("Escape")
                self.assertIsNotNone(g.wait_menu(), "ESC did not leave for the title menu")
                self.assertEqual(g.exit_through_menu(), 0)
            finally:
                g.kill()
            self.assertFalse([line for line in g.log() if line.startswith("Run ")], g.log())

        first = os.path.join(runs, "001-%s.run" % names[0])
        second = os.path.join(runs, "002-%s.run" % names[1])
        self.assertEqual(sorted(os.listdir(runs)), sorted(os.path.basename(p) for p in (first, second)))
        for path, result in ((first, "completed"), (second, "left")):
            with open(path) as f:
                text = f.read()
            self.assertIn("\nresult %s\n" % result, text)
            code, out = check_run(path)
            self.assertEqual(code, 0, out)
            self.assertIn("passes: %s at tick" % result, out)
        with open(first) as f:
            text = f.read()
        # The pause is in the run and costs no tick: F1 held, then ENTER taken from the key buffer (the mask's 128),
        # and more updates than the ticks the level played.
        rows = inputs_of(text)
        self.assertTrue(any(m & 32 for r in rows for m in r[1:]), "no F1 in the run")
        self.assertTrue(any(m & 128 for r in rows for m in r[1:]), "no ENTER in the run")
        end = int(re.search(r"\nfinal (\d+) ", text).group(1))
        paused = sum(r[0] for r in rows) - end
        self.assertGreater(paused, 0, "the pause took ticks")

        edited, step = one_input_changed(text)
        path = os.path.join(runs, "edited.run")
        with open(path, "w") as f:
            f.write(edited)
        code, out = check_run(path)
        self.assertEqual(code, 1, out)
        m = re.search(r"refused: drifts at tick (\d+)", out)
        self.assertIsNotNone(m, out)
        tick = int(m.group(1))
        # The first hash after the change names it, or the end when none comes first; never a tick before the
        # change, which came after update `step - 1`, of which at most `paused` were not ticks.
        self.assertTrue(tick % 64 == 0 or tick == end, out)
        self.assertLessEqual(tick, end, out)
        self.assertGreaterEqual(tick, step - 1 - paused, out)


if __name__ == "__main__":
    unittest.main()
