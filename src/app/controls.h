// src/app/controls.h — every control the player has, in one table: the key the game reads, the page's touch
// button, the gamepad's buttons, and what it does. For C and C++ alike (the browser's drivers are C).
//
// Everything that names a control is made from this table or held to it by a test: the gamepads of every platform
// press the key of the row whose buttons they hold, and the players' lists of controls say what the rows say.
#pragma once

// The inputs of a gamepad of the standard layout (an Xbox pad's names), as flags. Each platform's pad code names
// its own buttons by these; the arrows are the d-pad's and the left stick's, past its dead zone.
enum {
    PAD_A = 1 << 0,
    PAD_B = 1 << 1,
    PAD_X = 1 << 2,
    PAD_Y = 1 << 3,
    PAD_LB = 1 << 4,
    PAD_RB = 1 << 5,
    PAD_BACK = 1 << 6,
    PAD_START = 1 << 7,
    PAD_UP = 1 << 8,
    PAD_DOWN = 1 << 9,
    PAD_LEFT = 1 << 10,
    PAD_RIGHT = 1 << 11,
};

// A stick presses its arrow once it leans past PAD_STICK_PRESS percent of its travel and lets go only when it comes
// back under PAD_STICK_RELEASE percent: a stick resting near one threshold does not step a menu again and again.
// Triggers press nothing.
#define PAD_STICK_PRESS 50
#define PAD_STICK_RELEASE 30

// One row a control: CONTROL(action, the library's KEY_ name, the key as players read it, the touch button's label
// ("" for none), the pad's inputs, the pad's inputs as players read them, what it does). Pass a macro of your own
// as CONTROL to make what you need of the rows.
#define GAME_CONTROLS(CONTROL)                                                                               \
    CONTROL("Run", KEY_RIGHT, "RIGHT", "Run", PAD_RIGHT, "D-pad or left stick right", "runs")                \
    CONTROL("Jump", KEY_SPACE, "SPACE", "Jump", PAD_A, "A", "jumps")                                         \
    CONTROL("Crouch", KEY_C, "C", "Crouch", PAD_B, "B", "crouches")                                          \
    CONTROL("Pause", KEY_F1, "F1", "Pause", PAD_Y, "Y", "pauses under the help page")                        \
    CONTROL("Look up", KEY_PGUP, "PGUP", "", PAD_LB, "Left bumper (LB)", "looks up")                         \
    CONTROL("Look down", KEY_PGDN, "PGDN", "", PAD_RB, "Right bumper (RB)", "looks down")                    \
    CONTROL("Up", KEY_UP, "UP", "Up", PAD_UP, "D-pad or left stick up", "moves up the menu")                 \
    CONTROL("Down", KEY_DOWN, "DOWN", "Down", PAD_DOWN, "D-pad or left stick down", "moves down the menu")   \
    CONTROL("OK", KEY_ENTER, "ENTER", "OK", PAD_START, "Start", "chooses on the menu; resumes from a pause") \
    CONTROL("Back", KEY_ESC, "ESC", "Back", PAD_BACK, "Back (Select)", "leaves for the menu")
