"""The player's controls in the browser: the Controls panel and the touch buttons made from the game's one table of
controls (src/app/controls.h), keys the player gives the actions there (kept, reset, never a lock-out), the page's
second keys for laptops without PGUP and PGDN, and a gamepad of the standard layout, every button and the left
stick."""
import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rrweb  # noqa: E402
from rrweb import rr  # noqa: E402
from test_devices import level_lines, player_top  # noqa: E402

# The table's rows as the source writes them: CONTROL(action, KEY_, key, touch, pad inputs, pad name, what it does).
ROW = re.compile(r'CONTROL\("([^"]*)", (KEY_\w+), "([^"]*)", "([^"]*)", ([\w| ]+), "([^"]*)", "([^"]*)"\)')


def table():
    with open(os.path.join(rr.SOURCE_DIR, "src", "app", "controls.h")) as f:
        rows = [m.groups() for m in ROW.finditer(f.read())]
    assert len(rows) >= 10, rows
    return [dict(action=r[0], key_const=r[1], key=r[2], touch=r[3], pads=[p.strip() for p in r[4].split("|")],
                 pad=r[5], does=r[6]) for r in rows]


def key_codes():
    """{KEY_ name: KeyboardEvent.code} as the browser's keyboard driver pairs them."""
    with open(os.path.join(rr.SOURCE_DIR, "platforms", "web", "platform", "web_keyboard.c")) as f:
        return {key: code for code, key in reversed(re.findall(r'\{"(\w+)", (KEY_\w+)\}', f.read()))}


CODES = key_codes()
# A gamepad of the standard layout numbers its buttons so.
STANDARD = {"PAD_A": 0, "PAD_B": 1, "PAD_X": 2, "PAD_Y": 3, "PAD_LB": 4, "PAD_RB": 5, "PAD_BACK": 8, "PAD_START": 9,
            "PAD_UP": 12, "PAD_DOWN": 13, "PAD_LEFT": 14, "PAD_RIGHT": 15}
TRIGGERS = (6, 7)
# The page's own second keys, beside the game's.
SECOND = {"Look up": "W", "Look down": "S"}

# The keys the game gets, as the page hands them over ([code, pressed] in window.rrSeen), and the panel's table.
SEEN = "(() => { window.rrSeen = []; Module.rrKeySeen = (code, down) => rrSeen.push([code, down]); return 0; })()"
PANEL = """(() => Array.from(document.querySelectorAll('#controls-list tr'), tr =>
    Array.from(tr.cells, c => c.textContent)))()"""

# A gamepad of the standard mapping that the test presses (window.rrPad), in place of the browser's own list.
PAD = """(() => {
    const pad = {index: 0, id: 'Test pad (standard)', connected: true, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: []};
    for (let i = 0; i < 17; i++) pad.buttons.push({pressed: false, touched: false, value: 0});
    let pads = [];
    navigator.getGamepads = () => pads.slice();
    window.rrPad = {
        connect() {
            pads = [pad];
            window.dispatchEvent(Object.assign(new Event('gamepadconnected'), {gamepad: pad}));
        },
        button(i, down) {
            pad.buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0};
            pad.timestamp++;
        },
        axis(i, value) {
            pad.axes[i] = value;
            pad.timestamp++;
        },
        disconnect() {
            pad.connected = false;
            pads = [];
            window.dispatchEvent(Object.assign(new Event('gamepaddisconnected'), {gamepad: pad}));
        },
    };
})();"""

# A browser that keeps no data for the page (a sandboxed frame): its storage throws.
NO_STORAGE = """Object.defineProperty(window, 'localStorage', {configurable: true, get() {
    throw new DOMException('The document is sandboxed', 'SecurityError');
}});"""


def seen(g):
    return [tuple(x) for x in g.eval("window.rrSeen")]


def wait_seen(g, event, timeout=5):
    """True once the game has got event (code, pressed) since the last clear."""
    return rrweb.poll(lambda: event in seen(g) or None, timeout) is not None


def clear_seen(g):
    g.eval("rrSeen.length = 0")


