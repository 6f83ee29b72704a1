"""A slow machine for the end-to-end tests of every platform: storm, the shipped last level, played as the game's
seventh level behind six quick ones, and a game process stalled again and again (SIGSTOP, a pause, SIGCONT), so that
each pass of its loop catches up several ticks.

The game's logic runs at the tick rate alone: a level played with RIGHT held takes the same number of ticks however
many ticks each pass catches up. The checker plays each level with two polls a tick, as the loop does, and gives
that number; the tight fixture cuts storm's clock to the least whole second that still wins, so that a runner who
loses even a few pixels on the way runs out of time."""
import base64
import contextlib
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import zlib

import rr

STORM = "storm"
QUICK = 6  # quick levels in front of storm, so that it is played as the seventh, as it is shipped
# The stalls: the process stopped this long, then let run this long, again and again. A tick is 15.6 ms, so every
# stall leaves three ticks pending, and the short run between two stalls has time for about one pass.
STALL_S = 0.045
RUN_S = 0.004


def quick_name(i):
    return "quick%d" % i


def make_data(root, storm_limit=None):
    """A Data folder under root: six quick levels (an engine alone, its goal a few steps from the start), storm as
    it is shipped or with its clock at storm_limit seconds, and one more quick level, which the game starts only
    when storm is won (the log says nothing else of how a level ended). The path of the folder."""
    data = os.path.join(root, "Data")
    os.makedirs(os.path.join(data, "Levels"))
    for sub in ("Sprites", "Music"):
        os.symlink(os.path.join(rr.DATA, sub), os.path.join(data, sub))
    storm_dir = os.path.join(data, "Levels", STORM)
    shutil.copytree(os.path.join(rr.DATA, "Levels", STORM), storm_dir)
    rel = rr.level_attr_path(STORM, data)
    words = rr.data_words(rel, data)
    if storm_limit is not None:
        words[-1] = str(storm_limit)
        with open(os.path.join(data, rel), "w") as f:
            f.write(" ".join(words) + "\n")
    for i in range(QUICK + 1):
        folder = os.path.join(data, "Levels", quick_name(i))
        os.mkdir(folder)
        with open(os.path.join(folder, "level.txt"), "w") as f:
            f.write("1\nattr quick.txt\n")
        with open(os.path.join(folder, "quick.txt"), "w") as f:
            # The shipped storm's world and colours, one car (the engine) and ten seconds.
            f.write(" ".join(words[:4] + ["1", "3"] + words[-5:-1] + ["10"]) + "\n")
    names = [quick_name(i) for i in range(QUICK)] + [STORM, quick_name(QUICK)]
    with open(os.path.join(data, "levels.txt"), "w") as f:
        f.write("%d\n%s\n" % (len(names), "\n".join(names)))
    return data


def checker_plays(checker, data):
    """What the checker (the game's own update, two polls a tick) finds for each level held RIGHT:
    {name: (ticks to win, ticks left on the clock)}."""
    out = subprocess.run([checker, "--no-portability", data], capture_output=True, text=True, timeout=120).stdout
    plays = {}
    for m in re.finditer(r"Levels/(\w+)/level\.txt: won by holding RIGHT in (\d+) ticks with \d+ of (\d+) seconds",
                         out):
        ticks, limit = int(m.group(2)), int(m.group(3))
        plays[m.group(1)] = (ticks, limit * 64 - ticks)
    assert STORM in plays, out
    return plays


def tight_limit(checker):
    """The least whole number of seconds on storm's clock that RIGHT held still beats (the checker's count), and
    the ticks then left: (limit, ticks to win, ticks left)."""
    probe = make_data(rr.scratch("rr-stall-probe-"))
    ticks, _ = checker_plays(checker, probe)[STORM]
    limit = ticks // 64 + 1
    return limit, ticks, limit * 64 - ticks


class Staller:
    """Stops and continues processes again and again, from a thread of its own, until stopped; counts the stalls.
    pids() is asked before each stall (a process may change its pid once, as Wine's loader does)."""

    def __init__(self, pids, stall=STALL_S, run=RUN_S):
        self.pids = pids
        self.stall = stall
        self.run = run
        self.stalls = 0
        self.ran_for = 0.0  # seconds let run between stalls
        self.quit = threading.Event()
        self.thread = threading.Thread(target=self._loop, daemon=True)

    def _signal(self, pids, sig):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass

    def _loop(self):
        while not self.quit.is_set():
            pids = self.pids()
            self._signal(pids, signal.SIGSTOP)
            try:
                time.sleep(self.stall)
            finally:
                self._signal(pids, signal.SIGCONT)
            t = time.time()
            time.sleep(self.run)
            self.stalls += 1
            self.ran_for += time.time() - t

    def most_passes(self):
        """The most passes the loop can have made so far: a pass needs a pending tick, the first pass after a stall
        catches up all that came due meanwhile, and while the game runs between stalls ticks come due 64 a second
        (and one more pass may finish a catch-up cut short by the next stall)."""
        return 2 * self.stalls + int(64 * self.ran_for)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.quit.set()
        self.thread.join(10)


def descendants(pid, name=None):
    """pid and the processes under it whose command line holds name (all of them without one)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open("/proc/%d/cmdline" % p, "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode("latin-1")
        except OSError:
            continue
        if name is None or name in cmd:
            out.append(p)
    return out


def pack_link(data):
    """The text after '#' of a link to the pack of every level of the Data folder, as the browser's page reads it:
    "rr1." and base64url of the packed length, its CRC-32 and the pack deflated."""
    names = rr.level_names(data)
    chunks = [b"0\n%d\n" % len(names)]
    for name in names:
        folder = os.path.join(data, "Levels", name)
        files = sorted(os.listdir(folder))
        chunks.append(b"%s\n%d\n" % (name.encode(), len(files)))
        for file in files:
            with open(os.path.join(folder, file), "rb") as f:
                content = f.read()
            chunks.append(b"%s\n%d\n" % (file.encode(), len(content)) + content)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(b"".join(chunks)) + packer.flush()
    head = len(packed).to_bytes(4, "big") + zlib.crc32(packed).to_bytes(4, "big")
    return "rr1." + base64.urlsafe_b64encode(head + packed).decode().rstrip("=")


STORM_START = "Next Level, @Level %d" % QUICK
STORM_WON = "Next Level, @Level %d" % (QUICK + 1)


def play_storm(game, stall=None, passes=None, timeout=150):
    """ENTER on "Game", then RIGHT held through the quick levels and storm, with stall() (a Staller, or None) at
    work from the first level on: (storm won, passes of the loop while storm was played, or None without passes()).
    Storm won starts the quick level after it; storm lost leaves the game screen without it."""
    assert game.play(), game.log()
    game.key_down("Right")
    try:
        with stall() if stall else contextlib.nullcontext():
            assert game.wait_log(STORM_START, timeout=60), game.log()[-4:]
            first = passes() if passes else None
            end = time.time() + timeout
            while True:
                log = game.log()
                if STORM_WON in log or "Unloaded Game Sprites" in log or time.time() > end:
                    break
                time.sleep(0.05)
            last = passes() if passes else None
    finally:
        game.key_up("Right")
    assert STORM_WON in log or "Unloaded Game Sprites" in log, "storm still playing after %d s" % timeout
    return STORM_WON in log, (last - first if passes else None)
