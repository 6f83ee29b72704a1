// src/game/update.cpp — the game's keys and its logic tick.
#include "app/config.h"
#include "app/window.h"
#include "game/game.h"
#include "game/motion.h"
#include "game/play.h"
#include "game/run.h"

// The keys play reads while they are held, and their bits.
static const struct {
    int key, bit;
} held_keys[] = {{KEY_F1, INPUT_F1}, {KEY_ESC, INPUT_ESC},     {KEY_PGUP, INPUT_PGUP},  {KEY_PGDN, INPUT_PGDN},
                 {KEY_C, INPUT_C},   {KEY_SPACE, INPUT_SPACE}, {KEY_RIGHT, INPUT_RIGHT}};

int game_read_input() {
    int mask = focus_lost.exchange(0) != 0 ? INPUT_FOCUS_LOST : 0;
    if (help_overlay || mask) {
        // Paused: one buffered key a poll, and only ENTER resumes.
        if (keypressed() && (readkey() & ~0xff) == (KEY_ENTER << 8)) mask |= INPUT_ENTER;
        return mask;
    }
    for (const auto &k : held_keys)
        if (key[k.key]) mask |= k.bit;
    return mask;
}

void game_apply_input(int mask) {
    run_polled(mask);
    // Turning to another window pauses play under the help page, as F1 does.
    if ((mask & INPUT_FOCUS_LOST) && help_overlay == 0) help_overlay++;
    if (help_overlay) {
        if (mask & INPUT_ENTER) help_overlay = 0;
        return;
    }
    if (mask & INPUT_F1) {
        help_overlay++;
        return;
    }
    if (mask & INPUT_ESC) {
        quit_to_menu();
        return;
    }
    if (mask & INPUT_PGUP) camera_clamp_min_y();
    if (mask & INPUT_PGDN) camera_clamp_max_y();
    if (mask & INPUT_C) player_crouch();
    if (mask & INPUT_SPACE) player_jump();
    if (mask & INPUT_RIGHT) player_run_right();
}

void game_input() { game_apply_input(game_read_input()); }

void game_update() {
    run_updated();
    if (help_overlay) return;
    elapsed_ticks++;
    time_left--;
    player_tick();
    train_tick();
    if (time_left <= 0) game_over++;
    camera_x++;
    camera_clamp_max_x();
    run_ticked();
    // All three checks run every tick; each one that acts clears the flags the later ones test.
    check_game_over();
    check_level_complete();
    check_game_won();
}
