// src/game/run.cpp — recording a level's run as the game plays it, its file, and playing it back by the rules.
#include "game/run.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "app/log.h"
#include "game/game.h"
#include "game/play.h"
#include "level/level.h"
#include "states/states.h"

// Indexed by a run's result when writing, and parse stores the matched index as the result, so
// this order must be that of the RUN_ result values.
static const char *const result_words[] = {"completed", "lost", "left"};

RUN *run_create() {
    // calloc leaves the counts and rooms at zero, the arrays null and the strings empty; a run not
    // ended otherwise reads as left.
    RUN *r = (RUN *)calloc(1, sizeof *r);
    if (r == nullptr) return nullptr;
    r->rules = RULES_REVISION;
    r->speed = RUN_SPEED;
    r->result = RUN_LEFT;
    return r;
}

void run_destroy(RUN *r) {
    if (r == nullptr) return;
    free(r->inputs);
    free(r->hashes);
    free(r);
}

// Grows an array of size bytes a slot to hold one more; 0, or -1 if memory runs out.
static int make_room(void **slots, int count, int *room, size_t size) {
    // Capacity starts at 64 slots and then doubles: 64, 128, 256. If the array has room, nothing
    // is touched.
    if (count < *room) return 0;
    int more = *room < 64 ? 64 : *room * 2;
    void *p = realloc(*slots, (size_t)more * size);
    if (p == nullptr) return -1;
    *slots = p;
    *room = more;
    return 0;
}

// Adds count updates after the given polls, run-length coded: the same polls as the line before lengthen it.
static int add_input(RUN *r, int count, const int *masks, int polls) {
    // Only update lines (count > 0) merge, never the trailing polls. For example, three updates
    // each after one poll of mask 1 become the single input "t 3 1". Updates with no polls between
    // them compare zero bytes and merge too.
    if (r->input_count > 0 && count > 0) {
        RUN_INPUT *last = &r->inputs[r->input_count - 1];
        if (last->count > 0 && last->polls == polls && memcmp(last->masks, masks, sizeof(int) * (size_t)polls) == 0) {
            last->count += count;
            return 0;
        }
    }
    if (make_room((void **)&r->inputs, r->input_count, &r->input_room, sizeof(RUN_INPUT)) != 0) return -1;
    RUN_INPUT *in = &r->inputs[r->input_count++];
    // Mask slots past polls stay zero.
    memset(in, 0, sizeof *in);
    in->count = count;
    in->polls = polls;
    memcpy(in->masks, masks, sizeof(int) * (size_t)polls);
    return 0;
}

static int add_hash(RUN *r, int tick, uint64_t hash) {
    if (make_room((void **)&r->hashes, r->hash_count, &r->hash_room, sizeof(RUN_HASH)) != 0) return -1;
    r->hashes[r->hash_count].tick = tick;
    r->hashes[r->hash_count].hash = hash;
    r->hash_count++;
    return 0;
}

// This is 64-bit FNV-1a over 18 ints. Each int is fed as four bytes taken low to high by shifting,
// so the hash does not depend on the machine's byte order.
uint64_t run_state_hash() {
    // Whether the last level was won or another follows is the list's, not the run's: game_won stays out.
    const int state[] = {current_level,  world_width, world_height, time_left, elapsed_ticks, game_over,
                         level_complete, camera_x,    camera_y,     train_x,   train_y,       player_x,
                         player_y,       player_pose, ground_y,     at_engine, jump_ticks,    help_overlay};
    uint64_t h = 14695981039346656037ull;
    for (int v : state)
        for (int i = 0; i < 4; i++) {
            h ^= (uint64_t)(((uint32_t)v >> (8 * i)) & 0xff);
            h *= 1099511628211ull;
        }
    return h;
}

// Sixteen hex digits and the line's end, in two halves: every system's printf prints 32 bits alike.
static void write_hash(FILE *f, uint64_t h) {
    fprintf(f, "%08lx%08lx\n", (unsigned long)(h >> 32), (unsigned long)(h & 0xffffffffu));
}