def reload(g):
    """The page loaded again, its game started anew (the kept log has the earlier start too)."""
    starts = g.log().count("Initialized Game")
    g.eval("setTimeout(() => location.reload(), 0)")
    if not g.wait_log("Initialized Game", timeout=30, count=starts + 1):
        raise AssertionError("the game did not start again: %r" % g.log()[-5:])


class ControlsPage:
    """The page's Controls panel, as a player works it."""

    def open_panel(self, g):
        if g.eval("document.getElementById('controls-list').hidden"):
            g.eval("document.getElementById('controls').click()")

    def close_panel(self, g):
        g.eval("document.getElementById('controls-close').click()")

    def rows(self, g):
        return {r[0]: r for r in g.eval(PANEL)[1:]}

    def change(self, g, action, code):
        """Change clicked on the action's row, then the key pressed; what the panel said."""
        self.open_panel(g)
        g.eval("""document.querySelector('#controls-list tr[data-action="%s"] button').click()""" % action)
        self.assertEqual(self.rows(g)[action][1], "Press a key…")
        self.key(g, code)
        return g.eval("document.getElementById('keys-said').textContent")

    def reset(self, g):
        self.open_panel(g)
        g.eval("document.getElementById('keys-reset').click()")

    def key(self, g, code, hold=rr.HOLD):
        # Firefox's WebDriver names the space bar by its character.
        if g.browser == "firefox" and code == "Space":
            code = " "
        g.call("key", key=code, down=True)
        time.sleep(hold)
        g.call("key", key=code, down=False)
        time.sleep(0.1)

    def rises(self, g, code, ground):
        """Whether the runner rises off the roof within a second of a press of the key."""
        self.key(g, code)
        highest = ground
        end = time.time() + 1.0
        while time.time() < end:
            highest = min(highest, player_top(g.shot()) or ground)
        time.sleep(1.0)  # back on the roof
        return highest < ground - 16


class TableTest(unittest.TestCase):
    def test_the_controls_panel_and_the_touch_buttons_say_what_the_table_says(self):
        rows = table()
        g = rrweb.WebGame().wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            g.eval("document.getElementById('controls').click()")
            shown = g.eval(PANEL)
            self.assertEqual(shown[0][:5], ["Action", "Key", "Touch", "Gamepad", "What it does"])
            want = [[r["action"], r["key"] + (" or " + SECOND[r["action"]] if r["action"] in SECOND else ""),
                     r["touch"], r["pad"], r["does"]] for r in rows]
            self.assertEqual([row[:5] for row in shown[1:]], want)
            buttons = g.eval("Array.from(document.querySelectorAll('#touch button'), b => [b.textContent, "
                             "b.dataset.code])")
            self.assertEqual(sorted(map(tuple, buttons)),
                             sorted((r["touch"], CODES[r["key_const"]]) for r in rows if r["touch"]))
        finally:
            g.kill()


