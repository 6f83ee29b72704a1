"""The runner's speed follows the tick rate alone in the browser too: storm, behind six quick levels in a level link,
played with RIGHT held in Chromium throttled to a sixteenth of its CPU (about 30 frames a second or fewer here;
4x and 6x still reach 60), is won with the time left of a full-speed run; with its clock cut to the least whole
second that the checker's count still beats, it is won throttled too."""
import base64
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrweb  # noqa: E402
from rrweb import rr  # noqa: E402
import rr_stall  # noqa: E402  (tests/e2e, on the path through rrweb)

CHECKER = os.path.join(rrweb.LINUX_BUILD, "tools", "check", "roofrunner-check")
THROTTLE = 16

# From the page's start on: the frames shown (one a pass of the loop), the frame count and the page's clock when
# storm starts and ends, how it ended, and the clock's rows of the last frame shown before its end.
WATCH = """(() => {
    const s = window.rrSlow = {frames: 0, start: null, end: null, last: null, clock: null};
    const shown = Module.onFrame;
    Module.onFrame = function () {
        if (shown) shown();
        s.frames++;
        if (s.start && !s.end) s.last = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 48);
    };
    const log = console.log;
    console.log = function (...a) {
        const text = String(a[0]);
        if (!s.start && /\\]: START$/.test(text)) s.start = {frames: s.frames, t: performance.now()};
        if (s.start && !s.end && /\\]: (WON|Unloaded Game Sprites)$/.test(text)) {
            s.end = {frames: s.frames, t: performance.now(), won: /\\]: WON$/.test(text)};
            const d = s.last.data, rgb = new Uint8Array(640 * 48 * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
                rgb[j] = d[i];
                rgb[j + 1] = d[i + 1];
                rgb[j + 2] = d[i + 2];
            }
            s.clock = btoa(String.fromCharCode.apply(null, rgb));
        }
        return log.apply(console, a);
    };
})()""".replace("START", rr_stall.STORM_START).replace("WON", rr_stall.STORM_WON)


def play(storm_limit, throttle):
    """Storm (with that clock; None for the shipped one) played from a level link with RIGHT held, the CPU
    throttled that many times from the menu on: {won, frames, seconds, clock (the last frame's, in seconds)}."""
    data = rr_stall.make_data(rrweb.scratch("rr-web-slow-"), storm_limit)
    g = rrweb.WebGame(path=rrweb.GAME_PATH + "index.html#" + rr_stall.pack_link(data))
    try:
        g.wait_started()
        g.eval(WATCH)
        if throttle > 1:
            g.call("cdp", method="Emulation.setCPUThrottlingRate", params={"rate": throttle})
        assert g.play(), g.log()[-3:]
        g.key_down("Right")
        try:
            got = rrweb.poll(lambda: g.eval("window.rrSlow.end && window.rrSlow"), 240, step=0.5)
        finally:
            g.key_up("Right")
        assert got is not None, "storm did not end: %r" % g.console_log()[-3:]
    finally:
        g.close()
    clock = rr.read_clock(rr.Shot((640, 48, base64.b64decode(got["clock"]))))
    return {"won": got["end"]["won"], "frames": got["end"]["frames"] - got["start"]["frames"],
            "seconds": (got["end"]["t"] - got["start"]["t"]) / 1000, "clock": clock}


class SlowPageTest(unittest.TestCase):
    def test_storm_throttled_to_30_frames_a_second_ends_as_at_full_speed(self):
        ticks, left = rr_stall.checker_plays(CHECKER, rr_stall.make_data(rrweb.scratch("rr-web-slow-probe-")))[
            rr_stall.STORM]
        limit, tight_ticks, tight_left = rr_stall.tight_limit(CHECKER)
        cases = [  # (what, storm's clock, CPU throttling)
            ("full speed", None, 1),
            ("throttled", None, THROTTLE),
            ("throttled, tight clock", limit, THROTTLE),
        ]
        runs = {}
        for what, storm_limit, throttle in cases:
            r = runs[what] = play(storm_limit, throttle)
            print("storm, %s (clock %s s): %s with %s s on the last frame's clock; %d frames in %.1f s, %.1f frames "
                  "a second, %.2f ticks a frame" % (what, storm_limit or "shipped", "won" if r["won"] else "lost",
                                                     r["clock"], r["frames"], r["seconds"], r["frames"] / r["seconds"],
                                                     ticks / max(r["frames"], 1)), flush=True)
            self.assertTrue(r["won"], "storm lost, %s" % what)
        for what in ("throttled", "throttled, tight clock"):
            # Not a speed test: the throttling must have slowed the page so that most passes catch up more than a
            # tick (16x gives 30 frames a second or fewer here, 10 on a busy machine), or this test shows nothing.
            self.assertGreaterEqual(ticks / max(runs[what]["frames"], 1), 1.5,
                                    "%s: the page was not slowed below 43 frames a second" % what)
        self.assertIsNotNone(runs["full speed"]["clock"], "no clock on storm's last frame")
        # Whole seconds: the last frame comes at most a frame before the end, and the checker's count leaves
        # %d ticks, well inside a second.
        self.assertEqual(runs["throttled"]["clock"], runs["full speed"]["clock"])
        self.assertEqual(runs["full speed"]["clock"], left // 64, "the checker's count: %d ticks left" % left)
        self.assertGreater(tight_left, 0)


if __name__ == "__main__":
    unittest.main()
