// src/game/run.h — recorded runs: one attempt at one level, from its first tick to its end, as every poll's input
// mask and a hash of the play state every RUN_HASH_EVERY ticks, kept as a text file and played back by the rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ascii/datafile.h"

constexpr int RUN_FORMAT = 1;      // the file's first line: "roofrunner-run 1"
constexpr int RULES_REVISION = 1;  // raised with every change to what a tick or a key does
constexpr int RUN_SPEED = 100;     // the desktop plays at full speed
constexpr int RUN_HASH_EVERY = 64;

// What a run file may hold; beyond these it is refused before it is believed.
constexpr long RUN_FILE_MAX = 1 << 20;        // bytes
constexpr int RUN_LINE_MAX = 300;             // characters of a line: "level" and a name of WORD_MAX
constexpr int RUN_POLLS_MAX = 4;              // polls between two updates (the loop gives two)
constexpr long long RUN_STEPS_MAX = 5529600;  // updates, pauses included: a day at 64 a second
constexpr int RUN_INPUTS_MAX = 100000;        // input lines
constexpr int RUN_HASHES_MAX = (int)(RUN_STEPS_MAX / RUN_HASH_EVERY) + 1;

enum : int { RUN_COMPLETED, RUN_LOST, RUN_LEFT };

// count updates in a row, each after the same polls; count 0 is the polls after the last update, the run's end.
struct RUN_INPUT {
    int count;
    int polls;
    int masks[RUN_POLLS_MAX];
};

struct RUN_HASH {
    int tick;  // elapsed_ticks
    uint64_t hash;
};

struct RUN {
    int rules;
    char level[WORD_MAX + 1];
    int place;  // the level's place in the list, from 1: the train's speed goes with it
    char level_sha256[65];
    int result;     // RUN_COMPLETED, RUN_LOST or RUN_LEFT
    int time_left;  // ticks on the clock at the end
    int speed;      // percent of full speed it was played at
    RUN_INPUT *inputs;
    int input_count, input_room;
    RUN_HASH *hashes;  // at every RUN_HASH_EVERY elapsed ticks
    int hash_count, hash_room;
    int end_tick;  // elapsed_ticks at the end
    uint64_t end_hash;
};

RUN *run_create();         // empty; null if memory runs out
void run_destroy(RUN *r);  // accepts null

// FNV-1a over the play state: positions, pose, jump, camera, clock, flags, elapsed_ticks.
uint64_t run_state_hash();

// Writes the file's text; 0, or -1 if the stream failed.
int run_write(const RUN *r, FILE *f);
// Reads a run from text of n bytes; null, with the reason in why, if it is not one.
RUN *run_parse(const char *text, size_t n, char *why, size_t why_size);
// Reads a run file, bounded by RUN_FILE_MAX; null with the reason in why.
RUN *run_load(const char *path, char *why, size_t why_size);

// The game records each level's run into folder as NNN-<level>.run, counting from 001, when a folder is given.
void run_record_to(const char *folder);

// What the game tells the recorder; each does nothing unless a run is being recorded.
void run_level_started();  // after a level is placed
void run_level_ended();    // before its state is cleared
void run_polled(int mask);
void run_updated();  // an update, paused or not
void run_ticked();   // a tick played, before its end-of-level checks

// A run played back by the rules over the loaded level list (the game's sprites loaded and dbuffer made).
struct RUN_VERDICT {
    int passed;      // the recorded result, clock, end and every hash reached
    int drift_tick;  // the first elapsed tick whose state differs from the record, or -1
    char why[256];   // what differs, or what was reached
};
void run_replay(const RUN *r, RUN_VERDICT *v);