class RemapTest(ControlsPage, unittest.TestCase):
    def test_a_remapped_jump_key_jumps_the_old_one_does_not_and_reset_restores_it(self):
        for browser in ("chromium", "firefox"):
            with self.subTest(browser):
                self.remapped_jump(browser)

    def remapped_jump(self, browser):
        g = rrweb.WebGame(browser=browser).wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            g.eval(SEEN)
            self.assertEqual(self.change(g, "Jump", "KeyJ"), "Jump is now J.")
            self.assertEqual(self.rows(g)["Jump"][1], "J")
            self.assertEqual(seen(g), [], "the key pressed for the panel reached the game")
            self.close_panel(g)
            self.assertTrue(g.play(), g.log()[-5:])
            self.assertIsNotNone(g.wait_clock(timeout=10), "no clock in play")
            # On the first coach's roof, RIGHT held all along.
            g.key_down("Right")
            time.sleep(0.5)
            ground = player_top(g.shot())
            self.assertIsNotNone(ground)
            clear_seen(g)
            self.assertTrue(self.rises(g, "KeyJ", ground), "J did not jump")
            self.assertIn(("Space", True), seen(g))
            clear_seen(g)
            self.assertFalse(self.rises(g, "Space", ground), "SPACE still jumps")
            self.assertEqual(seen(g), [])

            self.reset(g)
            self.assertEqual(self.rows(g)["Jump"][1], "SPACE")
            self.close_panel(g)
            self.assertTrue(self.rises(g, "Space", ground), "SPACE did not jump after Reset")
            clear_seen(g)
            self.assertFalse(self.rises(g, "KeyJ", ground), "J still jumps after Reset")
            self.assertNotIn(("Space", True), seen(g))
            g.key_up("Right")
            self.assertEqual(g.events("pageerror"), [])
        finally:
            g.kill()

    def test_no_key_can_lock_the_player_out(self):
        g = rrweb.WebGame().wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            before = self.rows(g)
            # ESC cannot be taken from Back, nor given to another action; a key serves one action alone.
            for action, code, said in (("Jump", "Escape", "No change: Jump keeps its keys."),
                                       ("Back", "Escape", "No change: Back keeps its keys."),
                                       ("Run", "Space", "SPACE is Jump's key: give Jump another key first. Run "
                                                        "keeps its keys."),
                                       ("Crouch", "KeyW", "W is Look up's key: give Look up another key first. "
                                                          "Crouch keeps its keys.")):
                with self.subTest(action=action, key=code):
                    self.assertEqual(self.change(g, action, code), said)
                    self.assertEqual(self.rows(g), before)
            # Back given another key keeps ESC beside it.
            self.assertEqual(self.change(g, "Back", "KeyQ"), "Back is now Q.")
            self.assertEqual(self.rows(g)["Back"][1], "ESC or Q")
            self.close_panel(g)
            for code in ("Escape", "KeyQ"):
                with self.subTest(leaves_with=code):
                    self.assertTrue(g.play(), g.log()[-5:])
                    self.assertIsNotNone(g.wait_clock(timeout=10))
                    self.key(g, code)
                    self.assertIsNotNone(g.wait_menu(timeout=10), "%s did not leave for the menu" % code)

            # Kept keys that would lock the player out (Back without ESC, a key twice) are not taken.
            for name, kept in (("Back without ESC", {"Back": ["KeyQ"]}), ("a key twice", {"Jump": ["KeyC"]})):
                with self.subTest(kept=name):
                    keys = {r["action"]: [CODES[r["key_const"]]] for r in table()}
                    keys.update(kept)
                    g.eval("localStorage.setItem(%s, %s)" % (json.dumps(self.store(g)), json.dumps(json.dumps(keys))))
                    reload(g)
                    self.assertTrue(g.wait_menu(timeout=20))
                    self.assertEqual(self.rows(g), before)
            self.assertEqual(g.events("pageerror"), [])
        finally:
            g.kill()

    def store(self, g):
        keys = g.eval("Object.keys(localStorage).filter(k => k.startsWith('roofrunner-keys'))")
        self.assertEqual(len(keys), 1, keys)
        return keys[0]

    def test_the_keys_survive_a_reload_and_hold_for_the_visit_where_nothing_is_kept(self):
        g = rrweb.WebGame().wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            self.assertEqual(self.change(g, "Down", "KeyK"), "Down is now K.")
            reload(g)
            self.assertTrue(g.wait_menu(0, timeout=20))
            self.assertEqual(self.rows(g)["Down"][1], "K")
            self.key(g, "KeyK")
            self.assertIsNotNone(g.wait_menu(1), "the kept K did not move down the menu")
            self.key(g, "ArrowDown")
            self.assertIsNone(g.wait_menu(2, timeout=1.5), "DOWN still moves the menu")
            self.reset(g)
            reload(g)
            self.assertTrue(g.wait_menu(0, timeout=20))
            self.assertEqual(self.rows(g)["Down"][1], "DOWN")
        finally:
            g.kill()
        g = rrweb.WebGame(before=[NO_STORAGE]).wait_started()
        try:
            self.assertTrue(g.wait_menu(0, timeout=20))
            said = self.change(g, "Down", "KeyK")
            self.assertTrue(said.startswith("Down is now K. "), said)
            self.assertIn("your keys hold until you leave it", said)
            self.close_panel(g)
            self.key(g, "KeyK")
            self.assertIsNotNone(g.wait_menu(1), "K did not move down the menu")
            self.assertEqual(g.events("pageerror"), [])
        finally:
            g.kill()

    def test_w_and_s_look_up_and_down_beside_pgup_and_pgdn(self):
        g = rrweb.WebGame().wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            self.assertTrue(g.play(), g.log()[-5:])
            self.assertIsNotNone(g.wait_clock(timeout=10))
            g.eval(SEEN)
            g.key_down("Right")
            for code, key in (("KeyW", "PageUp"), ("KeyS", "PageDown"), ("PageUp", "PageUp"),
                              ("PageDown", "PageDown")):
                with self.subTest(code):
                    clear_seen(g)
                    g.call("key", key=code, down=True)
                    self.assertTrue(wait_seen(g, (key, True)), seen(g))
                    time.sleep(rr.HOLD)
                    g.call("key", key=code, down=False)
                    self.assertTrue(wait_seen(g, (key, False)), seen(g))
                    self.assertEqual(seen(g), [(key, True), (key, False)])
            g.key_up("Right")
        finally:
            g.kill()