// The layout is header lines, then "inputs N" and one line per input, then "hashes N" and one "h
// tick hash" per hash, then "final tick hash" and "end". Only ferror reports a failure.
int run_write(const RUN *r, FILE *f) {
    fprintf(f, "roofrunner-run %d\nrules %d\nlevel %s\nplace %d\nlevel-sha256 %s\nresult %s\ntime-left %d\nspeed %d\n",
            RUN_FORMAT, r->rules, r->level, r->place, r->level_sha256, result_words[r->result], r->time_left, r->speed);
    fprintf(f, "inputs %d\n", r->input_count);
    for (int i = 0; i < r->input_count; i++) {
        const RUN_INPUT &in = r->inputs[i];
        // A count of 0 marks the polls after the last update. They are written as "p" with no
        // count, and parse_inputs accepts that form only as the final input line.
        if (in.count > 0)
            fprintf(f, "t %d", in.count);
        else
            fputs("p", f);
        for (int p = 0; p < in.polls; p++) fprintf(f, " %d", in.masks[p]);
        fputs("\n", f);
    }
    fprintf(f, "hashes %d\n", r->hash_count);
    for (int i = 0; i < r->hash_count; i++) {
        fprintf(f, "h %d ", r->hashes[i].tick);
        write_hash(f, r->hashes[i].hash);
    }
    fprintf(f, "final %d ", r->end_tick);
    write_hash(f, r->end_hash);
    fputs("end\n", f);
    return ferror(f) ? -1 : 0;
}

// ---- reading: every line is checked against what the game writes, and every number against its bounds

constexpr int WORDS_MAX = 2 + RUN_POLLS_MAX;

// The text need not end in a NUL: n bounds it and at is the read offset. Refusals are written into
// the caller's why buffer.
struct READER {
    const char *text;
    size_t n, at;
    int line;                    // the number of the line last read, from 1
    char buf[RUN_LINE_MAX + 1];  // that line
    char *words[WORDS_MAX + 1];  // its words
    int word_count;
    char *why;
    size_t why_size;
};

// Every format given here must take the line number and then one string, in that order.
static int refuse(READER *rd, const char *fmt, const char *what) {
    snprintf(rd->why, rd->why_size, fmt, rd->line, what);
    return -1;
}

// The next line split into its words (one space between two); 1, 0 at the end of the text, -1 refused.
static int next_line(READER *rd) {
    if (rd->at >= rd->n) return 0;
    // The counter moves on before reading, so a refusal names the line being read. Empty text, or
    // the end after a final line feed, returns 0 with no line counted.
    rd->line++;
    size_t len = 0;
    while (rd->at < rd->n && rd->text[rd->at] != '\n') {
        char c = rd->text[rd->at++];
        // A line of exactly RUN_LINE_MAX characters fits, since buf has one byte more for the NUL;
        // the next character refuses it. A trailing CR still counts at this point.
        if (len >= (size_t)RUN_LINE_MAX) {
            snprintf(rd->why, rd->why_size, "line %d is too long: more than %d characters", rd->line, RUN_LINE_MAX);
            return -1;
        }
        rd->buf[len++] = c;
    }
    if (rd->at < rd->n) rd->at++;  // the line feed
    // One trailing CR is dropped, so CRLF files read like LF ones.
    if (len > 0 && rd->buf[len - 1] == '\r') len--;
    rd->buf[len] = '\0';
    // A NUL byte inside the line shows up as a strlen shorter than the length read.
    if (strlen(rd->buf) != len) return refuse(rd, "malformed line %d: %s", "a NUL byte");
    rd->word_count = 0;
    char *p = rd->buf;
    while (*p) {
        // At most 2 + RUN_POLLS_MAX words are kept, which holds "t", the count and a full set of
        // poll masks.
        if (rd->word_count == WORDS_MAX) return refuse(rd, "malformed line %d: %s", "too many words");
        rd->words[rd->word_count++] = p;
        char *space = strchr(p, ' ');
        if (space == nullptr) break;
        *space = '\0';
        p = space + 1;
        // A space at the end of the line, or two spaces in a row, is refused.
        if (*p == '\0' || *p == ' ') return refuse(rd, "malformed line %d: %s", "a stray space");
    }
    if (rd->word_count == 0) return refuse(rd, "malformed line %d: %s", "an empty line");
    // The check runs over the original length. The NULs met here are the spaces just cut, so they
    // are skipped, while tabs and other control bytes are refused.
    for (char *c = rd->buf; c < rd->buf + len; c++)
        if ((unsigned char)*c < 32 && *c != '\0') return refuse(rd, "malformed line %d: %s", "a control character");
    return 1;
}

