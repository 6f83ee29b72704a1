// src/app/gamepad_web.cpp — the browser's pads: none here, the page reads them and presses the keys itself.
#include "app/gamepad.h"

int gamepad_open(char *, int) { return 0; }
void gamepad_read(int *) {}
void gamepad_close() {}