class PadTest(ControlsPage, unittest.TestCase):
    def pad(self, g, button, hold=rr.HOLD):
        g.eval("rrPad.button(%d, true)" % button)
        time.sleep(hold)
        g.eval("rrPad.button(%d, false)" % button)
        time.sleep(0.1)

    def stick(self, g, axis, *leans):
        """The left stick leant through each of leans, held for several polls each."""
        for lean in leans:
            g.eval("rrPad.axis(%d, %s)" % (axis, lean))
            time.sleep(rr.HOLD)

    def test_every_button_of_the_table_presses_its_key_and_the_left_stick_steps_the_menu_once(self):
        rows = table()
        g = rrweb.WebGame(before=[PAD]).wait_started()
        try:
            self.assertTrue(g.wait_menu(0, timeout=20))
            g.eval("rrPad.connect()")
            said = "(() => { const p = document.getElementById('pad'); return p.hidden ? null : p.textContent; })()"
            self.assertEqual(g.eval(said), "Gamepad connected")
            g.eval(SEEN)
            # Each button of each row: the game gets that row's key, and lets go of it. The buttons whose keys
            # move the menu or change the screen are pressed where they do that, below.
            later = {}
            for r in rows:
                for flag in r["pads"]:
                    code = CODES[r["key_const"]]
                    if r["key_const"] in ("KEY_UP", "KEY_DOWN", "KEY_ENTER", "KEY_ESC", "KEY_F1"):
                        later[flag] = code
                        continue
                    with self.subTest(button=flag, key=r["key_const"]):
                        clear_seen(g)
                        self.pad(g, STANDARD[flag])
                        self.assertTrue(wait_seen(g, (code, False)), seen(g))
                        self.assertEqual(seen(g), [(code, True), (code, False)])
            mapped = {STANDARD[flag] for r in rows for flag in r["pads"]}
            self.assertEqual(sorted(later), ["PAD_BACK", "PAD_DOWN", "PAD_START", "PAD_UP", "PAD_Y"])
            # Buttons of no row, the triggers among them, press nothing.
            clear_seen(g)
            for button in [b for b in range(17) if b not in mapped]:
                self.pad(g, button, hold=0.12)
            self.assertEqual(seen(g), [])
            self.assertTrue(g.wait_menu(0, timeout=10))

            # The d-pad's Down and Up move the menu; so does the left stick, once a lean.
            for flag, item in (("PAD_DOWN", 1), ("PAD_UP", 0)):
                clear_seen(g)
                self.pad(g, STANDARD[flag])
                self.assertIsNotNone(g.wait_menu(item), "%s did not move the menu" % flag)
                self.assertEqual(seen(g), [(later[flag], True), (later[flag], False)])
            cases = [
                # (what the stick does, its leans on the axis down, the presses of DOWN it makes, held at the end)
                ("resting inside the dead zone", [0.1, 0.25, -0.25, 0.2, 0], 0, False),
                ("leant past the press point", [0.7], 1, True),
                ("coming back between release and press", [0.7, 0.4], 1, True),
                ("jittering around the press point", [0.55, 0.45, 0.55, 0.45, 0.52, 0.48, 0.55], 1, True),
                ("let go under the release point", [0.7, 0.4, 0.2], 1, False),
            ]
            for name, leans, presses, held in cases:
                with self.subTest(stick=name):
                    self.assertIsNotNone(g.wait_menu(0))
                    clear_seen(g)
                    self.stick(g, 1, *leans)
                    self.assertEqual(seen(g).count(("ArrowDown", True)), presses, seen(g))
                    self.assertEqual(g.eval("rrSeen.filter(e => e[0] === 'ArrowDown').pop() || [null, false]")[1],
                                     held, seen(g))
                    self.assertIsNotNone(g.wait_menu(presses), "the menu moved %r" % seen(g))
                    self.stick(g, 1, 0)
                    if presses:
                        self.stick(g, 1, -0.7, 0)  # back to the top with the stick's up
                        self.assertIsNotNone(g.wait_menu(0), "the stick's up did not move the menu")

            # Start starts; in play A jumps, Y pauses under the help page, Start resumes, the d-pad runs and the
            # stick's right runs, Back leaves for the menu.
            clear_seen(g)
            self.pad(g, STANDARD["PAD_START"])
            self.assertTrue(g.wait_log("First Level", timeout=20), "Start did not start the game")
            self.assertEqual(seen(g), [(later["PAD_START"], True), (later["PAD_START"], False)])
            self.assertIsNotNone(g.wait_clock(timeout=10))
            g.eval("rrPad.button(15, true)")
            time.sleep(0.5)
            ground = player_top(g.shot())
            self.assertIsNotNone(ground)
            g.eval("rrPad.button(0, true)")
            highest = ground
            end = time.time() + 1.0
            while time.time() < end:
                highest = min(highest, player_top(g.shot()) or ground)
            g.eval("rrPad.button(0, false)")
            self.assertLess(highest, ground - 16, "A did not jump")
            self.assertTrue(wait_seen(g, ("Space", False)), seen(g))
            clear_seen(g)
            self.pad(g, STANDARD["PAD_Y"])
            self.assertIsNotNone(g.wait_screen(rr.is_help, timeout=10), "Y did not pause")
            self.assertEqual(seen(g), [(later["PAD_Y"], True), (later["PAD_Y"], False)])
            self.pad(g, STANDARD["PAD_START"])
            self.assertIsNotNone(g.wait_clock(timeout=10), "Start did not resume")
            g.eval("rrPad.button(15, false)")
            self.stick(g, 0, 0.8)
            self.assertTrue(g.wait_log("Next Level, @Level 1", timeout=180), g.log()[-5:])
            clear_seen(g)
            self.pad(g, STANDARD["PAD_BACK"])
            self.assertIsNotNone(g.wait_menu(timeout=10), "Back did not leave for the menu")
            self.assertIn((later["PAD_BACK"], True), seen(g))
            self.assertEqual(level_lines(g), ["First Level", "Next Level, @Level 1"])
            g.eval("rrPad.disconnect()")
            self.assertIsNone(g.eval(said))
            self.assertEqual(g.events("pageerror"), [])
        finally:
            g.kill()

    def test_a_pad_pulled_out_lets_go_of_what_it_held(self):
        g = rrweb.WebGame(before=[PAD]).wait_started()
        try:
            self.assertTrue(g.wait_menu(timeout=20))
            g.eval("rrPad.connect()")
            self.pad(g, STANDARD["PAD_START"])
            self.assertTrue(g.wait_log("First Level", timeout=20), "Start did not start the game")
            self.assertIsNotNone(g.wait_clock(timeout=10))
            g.eval(SEEN)
            self.stick(g, 0, 0.9)
            self.assertTrue(wait_seen(g, ("ArrowRight", True)), seen(g))
            g.eval("rrPad.disconnect()")
            self.assertTrue(wait_seen(g, ("ArrowRight", False)), "RIGHT still held after the unplug")
            self.assertIsNotNone(g.wait_screen(rr.is_game_over, timeout=60), "RIGHT still held after the unplug")
        finally:
            g.kill()


if __name__ == "__main__":
    unittest.main()