// A whole decimal number in [lo, hi]: digits only, no sign.
static int number(const char *s, long long lo, long long hi, long long *v) {
    // At most 12 digits keeps x below 10^12, so the loop cannot overflow. Leading zeros pass, so
    // "007" reads as 7.
    if (*s == '\0' || strlen(s) > 12) return 0;
    long long x = 0;
    for (const char *p = s; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        x = x * 10 + (*p - '0');
    }
    if (x < lo || x > hi) return 0;
    *v = x;
    return 1;
}

static int hex64(const char *s, uint64_t *v) {
    // Exactly 16 lowercase hex digits, the form write_hash prints, are accepted; uppercase is
    // refused.
    if (strlen(s) != 16) return 0;
    uint64_t x = 0;
    for (const char *p = s; *p; p++) {
        int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10 : -1;
        if (d < 0) return 0;
        x = x << 4 | (uint64_t)d;
    }
    *v = x;
    return 1;
}

// The next line, which must be "KEY VALUE..." with words words in all; -1 refused.
static int expect(READER *rd, const char *key, int words) {
    int got = next_line(rd);
    if (got < 0) return -1;
    if (got == 0) return refuse(rd, "truncated: the file ends after line %d, before its %s line", key);
    if (strcmp(rd->words[0], key) != 0) return refuse(rd, "malformed line %d: %s expected", key);
    // The count of words includes the key itself.
    if (rd->word_count != words) return refuse(rd, "malformed line %d: %s takes another number of words", key);
    return 0;
}

static int expect_number(READER *rd, const char *key, long long lo, long long hi, long long *v) {
    if (expect(rd, key, 2) != 0) return -1;
    if (!number(rd->words[1], lo, hi, v)) return refuse(rd, "malformed line %d: %s out of its range", key);
    return 0;
}

static int parse_inputs(READER *rd, RUN *r, long long count) {
    long long steps = 0;
    for (long long i = 0; i < count; i++) {
        int got = next_line(rd);
        if (got < 0) return -1;
        if (got == 0) return refuse(rd, "truncated: the file ends after line %d, %s", "within its inputs");
        int trailing = strcmp(rd->words[0], "p") == 0;
        if (!trailing && strcmp(rd->words[0], "t") != 0)
            return refuse(rd, "malformed line %d: %s", "an input expected");
        long long n = 0;
        int first = trailing ? 1 : 2;
        // A "t" line needs a count from 1 to RUN_STEPS_MAX and may have no masks. For example, "t
        // 5" is five updates with no polls between them. A "p" line needs at least one mask and
        // must be the last input line.
        if (!trailing && (rd->word_count < 2 || !number(rd->words[1], 1, RUN_STEPS_MAX, &n)))
            return refuse(rd, "malformed line %d: %s", "a count of updates out of its range");
        if (trailing && (rd->word_count < 2 || i != count - 1))
            return refuse(rd, "malformed line %d: %s", "the polls after the last update come last, one or more");
        int masks[RUN_POLLS_MAX];
        int polls = rd->word_count - first;
        for (int p = 0; p < polls; p++) {
            long long m = 0;
            if (!number(rd->words[first + p], 0, INPUT_ALL, &m))
                return refuse(rd, "malformed line %d: %s", "an input mask out of its range");
            masks[p] = (int)m;
        }
        // n stays 0 for a "p" line. For example, the lines "t 3 1" and "t 2" add up to 5 updates.
        steps += n;
        if (steps > RUN_STEPS_MAX) {
            snprintf(rd->why, rd->why_size, "too long: by line %d, more than the %lu updates a run may have", rd->line,
                     (unsigned long)RUN_STEPS_MAX);
            return -1;
        }
        // Reading never merges lines: each line becomes one input exactly as written.
        if (make_room((void **)&r->inputs, r->input_count, &r->input_room, sizeof(RUN_INPUT)) != 0)
            return refuse(rd, "line %d: %s", "out of memory");
        RUN_INPUT *in = &r->inputs[r->input_count++];
        memset(in, 0, sizeof *in);
        in->count = (int)n;
        in->polls = polls;
        memcpy(in->masks, masks, sizeof(int) * (size_t)polls);
    }
    return 0;
}

