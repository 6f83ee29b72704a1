// src/game/game.h — the game screen's operations, as the state machine calls them. There is no game.cpp: enter, exit
// and close are in play.cpp, input and update in update.cpp, render in render.cpp.
#pragma once

void game_enter();   // loads the level list, sprites and music, starts the first level
void game_exit();    // frees all of it; harmless twice
void game_input();   // held keys act once per poll: game_apply_input(game_read_input())
void game_update();  // one logic tick of the world
void game_render();  // backdrop, train, player and clock into dbuffer
void game_close();   // the window is being closed: end the level and leave for the menu, as ESC does

// One poll's input as bits: the keys held, and while the game is paused (or pausing, the window having lost the
// focus) only whether the key taken from the buffer was ENTER. A recorded run is these masks, one a poll.
enum : int {
    INPUT_RIGHT = 1,
    INPUT_SPACE = 2,
    INPUT_C = 4,
    INPUT_PGUP = 8,
    INPUT_PGDN = 16,
    INPUT_F1 = 32,
    INPUT_ESC = 64,
    INPUT_ENTER = 128,       // resumes from the help page
    INPUT_FOCUS_LOST = 256,  // the window lost the focus since the last poll: pauses as F1 does
    INPUT_ALL = 511
};
int game_read_input();            // this poll's mask from the keyboard, the key buffer and the window's focus
void game_apply_input(int mask);  // one poll's mask, to the rules
