// src/app/gamepad_sdl.cpp — the desktops' pads through SDL's game controllers, which know the layouts of most pads
// (XInput, PlayStation, Switch, the Steam Deck) and hear them plugged in and pulled out. Only that part of SDL
// runs: no window of its own, and none of its signal handlers, so that the library and the shell keep theirs.
// The game has its own main: SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>

#include "app/controls.h"
#include "app/gamepad.h"
#include "app/pad.h"

static SDL_GameController *slots[PAD_MAX];
static int sticks[PAD_MAX];  // each slot's left stick arrows at the last read, for the stick's hysteresis

static const struct {
    SDL_GameControllerButton button;
    int input;
} buttons[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LB},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RB},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
};

static SDL_JoystickID id_of(int slot) { return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(slots[slot])); }

static void plugged(int device) {
    // A pad already open (SDL may announce one twice) keeps its slot: opened again, it would press twice.
    for (int s = 0; s < PAD_MAX; s++)
        if (slots[s] && id_of(s) == SDL_JoystickGetDeviceInstanceID(device)) return;
    for (int s = 0; s < PAD_MAX; s++) {
        if (slots[s]) continue;
        slots[s] = SDL_GameControllerOpen(device);
        sticks[s] = 0;
        return;
    }
}

static void pulled(SDL_JoystickID id) {
    for (int s = 0; s < PAD_MAX; s++) {
        if (!slots[s] || id_of(s) != id) continue;
        SDL_GameControllerClose(slots[s]);
        slots[s] = nullptr;
        sticks[s] = 0;
    }
}

int gamepad_open(char *why, int size) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game watches its window's focus itself; SDL, without a window of its own, would think it never has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        snprintf(why, size, "%s", SDL_GetError());
        return -1;
    }
    // Pads present at start come as SDL_CONTROLLERDEVICEADDED events at the first read, as later ones do.
    return 0;
}

void gamepad_read(int *inputs) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_CONTROLLERDEVICEADDED) plugged(e.cdevice.which);
        if (e.type == SDL_CONTROLLERDEVICEREMOVED) pulled(e.cdevice.which);
    }
    for (int s = 0; s < PAD_MAX; s++) {
        inputs[s] = 0;
        if (!slots[s]) continue;
        for (const auto &b : buttons)
            if (SDL_GameControllerGetButton(slots[s], b.button)) inputs[s] |= b.input;
        sticks[s] = pad_stick(SDL_GameControllerGetAxis(slots[s], SDL_CONTROLLER_AXIS_LEFTX),
                              SDL_GameControllerGetAxis(slots[s], SDL_CONTROLLER_AXIS_LEFTY), sticks[s]);
        inputs[s] |= sticks[s];
    }
}

void gamepad_close() {
    for (int s = 0; s < PAD_MAX; s++) {
        if (slots[s]) SDL_GameControllerClose(slots[s]);
        slots[s] = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}