static int parse_hashes(READER *rd, RUN *r, long long count) {
    for (long long i = 0; i < count; i++) {
        long long tick = 0;
        uint64_t h = 0;
        if (expect(rd, "h", 3) != 0) return -1;
        // Hash ticks must rise strictly, starting above 0, and each must be a multiple of
        // RUN_HASH_EVERY, as run_ticked records them.
        int after = r->hash_count > 0 ? r->hashes[r->hash_count - 1].tick : 0;
        if (!number(rd->words[1], after + 1, RUN_STEPS_MAX, &tick) || tick % RUN_HASH_EVERY != 0)
            return refuse(rd, "malformed line %d: %s", "a hash's tick out of its order");
        if (!hex64(rd->words[2], &h)) return refuse(rd, "malformed line %d: %s", "a hash is 16 hex digits");
        if (add_hash(r, (int)tick, h) != 0) return refuse(rd, "line %d: %s", "out of memory");
    }
    return 0;
}

static int parse(READER *rd, RUN *r) {
    long long v = 0;
    if (expect(rd, "roofrunner-run", 2) != 0) return -1;
    // Any number up to a million is read before the comparison, so a malformed version and a wrong
    // version give different reasons.
    if (!number(rd->words[1], 1, 1000000, &v)) return refuse(rd, "malformed line %d: %s", "a format version");
    if (v != RUN_FORMAT) return refuse(rd, "line %d: %s", "another version of the run format");
    if (expect_number(rd, "rules", 1, 1000000, &v) != 0) return -1;
    if (v != RULES_REVISION) {
        snprintf(rd->why, rd->why_size,
                 "another rules revision: the run was made under revision %d, these rules are revision %d", (int)v,
                 RULES_REVISION);
        return -1;
    }
    r->rules = (int)v;
    if (expect(rd, "level", 2) != 0) return -1;
    // The name is one word capped at WORD_MAX, and level_name_leaves_folder must pass it.
    if (strlen(rd->words[1]) > WORD_MAX || level_name_leaves_folder(rd->words[1]))
        return refuse(rd, "malformed line %d: %s", "not a level's name");
    snprintf(r->level, sizeof r->level, "%s", rd->words[1]);
    // Places count from 1, as run_level_started writes current_level + 1; run_replay subtracts 1.
    if (expect_number(rd, "place", 1, MAX_LEVELS, &v) != 0) return -1;
    r->place = (int)v;
    if (expect(rd, "level-sha256", 2) != 0) return -1;
    const char *sha = rd->words[1];
    if (strlen(sha) != 64 || strspn(sha, "0123456789abcdef") != 64)
        return refuse(rd, "malformed line %d: %s", "a SHA-256 is 64 hex digits");
    snprintf(r->level_sha256, sizeof r->level_sha256, "%s", sha);
    if (expect(rd, "result", 2) != 0) return -1;
    r->result = -1;
    // The matched word's index becomes the result, and anything else leaves -1 and is refused.
    for (int k = 0; k < 3; k++)
        if (strcmp(rd->words[1], result_words[k]) == 0) r->result = k;
    if (r->result < 0) return refuse(rd, "malformed line %d: %s", "the result is completed, lost or left");
    if (expect_number(rd, "time-left", 0, RUN_STEPS_MAX, &v) != 0) return -1;
    r->time_left = (int)v;
    if (expect_number(rd, "speed", 1, 100, &v) != 0) return -1;
    r->speed = (int)v;
    if (expect_number(rd, "inputs", 0, RUN_INPUTS_MAX, &v) != 0) return -1;
    if (parse_inputs(rd, r, v) != 0) return -1;
    if (expect_number(rd, "hashes", 0, RUN_HASHES_MAX, &v) != 0) return -1;
    if (parse_hashes(rd, r, v) != 0) return -1;
    if (expect(rd, "final", 3) != 0) return -1;
    int after = r->hash_count > 0 ? r->hashes[r->hash_count - 1].tick : 0;
    // The final tick may equal the last hash's tick but not come before it, while the hashes
    // themselves rise strictly.
    if (!number(rd->words[1], after, RUN_STEPS_MAX, &v) || !hex64(rd->words[2], &r->end_hash))
        return refuse(rd, "malformed line %d: %s", "the final tick and hash");
    r->end_tick = (int)v;
    if (expect(rd, "end", 1) != 0) return -1;
    // Only the end of the text may follow "end". A single final line feed is consumed with that
    // line, so it passes.
    int more = next_line(rd);
    if (more < 0) return -1;
    if (more > 0) return refuse(rd, "malformed line %d: %s", "more after the end line");
    return 0;
}

