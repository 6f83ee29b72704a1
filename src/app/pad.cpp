// src/app/pad.cpp — the pads' keys: each pad holds its own, a key is down while any pad or the keyboard holds it.
#include "app/pad.h"

#include <atomic>
#include <cstring>

#include "app/config.h"
#include "app/controls.h"
#include "app/gamepad.h"
#include "app/log.h"
#include "app/window.h"

struct PAD_ROW {
    int key;     // the library's scancode
    int inputs;  // the PAD_ flags that press it
};

#define PAD_ROW_OF(action, key, key_text, touch, pad, pad_text, does) {key, pad},
static const PAD_ROW rows[] = {GAME_CONTROLS(PAD_ROW_OF)};
#undef PAD_ROW_OF
#define ROW_COUNT (int)(sizeof rows / sizeof rows[0])

static int held[PAD_MAX];  // each slot's inputs at the last poll
static int pads_on = 0;

// The keyboard's own hold on each row's key, kept by the library's thread: the key array alone cannot tell a key
// the keyboard holds from one a pad pressed.
static std::atomic<int> keyboard_holds[ROW_COUNT];
static void (*chained)(int) = nullptr;

static void keyboard_seen(int scancode) {
    for (int i = 0; i < ROW_COUNT; i++)
        if (rows[i].key == (scancode & 0x7f)) keyboard_holds[i].store((scancode & 0x80) ? 0 : 1);
    if (chained) chained(scancode);
}
END_OF_STATIC_FUNCTION(keyboard_seen)

static int pads_hold(const int inputs[PAD_MAX], int row) {
    for (int p = 0; p < PAD_MAX; p++)
        if (inputs[p] & rows[row].inputs) return 1;
    return 0;
}

void pad_apply(const int inputs[PAD_MAX]) {
    for (int i = 0; i < ROW_COUNT; i++) {
        // Each pad's own press, so that two pads pressing one key each step a menu.
        for (int p = 0; p < PAD_MAX; p++)
            if ((inputs[p] & rows[i].inputs) && !(held[p] & rows[i].inputs))
                simulate_keypress((rows[i].key << 8) | scancode_to_ascii(rows[i].key));
        int now = pads_hold(inputs, i), before = pads_hold(held, i);
        // Written at every poll while held: a key let go on the keyboard under a held pad stays down.
        if (now)
            key[rows[i].key] = 1;
        else if (before && !keyboard_holds[i].load())
            key[rows[i].key] = 0;
    }
    memcpy(held, inputs, sizeof held);
}

int pad_stick(int x, int y, int before) {
    struct AXIS {
        int value, minus, plus;
    } axes[] = {{x, PAD_LEFT, PAD_RIGHT}, {y, PAD_UP, PAD_DOWN}};
    const long press = 32767L * PAD_STICK_PRESS / 100, release = 32767L * PAD_STICK_RELEASE / 100;
    int out = 0;
    for (const AXIS &a : axes) {
        long v = a.value;
        if (v < -32767) v = -32767;
        int dir = v < 0 ? a.minus : a.plus;
        long far = v < 0 ? -v : v;
        if (far > press || (far >= release && (before & dir))) out |= dir;
    }
    return out;
}

void pad_init() {
    pad_uninit();
    for (auto &k : keyboard_holds) k.store(0);
    char why[128] = "";
    if (gamepad_open(why, sizeof why) != 0) {
        log_printf("Gamepads off: %s", why[0] ? why : "no reason given");
        return;
    }
    LOCK_FUNCTION(keyboard_seen);
    chained = keyboard_lowlevel_callback;
    keyboard_lowlevel_callback = keyboard_seen;
    pads_on++;
}

void pad_uninit() {
    if (!pads_on) return;
    int none[PAD_MAX] = {0};
    pad_apply(none);
    keyboard_lowlevel_callback = chained;
    chained = nullptr;
    gamepad_close();
    pads_on--;
}

void pad_poll() {
    if (!pads_on) return;
    int inputs[PAD_MAX] = {0};
    gamepad_read(inputs);
    // Away from the window the pads press nothing, as the keyboard does not: a pad's keys go with the focus.
    if (focus_lost.load()) memset(inputs, 0, sizeof inputs);
    pad_apply(inputs);
}
