// tests/app/pad_test.cpp — the pads' keys: each pad's inputs hold the key of their row in the key array and put it in
// the key buffer once a press; a key stays down while any pad or the keyboard holds it; the stick's dead zone; and
// SDL's virtual pad, read as the loop reads pads, let go of when the window loses the focus and when pulled out.
#include "app/pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "app/controls.h"
#include "app/window.h"

namespace {

struct Row {
    const char *action;
    int key, inputs;
};
#define ROW_OF(action, key, key_text, touch, pad, pad_text, does) {action, key, pad},
const Row ROWS[] = {GAME_CONTROLS(ROW_OF)};
#undef ROW_OF

struct Pads {
    int in[PAD_MAX] = {0};
    void apply() { pad_apply(in); }
};

// Every key in the buffer, in order (as the menus read them, the scancode in the high byte).
std::string drain() {
    std::string out;
    while (keypressed()) out += std::to_string(readkey() >> 8) + " ";
    return out;
}

class PadKeys : public ::testing::Test {
   protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    void reset() {
        Pads none;
        none.apply();
        for (const Row &r : ROWS) key[r.key] = 0;
        clear_keybuf();
    }
};

TEST_F(PadKeys, EachInputHoldsItsRowsKeyAndPutsItInTheBufferOnce) {
    for (const Row &r : ROWS) {
        SCOPED_TRACE(r.action);
        Pads p;
        p.in[0] = r.inputs;
        p.apply();
        EXPECT_TRUE(key[r.key]);
        p.apply();  // still held at the next poll: no second key in the buffer
        EXPECT_TRUE(key[r.key]);
        EXPECT_EQ(drain(), std::to_string(r.key) + " ");
        p.in[0] = 0;
        p.apply();
        EXPECT_FALSE(key[r.key]);
        EXPECT_EQ(drain(), "");
    }
}

TEST_F(PadKeys, NoOtherKeyComesWithAnInput) {
    for (const Row &r : ROWS) {
        SCOPED_TRACE(r.action);
        Pads p;
        p.in[2] = r.inputs;
        p.apply();
        for (const Row &other : ROWS) {
            if (other.key == r.key) continue;
            EXPECT_FALSE(key[other.key]) << other.action;
        }
        p.in[2] = 0;
        p.apply();
    }
}

TEST_F(PadKeys, TriggersAndTheXButtonPressNothing) {
    Pads p;
    p.in[0] = PAD_X;
    p.apply();
    for (const Row &r : ROWS) EXPECT_FALSE(key[r.key]) << r.action;
    EXPECT_EQ(drain(), "");
}

TEST_F(PadKeys, TwoPadsEachHoldTheirOwn) {
    Pads p;
    p.in[0] = PAD_RIGHT;
    p.apply();
    p.in[1] = PAD_RIGHT | PAD_A;
    p.apply();
    EXPECT_EQ(drain(),
              std::to_string(KEY_RIGHT) + " " + std::to_string(KEY_RIGHT) + " " + std::to_string(KEY_SPACE) + " ");
    p.in[0] = 0;  // the first pad is pulled out: the second still holds RIGHT
    p.apply();
    EXPECT_TRUE(key[KEY_RIGHT]);
    EXPECT_TRUE(key[KEY_SPACE]);
    p.in[1] = PAD_A;
    p.apply();
    EXPECT_FALSE(key[KEY_RIGHT]);
    EXPECT_TRUE(key[KEY_SPACE]);
}

TEST_F(PadKeys, AKeyTheKeyboardLetsGoStaysDownWhileAPadHoldsIt) {
    Pads p;
    p.in[0] = PAD_RIGHT;
    p.apply();
    key[KEY_RIGHT] = 0;  // as the keyboard's driver writes a release of the real key
    p.apply();
    EXPECT_TRUE(key[KEY_RIGHT]);
}

TEST_F(PadKeys, APadLettingGoLeavesAKeyTheKeyboardHolds) {
    pad_init();  // watches the keyboard; no pad is plugged in under the test
    ASSERT_NE(keyboard_lowlevel_callback, nullptr);
    keyboard_lowlevel_callback(KEY_SPACE);  // the keyboard presses SPACE
    key[KEY_SPACE] = 1;
    Pads p;
    p.in[0] = PAD_A;
    p.apply();
    p.in[0] = 0;
    p.apply();
    EXPECT_TRUE(key[KEY_SPACE]) << "the pad let go of a key the keyboard still holds";
    keyboard_lowlevel_callback(KEY_SPACE | 0x80);
    key[KEY_SPACE] = 0;
    p.in[0] = PAD_A;
    p.apply();
    p.in[0] = 0;
    p.apply();
    EXPECT_FALSE(key[KEY_SPACE]);
    pad_uninit();
}

TEST_F(PadKeys, ShuttingDownLetsGoOfEveryKeyThePadsHold) {
    pad_init();
    Pads p;
    p.in[0] = PAD_RIGHT;
    p.in[3] = PAD_LB;
    p.apply();
    pad_uninit();
    EXPECT_FALSE(key[KEY_RIGHT]);
    EXPECT_FALSE(key[KEY_PGUP]);
}

// Polls as the loop does until key[k] is as wanted, for at most five seconds: SDL hears of a pad a moment after it
// is plugged in.
bool poll_until(int k, bool down) {
    for (int i = 0; i < 500; i++) {
        pad_poll();
        if ((key[k] != 0) == down) return true;
        SDL_Delay(10);
    }
    return false;
}

// The desktops' pads themselves, with SDL's virtual pad standing in for a real one.
TEST_F(PadKeys, ARealPadLetsGoWhenTheWindowLosesTheFocusAndWhenPulledOut) {
    pad_init();
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick *pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    EXPECT_TRUE(poll_until(KEY_RIGHT, true)) << "the d-pad held right does not hold RIGHT";

    focus_lost.store(1);
    EXPECT_TRUE(poll_until(KEY_RIGHT, false)) << "the window lost the focus, and the pad still holds RIGHT";
    focus_lost.store(0);
    EXPECT_TRUE(poll_until(KEY_RIGHT, true));

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    EXPECT_TRUE(poll_until(KEY_RIGHT, false)) << "the pad was pulled out, and RIGHT is still down";
    pad_uninit();
}

TEST(PadStick, DeadZoneAndHysteresis) {
    const int full = 32767, press = full * PAD_STICK_PRESS / 100, release = full * PAD_STICK_RELEASE / 100;
    struct Case {
        const char *name;
        int x, y, before, want;
    } cases[] = {
        {"at rest", 0, 0, 0, 0},
        {"a virtual stick's floor", -32768, 0, 0, PAD_LEFT},
        {"right, just short of the press point", press, 0, 0, 0},
        {"right, just past it", press + 1, 0, 0, PAD_RIGHT},
        {"left, just past it", -press - 1, 0, 0, PAD_LEFT},
        {"down past it", 0, press + 1, 0, PAD_DOWN},
        {"up past it", 0, -press - 1, 0, PAD_UP},
        {"a diagonal", full, -full, 0, PAD_RIGHT | PAD_UP},
        {"held, back between the two points", press - 1, 0, PAD_RIGHT, PAD_RIGHT},
        {"held, back at the release point", release, 0, PAD_RIGHT, PAD_RIGHT},
        {"held, back under the release point", release - 1, 0, PAD_RIGHT, 0},
        {"not held, between the two points", press - 1, 0, 0, 0},
        {"held down, up between: down goes, up does not come", 0, -(press - 1), PAD_DOWN, 0},
        {"held left, the other axis stays its own", -(press - 1), press + 1, PAD_LEFT, PAD_LEFT | PAD_DOWN},
    };
    for (const Case &c : cases) EXPECT_EQ(pad_stick(c.x, c.y, c.before), c.want) << c.name;
}

}  // namespace