RUN *run_parse(const char *text, size_t n, char *why, size_t why_size) {
    // why is emptied first. Every failure returns nullptr with a reason, and a partly filled run
    // is destroyed.
    if (why_size > 0) why[0] = '\0';
    // The size is refused before anything is allocated or read.
    if (n > (size_t)RUN_FILE_MAX) {
        snprintf(why, why_size, "too long: %lu bytes, more than the %ld a run may have", (unsigned long)n,
                 RUN_FILE_MAX);
        return nullptr;
    }
    RUN *r = run_create();
    if (r == nullptr) {
        snprintf(why, why_size, "out of memory");
        return nullptr;
    }
    READER rd = {};
    rd.text = text;
    rd.n = n;
    rd.why = why;
    rd.why_size = why_size;
    if (parse(&rd, r) != 0) {
        run_destroy(r);
        return nullptr;
    }
    return r;
}

RUN *run_load(const char *path, char *why, size_t why_size) {
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        snprintf(why, why_size, "cannot open %s", path);
        return nullptr;
    }
    // One byte beyond the bound tells a file that is too long without reading the rest.
    char *text = (char *)malloc((size_t)RUN_FILE_MAX + 1);
    size_t n = text ? fread(text, 1, (size_t)RUN_FILE_MAX + 1, f) : 0;
    int unread = ferror(f);  // a folder opens, and reads as an error
    fclose(f);
    if (text == nullptr || unread) {
        if (text)
            snprintf(why, why_size, "cannot read %s", path);
        else
            snprintf(why, why_size, "out of memory");
        free(text);
        return nullptr;
    }
    RUN *r = nullptr;
    // More than RUN_FILE_MAX bytes read means the file had at least one byte past the bound.
    if (n > (size_t)RUN_FILE_MAX)
        snprintf(why, why_size, "too long: more than the %ld bytes a run may have", RUN_FILE_MAX);
    else
        r = run_parse(text, n, why, why_size);
    free(text);
    return r;
}

// ---- recording

static char *record_folder = nullptr;
// Numbers the saved files and is reset by run_record_to. It counts every recorded level that ends,
// kept or not, so the numbers of the written files can skip.
static int runs_started = 0;
static int replaying = 0;           // recording for a replay, into memory only
static RUN *recording = nullptr;    // the level's run as it is played
static RUN *replayed = nullptr;     // a replay's run, once its level ended
// Masks of the polls since the last update; run_updated files them with the update, and
// run_level_ended files any left over as the trailing polls.
static int pending[RUN_POLLS_MAX];  // the polls since the last update
static int pending_count = 0;
// Updates recorded in the current level, checked against RUN_STEPS_MAX.
static long long steps = 0;
// Once set, nothing more is added to the run and it is not saved, though the level plays on.
static const char *spoiled = nullptr;  // why the run cannot be kept

// A run being recorded is dropped unsaved. A null or empty folder stops recording, and any other
// folder is copied.
void run_record_to(const char *folder) {
    run_destroy(recording);
    recording = nullptr;
    free(record_folder);
    record_folder = folder && folder[0] ? strdup(folder) : nullptr;
    runs_started = 0;
}

void run_level_started() {
    run_destroy(recording);
    recording = nullptr;
    // Recording happens only with a folder set or during a replay. The replay does not hash the
    // level's files here because run_replay has already checked them.
    if (record_folder == nullptr && !replaying) return;
    recording = run_create();
    if (recording == nullptr) return;
    const char *name = levels[current_level]->name;
    snprintf(recording->level, sizeof recording->level, "%s", name ? name : "");
    recording->place = current_level + 1;
    if (!replaying && level_sha256(recording->level, recording->level_sha256) != 0) recording->level_sha256[0] = '\0';
    pending_count = 0;
    steps = 0;
    spoiled = nullptr;
}

void run_polled(int mask) {
    if (recording == nullptr) return;
    // A poll past RUN_POLLS_MAX spoils the run and is dropped.
    if (pending_count == RUN_POLLS_MAX) {
        spoiled = "more polls between two updates than a run holds";
        return;
    }
    pending[pending_count++] = mask;
}

void run_updated() {
    if (recording == nullptr) return;
    // Updates are still counted after the run is spoiled.
    if (++steps > RUN_STEPS_MAX) spoiled = "more updates than a run holds";
    if (!spoiled && add_input(recording, 1, pending, pending_count) != 0) spoiled = "out of memory";
    pending_count = 0;
}

