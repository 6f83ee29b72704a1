"""The Windows build's runner follows the tick rate alone under Wine: storm played with RIGHT held, the game's
process stopped again and again (SIGSTOP, 45 ms at a time) so that each pass of its loop catches up several ticks,
is won with its clock cut to the least whole second that the checker's count still beats, as at full rate; the
shipped storm is won under the same stalls."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrwine  # noqa: E402
from rrwine import rr  # noqa: E402
import rr_stall  # noqa: E402  (tests/e2e, on the path through rrwine)


def play(storm_limit, stalled):
    """Storm (with that clock; None for the shipped one) on the Windows build, RIGHT held: (won, the most passes
    the loop can have made in storm, or None when not stalled)."""
    folder = rrwine.windows_folder()
    shutil.rmtree(os.path.join(folder, "Data"))
    rr_stall.make_data(folder, storm_limit)
    with rr.Display() as d:
        g = rrwine.Game(d, folder).wait_started()
        staller = rr_stall.Staller(lambda: rr_stall.descendants(g.proc.pid, "roofrunner.exe"))
        try:
            # The Windows program is the process (under Wine's loader) whose command line names it. Its passes
            # cannot be counted from here: the stalls bound them from above.
            won, passes = rr_stall.play_storm(g, stall=(lambda: staller) if stalled else None,
                                              passes=staller.most_passes if stalled else None)
            g.close_window()
            g.wait_exit(30)
        finally:
            g.kill()
    return won, passes


class SlowMachineTest(unittest.TestCase):
    def test_storm_is_won_at_one_tick_a_pass_and_at_several(self):
        limit, ticks, left = rr_stall.tight_limit(rrwine.LINUX_CHECK)
        self.assertLess(left, 32, "storm at %d s is won with %d ticks left" % (limit, left))
        cases = [  # (what, storm's clock, stalled)
            ("tight clock, one tick a pass", limit, False),
            ("tight clock, several ticks a pass", limit, True),
            ("shipped, several ticks a pass", None, True),
        ]
        for what, storm_limit, stalled in cases:
            with self.subTest(what):
                won, passes = play(storm_limit, stalled)
                slowed = "at least %.2f ticks a pass" % (ticks / max(passes, 1)) if stalled else "not stalled"
                print("Windows storm, %s: %s, %s" % (what, "won" if won else "lost", slowed), flush=True)
                self.assertTrue(won, "storm lost, %s (%d ticks to spare at the tight clock)" % (what, left))
                if stalled:
                    # A lower bound (the passes are counted from the stalls, not in the game), which a quiet
                    # machine keeps near 1.5 where the passes really catch up several ticks: above 1.25, many do.
                    self.assertGreaterEqual(ticks / max(passes, 1), 1.25, "the stalls did not slow the passes")


if __name__ == "__main__":
    unittest.main()
