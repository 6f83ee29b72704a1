// src/app/gamepad.h — the platform's pads, for app/pad.cpp: gamepad_sdl.cpp on the desktops (SDL's game
// controllers, hot-plugged), gamepad_web.cpp in the browser (none: the page reads its pads itself).
#pragma once

// Starts the pads: 0, or nonzero with the reason in why.
int gamepad_open(char *why, int size);
// Each slot's inputs as PAD_ flags (app/controls.h), 0 for a slot without a pad; PAD_MAX slots (app/pad.h).
void gamepad_read(int *inputs);
void gamepad_close();
