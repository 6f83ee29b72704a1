"""The runner's speed follows the tick rate alone: storm played with RIGHT held in the real window, the game
process now and then stalled (SIGSTOP) so that each pass of its loop catches up several ticks, ends as at one tick a
pass. With storm's clock cut to the least whole second that the checker's count still beats, a runner who loses a
few pixels on the way runs out of time; the shipped storm is won under the same stalls."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import rr  # noqa: E402
import rr_stall  # noqa: E402

CHECKER = os.path.join(rr.BUILD_DIR, "tools", "check", "roofrunner-check")
PASS_COUNT = os.path.join(rr.BUILD_DIR, "tests", "e2e", "librr_pass_count.so")


def play(storm_limit, stalled):
    """Storm (with that clock, None for the shipped one) played with RIGHT held: (won, passes of the loop in storm)."""
    work = rr.scratch("rr-slow-")
    rr_stall.make_data(work, storm_limit)
    count_file = os.path.join(work, "passes")
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"LD_PRELOAD": PASS_COUNT, "RR_PASS_COUNT": count_file,
           # The shim goes ahead of the sanitizer's runtime in the sanitizer build.
           "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}

    def passes():
        with open(count_file, "rb") as f:
            return int.from_bytes(f.read(8), sys.byteorder)

    with rr.Display() as d:
        g = rr.start_game(d, work, env=env)
        try:
            staller = rr_stall.Staller(lambda: [g.proc.pid])
            won, n = rr_stall.play_storm(g, stall=(lambda: staller) if stalled else None, passes=passes)
            if stalled:
                # What the Windows test, which cannot count, takes for the passes: the stalls' bound.
                print("the stalls' bound on the passes: %d in all, counted: %d" % (staller.most_passes(), passes()),
                      flush=True)
            g.close_window()
            g.wait_exit()
        finally:
            g.kill()
    return won, n


class SlowMachineTest(unittest.TestCase):
    def test_storm_ends_alike_at_one_tick_a_pass_and_at_several(self):
        self.assertTrue(os.path.exists(PASS_COUNT), PASS_COUNT)
        limit, ticks, left = rr_stall.tight_limit(CHECKER)
        # The fixture must be tight to tell anything: under half a second to spare.
        self.assertLess(left, 32, "storm at %d s is won with %d ticks left" % (limit, left))
        cases = [  # (what, stalled, at least this many ticks a pass)
            ("one tick a pass", False, 0),
            ("several ticks a pass", True, 2.0),
        ]
        for what, stalled, least in cases:
            with self.subTest(what):
                won, passes = play(limit, stalled)
                print("storm, clock %d s, %s: %s, %d passes for %d ticks (%.2f ticks a pass), %d ticks left by the "
                      "checker's count" % (limit, what, "won" if won else "lost", passes, ticks, ticks / max(passes, 1),
                                           left), flush=True)
                self.assertTrue(won, "storm with %d ticks to spare lost, %s" % (left, what))
                self.assertGreaterEqual(ticks / max(passes, 1), least, "the stalls did not slow the passes")

    def test_the_shipped_storm_is_won_at_several_ticks_a_pass(self):
        ticks, left = rr_stall.checker_plays(CHECKER, rr_stall.make_data(rr.scratch("rr-slow-probe-")))[rr_stall.STORM]
        won, passes = play(None, True)
        print("shipped storm, stalled: %s, %.2f ticks a pass; the checker: won in %d ticks, %d left (%.1f s)"
              % ("won" if won else "lost", ticks / max(passes, 1), ticks, left, left / 64), flush=True)
        self.assertTrue(won, "storm lost at several ticks a pass")
        self.assertGreaterEqual(ticks / max(passes, 1), 2.0, "the stalls did not slow the passes")


if __name__ == "__main__":
    unittest.main()
