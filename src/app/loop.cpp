// src/app/loop.cpp — every pending tick runs as an update before the next frame; no cap on catch-up. Each tick
// has exactly two input polls, however many ticks a pass catches up, since held keys act once a poll: a held RIGHT
// moves the runner two pixels a tick on a slow machine as on a fast one.
#include "app/loop.h"

#include "app/config.h"
#include "app/pad.h"

std::atomic<int> tick_count{0};
std::atomic<int> close_requested{0};
int quit_flag = 0;

static void nothing() {}

static void (*screen_input)() = nothing;
static void (*do_update)() = nothing;
static void (*do_render)() = nothing;
static void (*do_close)() = nothing;

void loop_set_dispatch(void (*input)(), void (*update)(), void (*render)(), void (*close)()) {
    screen_input = input ? input : nothing;
    do_update = update ? update : nothing;
    do_render = render ? render : nothing;
    do_close = close ? close : nothing;
}

// Every poll reads the pads first, so that a pad's keys are down or up when the screen looks.
static void poll_input() {
    pad_poll();
    screen_input();
}

void tick_callback() { tick_count.fetch_add(1); }
END_OF_FUNCTION(tick_callback)

void quit_loop() { quit_flag++; }

void loop_run() {
    if (quit_flag) return;
    for (;;) {
        // The library raises the flag from its own thread; the screens hear of it here, between two passes.
        if (close_requested.exchange(0) != 0) do_close();
        poll_input();
        while (tick_count.load() <= 0) rest(1);
        for (bool first = true; first || tick_count.load() > 0; first = false) {
            // The poll a frame would have come with, for each tick caught up after the first.
            if (!first) poll_input();
            do_update();
            poll_input();
            tick_count.fetch_sub(1);
        }
        do_render();
        rest(0);
        if (quit_flag) return;
    }
}
