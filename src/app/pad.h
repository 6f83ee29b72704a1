// src/app/pad.h — gamepads press the game's keys, so that every screen reads a pad as it reads the keyboard: a
// pad's inputs (the PAD_ flags of app/controls.h) are held as keys in the library's key array for play and the
// victory screen, and each press also puts its key in the key buffer for the menus and message screens.
#pragma once

#define PAD_MAX 8  // pads read at once; a ninth plugged in is left out until a slot frees

// Starts the platform's pads (a log line "Gamepads off: <why>" when it cannot) and lets go of nothing yet; needs
// the log and the keyboard. pad_uninit lets go of every key the pads hold and stops them.
void pad_init();
void pad_uninit();

// Reads every pad and presses and lets go of their keys: the loop calls it before each input poll.
void pad_poll();

// The pads' inputs this poll, slot by slot (0 for an empty slot or a pad pulled out): presses the keys of inputs
// that came, lets go of those whose last holder went, and never lets go of a key the keyboard still holds.
void pad_apply(const int inputs[PAD_MAX]);

// A stick's arrows (PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT) from its axes, each -32768..32767 with y downward, given
// the arrows it pressed at the poll before: past PAD_STICK_PRESS percent an arrow comes, under PAD_STICK_RELEASE it
// goes, and in between it stays as it was.
int pad_stick(int x, int y, int before);