void run_ticked() {
    // A hash is taken only on ticks that are multiples of RUN_HASH_EVERY.
    if (recording == nullptr || elapsed_ticks % RUN_HASH_EVERY != 0) return;
    if (!spoiled && add_hash(recording, elapsed_ticks, run_state_hash()) != 0) spoiled = "out of memory";
}

static void run_save(RUN *r) {
    char path[2 * PATH_BUF];
    runs_started++;
    // The name is the folder, the separator, a three-digit count and the level name. For example,
    // the third run, on level "roof", is "003-roof.run".
    snprintf(path, sizeof path, "%s%c%03d-%s.run", record_folder, PATH_SEP, runs_started, r->level);
    if (spoiled) {
        log_printf("Run not recorded: %s", spoiled);
        return;
    }
    FILE *f = fopen(path, "w");
    int failed = f == nullptr || run_write(r, f) != 0;
    if (f && fclose(f) != 0) failed = 1;
    if (failed) log_printf("Run not written: %s", path);
}

void run_level_ended() {
    RUN *r = recording;
    if (r == nullptr) return;
    recording = nullptr;
    // Polls left after the last update become the trailing input with count 0, written as a "p"
    // line.
    if (pending_count > 0 && !spoiled && add_input(r, 0, pending, pending_count) != 0) spoiled = "out of memory";
    pending_count = 0;
    // Losing takes precedence over completing. A level that ended otherwise (by ESC or by closing)
    // reads as left.
    r->result = game_over ? RUN_LOST : level_complete || game_won ? RUN_COMPLETED : RUN_LEFT;
    r->time_left = time_left;
    r->end_tick = elapsed_ticks;
    r->end_hash = run_state_hash();
    // In a replay the run is kept in memory for run_replay to compare and is never saved.
    if (replaying) {
        run_destroy(replayed);
        replayed = r;
        return;
    }
    run_save(r);
    run_destroy(r);
}

// ---- playing back

