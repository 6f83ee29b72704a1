// tests/e2e/pad_driver.cpp — standard pads made with SDL's virtual joysticks, no device needed, for the gamepad
// tests: preloaded into the real game on Linux (LD_PRELOAD), linked into a copy of it for Windows (rr_pad_game.exe,
// under Wine). They are played by lines the test appends to the file named by RR_PAD_FILE:
//   add                      plugs a pad in (pads are numbered 0, 1, ... in the order added)
//   remove N                 pulls pad N out
//   button N NAME 0|1        a, b, x, y, back, start, lb, rb, up, down, left, right
//   axis N NAME VALUE        leftx, lefty, rightx, righty, lt, rt; -32768..32767
// The game itself carries no test switch for any of this: it reads these pads as it reads real ones.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const struct {
    const char *name;
    int button;
} BUTTONS[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
const struct {
    const char *name;
    int axis;
} AXES[] = {
    {"leftx", SDL_CONTROLLER_AXIS_LEFTX},    {"lefty", SDL_CONTROLLER_AXIS_LEFTY},
    {"rightx", SDL_CONTROLLER_AXIS_RIGHTX},  {"righty", SDL_CONTROLLER_AXIS_RIGHTY},
    {"lt", SDL_CONTROLLER_AXIS_TRIGGERLEFT}, {"rt", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

std::vector<SDL_Joystick *> pads;

void add() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Roofrunner test pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick *j = device < 0 ? nullptr : SDL_JoystickOpen(device);
    if (!j) fprintf(stderr, "pad_driver: no virtual pad: %s\n", SDL_GetError());
    // A real trigger at rest reads as released, the floor of its axis.
    if (j) SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    if (j) SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    pads.push_back(j);
}

void remove(size_t n) {
    if (n >= pads.size() || !pads[n]) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(pads[n]);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(pads[n]);
    pads[n] = nullptr;
}

int run(void *data) {
    const char *path = static_cast<const char *>(data);
    // The game starts the game controllers after its window; wait for them, as a player plugs in after the start.
    while (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_Delay(10);
    long at = 0;  // how far the file has been read
    char line[256], word[32], name[32];
    for (;;) {
        // The test appends to the file as it goes: open it anew from where the last line ended, since a C library
        // may keep a stream at its end once it has seen it (Windows' does).
        FILE *f = fopen(path, "rb");
        if (!f || fseek(f, at, SEEK_SET) != 0 || !fgets(line, sizeof line, f) || !strchr(line, '\n')) {
            if (f) fclose(f);
            SDL_Delay(10);
            continue;
        }
        at = ftell(f);
        fclose(f);
        size_t n = 0;
        int value = 0;
        if (sscanf(line, "%31s", word) != 1) continue;
        if (strcmp(word, "add") == 0) {
            add();
        } else if (sscanf(line, "remove %zu", &n) == 1) {
            remove(n);
        } else if (sscanf(line, "button %zu %31s %d", &n, name, &value) == 3 && n < pads.size() && pads[n]) {
            for (const auto &b : BUTTONS)
                if (strcmp(b.name, name) == 0) SDL_JoystickSetVirtualButton(pads[n], b.button, value);
        } else if (sscanf(line, "axis %zu %31s %d", &n, name, &value) == 3 && n < pads.size() && pads[n]) {
            for (const auto &a : AXES)
                if (strcmp(a.name, name) == 0) SDL_JoystickSetVirtualAxis(pads[n], a.axis, (Sint16)value);
        } else {
            fprintf(stderr, "pad_driver: not understood: %s", line);
        }
    }
}

struct Start {
    Start() {
        const char *path = getenv("RR_PAD_FILE");
        if (path && *path) SDL_DetachThread(SDL_CreateThread(run, "pad driver", const_cast<char *>(path)));
    }
} start;

}  // namespace