static void verdict(RUN_VERDICT *v, int tick, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// This sets the reason and tick but not passed; run_replay clears passed whenever drift_tick is 0
// or more.
static void verdict(RUN_VERDICT *v, int tick, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(v->why, sizeof v->why, fmt, ap);
    va_end(ap);
    v->drift_tick = tick;
}

// Plays the run's inputs; 1 if the level ended exactly on its last one.
static int play_inputs(const RUN *r, int *ended_early) {
    *ended_early = 0;
    // Each step applies its polls and then one update. replayed turns non-null as soon as the
    // level ends, during a poll or an update. ended_early stays 0 only if that happens on the last
    // poll of a trailing "p" line or on the last update of the final "t" line.
    for (int i = 0; i < r->input_count; i++) {
        const RUN_INPUT &in = r->inputs[i];
        int count = in.count > 0 ? in.count : 1;
        for (int c = 0; c < count; c++) {
            int last_step = i == r->input_count - 1 && c == count - 1;
            for (int p = 0; p < in.polls; p++) {
                game_apply_input(in.masks[p]);
                if (replayed) {
                    *ended_early = !(last_step && p == in.polls - 1 && in.count == 0);
                    return 1;
                }
            }
            // A trailing "p" line applies its polls once and makes no update.
            if (in.count == 0) break;
            game_update();
            if (replayed) {
                *ended_early = !last_step;
                return 1;
            }
        }
    }
    return 0;
}

static void compare(const RUN *r, const RUN *got, RUN_VERDICT *v) {
    // Hashes are compared pair by pair in order. The first pair that differs reports the earlier
    // of its two ticks.
    for (int i = 0; i < r->hash_count || i < got->hash_count; i++) {
        if (i >= got->hash_count) {
            verdict(v, r->hashes[i].tick, "drifts at tick %d: the replay's level ended at tick %d", r->hashes[i].tick,
                    got->end_tick);
            return;
        }
        if (i >= r->hash_count) {
            verdict(v, got->hashes[i].tick, "drifts at tick %d: the run ended at tick %d, the replay plays on",
                    got->hashes[i].tick, r->end_tick);
            return;
        }
        if (r->hashes[i].tick != got->hashes[i].tick || r->hashes[i].hash != got->hashes[i].hash) {
            int tick = r->hashes[i].tick < got->hashes[i].tick ? r->hashes[i].tick : got->hashes[i].tick;
            verdict(v, tick, "drifts at tick %d: the state differs from the run's", tick);
            return;
        }
    }
    // The end tick, end hash, result and time left are compared only once every hash has matched.
    if (r->end_tick != got->end_tick || r->end_hash != got->end_hash || r->result != got->result ||
        r->time_left != got->time_left) {
        int tick = r->end_tick < got->end_tick ? r->end_tick : got->end_tick;
        verdict(v, tick,
                "drifts at tick %d: the replay ends %s at tick %d with %d ticks left, the run %s at tick %d with %d",
                tick, result_words[got->result], got->end_tick, got->time_left, result_words[r->result], r->end_tick,
                r->time_left);
        return;
    }
    v->passed = 1;
    snprintf(v->why, sizeof v->why, "%s at tick %d with %d ticks left, %d hashes the same", result_words[r->result],
             r->end_tick, r->time_left, r->hash_count);
}

void run_replay(const RUN *r, RUN_VERDICT *v) {
    v->passed = 0;
    v->drift_tick = -1;
    v->why[0] = '\0';
    // The level's end changes screens as play does, and a screen entered would take the place of one shown.
    if (current_state != -1) {
        verdict(v, -1, "a run is replayed only when no screen is shown");
        return;
    }
    int index = r->place - 1;
    if (index < 0 || index >= level_count || levels[index] == nullptr || levels[index]->name == nullptr ||
        strcmp(levels[index]->name, r->level) != 0) {
        verdict(v, -1, "another level list: %s is not level %d of it", r->level, r->place);
        return;
    }
    if (!level_attr_playable(levels[index]->attr)) {
        verdict(v, -1, "level %s does not load", r->level);
        return;
    }
    char sha[65];
    if (level_sha256(r->level, sha) != 0 || strcmp(sha, r->level_sha256) != 0) {
        verdict(v, -1, "another level's hash: the run was made on %s's files with SHA-256 %s, these have %s", r->level,
                r->level_sha256, sha[0] ? sha : "none");
        return;
    }

    // Played as the last level of a list that ends with it, on no screen, so that reaching the engine ends the run
    // and the screens it changes to are left again below.
    const int state = current_state, before = previous_state, changes = transition_count, count = level_count,
              level = current_level, overlay = help_overlay;
    // A run being recorded meanwhile waits, untouched.
    RUN *live = recording;
    int live_pending[RUN_POLLS_MAX];
    memcpy(live_pending, pending, sizeof pending);
    const int live_pending_count = pending_count;
    const long long live_steps = steps;
    const char *live_spoiled = spoiled;
    recording = nullptr;
    current_state = -1;
    // Cutting the list to end at this level makes completing it raise game_won, so check_game_won
    // ends the level instead of level_next starting another.
    level_count = index + 1;
    current_level = index;
    help_overlay = 0;
    replaying = 1;
    run_destroy(replayed);
    replayed = nullptr;
    // With replaying set, this records into memory through run_level_started.
    level_start(index);
    int ended_early = 0;
    int ended = play_inputs(r, &ended_early);
    // A run left without ESC was left by the window's close button, after its last input.
    if (!ended && r->result == RUN_LEFT) game_close();
    // If the level never ended, level_end below ends it and files its run into replayed. replayed
    // can then be null only if run_create failed, hence the out-of-memory verdict.
    int still_playing = replayed == nullptr;
    if (still_playing) level_end();
    replaying = 0;
    recording = live;
    memcpy(pending, live_pending, sizeof pending);
    pending_count = live_pending_count;
    steps = live_steps;
    spoiled = live_spoiled;
    // The level's end may have entered the game-over, victory or menu screen. That screen is left
    // before the saved screen state is restored.
    if (current_state != -1) state_exit();
    current_state = state;
    previous_state = before;
    transition_count = changes;
    level_count = count;
    current_level = level;
    help_overlay = overlay;
    RUN *got = replayed;
    replayed = nullptr;
    if (got == nullptr) {
        verdict(v, -1, "out of memory");
        return;
    }
    compare(r, got, v);
    // A run that matches still fails if the replay outlived its inputs or ended before the last of
    // them.
    if (v->passed && still_playing)
        verdict(v, got->end_tick, "drifts at tick %d: the replay still plays when the run's inputs end", got->end_tick);
    else if (v->passed && ended_early)
        verdict(v, got->end_tick, "drifts at tick %d: the level ended there, but the run goes on", got->end_tick);
    // Any verdict with a tick of 0 or more is a drift, so passed is cleared.
    if (v->drift_tick >= 0) v->passed = 0;
    run_destroy(got);
}
