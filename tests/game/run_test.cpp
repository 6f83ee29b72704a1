// tests/game/run_test.cpp — recorded runs: the file's text read back as written and every hostile file refused with
// its reason; runs recorded while the game plays scripted keys, played back by the rules to the same end and hashes;
// and a run with one input changed, which names the tick it drifts on.
#include "game/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/window.h"
#include "game/game.h"
#include "game/game_world.h"
#include "game/play.h"
#include "game/resources.h"
#include "states/states.h"
#include "support/fixtures.h"

namespace {

const std::string SHA(64, 'c');
const std::string GOOD = "roofrunner-run 1\nrules 1\nlevel a\nplace 1\nlevel-sha256 " + SHA +
                         "\nresult completed\ntime-left 100\nspeed 100\ninputs 3\nt 1\nt 63 1 1\np 64\nhashes 1\n"
                         "h 64 0123456789abcdef\nfinal 64 fedcba9876543210\nend\n";

std::string replaced(const std::string &text, const std::string &from, const std::string &to) {
    std::string s = text;
    size_t at = s.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from;
    else
        s.replace(at, from.size(), to);
    return s;
}

std::string written(const RUN *r) {
    char *buf = nullptr;
    size_t n = 0;
    FILE *f = open_memstream(&buf, &n);
    EXPECT_EQ(run_write(r, f), 0);
    fclose(f);
    std::string s(buf, n);
    free(buf);
    return s;
}

RUN *parsed(const std::string &text, std::string *why = nullptr) {
    char reason[256];
    RUN *r = run_parse(text.data(), text.size(), reason, sizeof reason);
    if (why) *why = reason;
    return r;
}

TEST(RunFile, ReadsBackAsWritten) {
    // Also a run that ends on an update, and one of a level with the longest name a level may have.
    for (const std::string &text : {GOOD, replaced(GOOD, "p 64\n", "t 2 0 0\n"),
                                    replaced(GOOD, "level a", "level " + std::string(WORD_MAX, 'n'))}) {
        RUN *r = parsed(text);
        ASSERT_NE(r, nullptr) << text;
        EXPECT_EQ(written(r), text);
        run_destroy(r);
    }
    RUN *r = parsed(GOOD);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->level, "a");
    EXPECT_EQ(r->place, 1);
    EXPECT_EQ(r->level_sha256, SHA);
    EXPECT_EQ(r->result, RUN_COMPLETED);
    EXPECT_EQ(r->time_left, 100);
    EXPECT_EQ(r->speed, 100);
    ASSERT_EQ(r->input_count, 3);
    EXPECT_EQ(r->inputs[1].count, 63);
    EXPECT_EQ(r->inputs[1].polls, 2);
    EXPECT_EQ(r->inputs[2].count, 0);  // the polls after the last update
    EXPECT_EQ(r->inputs[2].masks[0], INPUT_ESC);
    ASSERT_EQ(r->hash_count, 1);
    EXPECT_EQ(r->hashes[0].hash, 0x0123456789abcdefull);
    EXPECT_EQ(r->end_hash, 0xfedcba9876543210ull);
    run_destroy(r);

    // A file written in text mode on Windows ends its lines with CR LF.
    std::string crlf;
    for (char c : GOOD) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    r = parsed(crlf);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(written(r), GOOD);
    run_destroy(r);
}

TEST(RunFile, HostileFilesAreRefusedWithTheirReason) {
    std::string too_many_updates = replaced(GOOD, "t 63 1 1\n", "t 5000000 1 1\nt 1000000 0 0\n");
    too_many_updates = replaced(too_many_updates, "inputs 3", "inputs 4");
    struct Case {
        const char *name;
        std::string text, why;
    } cases[] = {
        {"empty", "", "truncated"},
        {"cut before its end line", replaced(GOOD, "end\n", ""), "truncated: the file ends after line 15"},
        {"cut within its inputs", GOOD.substr(0, GOOD.find("p 64")), "truncated: the file ends after line 11"},
        {"not a run", "<html>\n", "malformed line 1"},
        {"another format", replaced(GOOD, "roofrunner-run 1", "roofrunner-run 2"), "another version of the run format"},
        {"another rules revision", replaced(GOOD, "rules 1", "rules 2"), "another rules revision"},
        {"too many bytes", GOOD + std::string(RUN_FILE_MAX, '#'), "too long"},
        {"a line past its bound", replaced(GOOD, "level a", "level " + std::string(300, 'a')), "line 3 is too long"},
        {"more updates than a run holds", too_many_updates, "too long"},
        {"a mask out of range", replaced(GOOD, "t 63 1 1", "t 63 1 512"), "malformed line 11"},
        {"a negative count", replaced(GOOD, "t 63 1 1", "t -63 1 1"), "malformed line 11"},
        {"a count of none", replaced(GOOD, "t 63 1 1", "t 0 1 1"), "malformed line 11"},
        {"more polls than an update has", replaced(GOOD, "t 63 1 1", "t 63 1 1 1 1 1"), "malformed line 11"},
        {"a number past any int", replaced(GOOD, "time-left 100", "time-left 99999999999999999999"),
         "malformed line 7"},
        {"trailing polls before an update", replaced(replaced(GOOD, "t 1\n", "p 1\n"), "p 64\n", "t 1 64\n"),
         "malformed line 10"},
        {"hashes out of order",
         replaced(replaced(GOOD, "hashes 1", "hashes 2"), "h 64", "h 128 0123456789abcdef\nh 64"), "malformed line 15"},
        {"a hash off its tick", replaced(GOOD, "h 64", "h 65"), "malformed line 14"},
        {"a hash in capitals", replaced(GOOD, "0123456789abcdef", "0123456789ABCDEF"), "malformed line 14"},
        {"a level name that leaves its folder", replaced(GOOD, "level a", "level .."), "malformed line 3"},
        {"a short SHA-256", replaced(GOOD, SHA, SHA.substr(1)), "malformed line 5"},
        {"an unknown result", replaced(GOOD, "result completed", "result won"), "malformed line 6"},
        {"no speed", replaced(GOOD, "speed 100", "speed 0"), "malformed line 8"},
        {"more inputs said than given", replaced(GOOD, "inputs 3", "inputs 4"), "malformed line 12"},
        {"fewer inputs said than given", replaced(GOOD, "inputs 3", "inputs 2"), "malformed line 12: hashes expected"},
        {"more hashes said than any run has", replaced(GOOD, "hashes 1", "hashes 99999999"), "malformed line 13"},
        {"an end before its last hash", replaced(GOOD, "final 64", "final 10"), "malformed line 15"},
        {"more after the end line", GOOD + "t 1\n", "malformed line 17"},
        {"a NUL byte", replaced(GOOD, "level a", std::string("level a\0b", 9)), "malformed line 3"},
        {"a tab", replaced(GOOD, "t 1\n", "t\t1\n"), "malformed line 10"},
        {"two spaces", replaced(GOOD, "t 1\n", "t  1\n"), "malformed line 10"},
        {"a key missing", replaced(GOOD, "place 1\n", ""), "malformed line 4: place expected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        RUN *r = parsed(c.text, &why);
        EXPECT_EQ(r, nullptr);
        run_destroy(r);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A key buffer for the paused game's ENTER; the memory build has no keyboard driver.
std::deque<int> buffered;
int fake_keypressed() { return !buffered.empty(); }
int fake_readkey() {
    if (buffered.empty()) return 0;
    int k = buffered.front();
    buffered.pop_front();
    return k;
}

// What the scripts hold: the keys the live read turns into a poll's mask.
const struct {
    int bit, key;
} KEYS[] = {{INPUT_RIGHT, KEY_RIGHT}, {INPUT_SPACE, KEY_SPACE}, {INPUT_C, KEY_C},    {INPUT_PGUP, KEY_PGUP},
            {INPUT_PGDN, KEY_PGDN},   {INPUT_F1, KEY_F1},       {INPUT_ESC, KEY_ESC}};

class Runs : public testing::Test {
   protected:
    void SetUp() override {
        reset_game_state();
        remove_tree("Data");
        remove_tree("runs");
        remove_tree("gamelog.txt");
        make_dirs("runs");
        log_init();
        write_game_sprite_files();
        LevelDef a, b;
        a.cars = {CAR_COACH, CAR_COACH, CAR_COACH2, CAR_ENGINE};
        a.time_limit = 20;
        b.cars = {CAR_COACH3, CAR_COACH2, CAR_COACH2, CAR_COACH, CAR_COACH3, CAR_ENGINE};
        b.time_limit = 15;
        write_level("a", a);
        write_level("b", b);
        write_level_list({"a", "b"});
        install_keyboard_hooks(fake_keypressed, fake_readkey);
    }
    void TearDown() override {
        run_record_to(nullptr);
        state_exit();
        reset_states();
        levels_free();
        game_sprites_unload();
        clear_keys();
        help_overlay = 0;
        install_keyboard_hooks(nullptr, nullptr);
        buffered.clear();
        log_close();
    }

    static void enter_game() {
        change_state(STATE_MENU);
        change_state(STATE_GAME);
        ASSERT_EQ(current_state, STATE_GAME);
    }

    // Holds the keys for a number of ticks of the main loop, each an update and two polls; no poll reaches a
    // screen the game has left. False once the screen changed.
    static bool hold(int keys, int ticks) {
        for (const auto &k : KEYS) key[k.key] = (keys & k.bit) ? 1 : 0;
        for (int t = 0; t < ticks; t++) {
            int state = current_state;
            game_update();
            for (int p = 0; p < 2 && current_state == state; p++) game_input();
            if (current_state != state) return false;
        }
        return true;
    }

    // The scripted play of level a: run and jump, crouch, look up and down, pause under F1, and on to the engine.
    static void play_level_a_with_everything() {
        ASSERT_TRUE(hold(INPUT_RIGHT, 40));
        ASSERT_TRUE(hold(INPUT_RIGHT | INPUT_SPACE, 1));
        ASSERT_TRUE(hold(INPUT_RIGHT, 30));
        ASSERT_TRUE(hold(INPUT_C, 10));
        ASSERT_TRUE(hold(INPUT_RIGHT | INPUT_PGUP, 5));
        ASSERT_TRUE(hold(INPUT_RIGHT | INPUT_PGDN, 5));
        ASSERT_TRUE(hold(INPUT_F1, 1));
        ASSERT_EQ(help_overlay, 1);
        ASSERT_TRUE(hold(INPUT_RIGHT, 50));  // paused: held keys do nothing
        buffered = {KEY_ENTER << 8 | 13};
        ASSERT_TRUE(hold(INPUT_RIGHT, 20));
        ASSERT_EQ(help_overlay, 0);
        // Another window takes the focus: paused as by F1, until ENTER.
        focus_lost = 1;
        ASSERT_TRUE(hold(INPUT_RIGHT, 5));
        ASSERT_EQ(help_overlay, 1);
        buffered = {KEY_ENTER << 8 | 13};
        for (int t = 0; t < 64 * 20 && current_level == 0; t++) ASSERT_TRUE(hold(INPUT_RIGHT, 1));
        ASSERT_EQ(current_level, 1) << "level a was not completed";
    }

    // Replays a run file over the Data folder as the checker does: the list and sprites loaded.
    static RUN_VERDICT replay(const RUN *r) {
        RUN_VERDICT v = {};
        state_exit();
        current_state = -1;
        EXPECT_EQ(levels_load(), 0);
        EXPECT_EQ(game_sprites_load(), 0);
        run_replay(r, &v);
        game_sprites_unload();
        levels_free();
        return v;
    }

    static RUN *load(const std::string &path) {
        char why[256] = "";
        RUN *r = run_load(path.c_str(), why, sizeof why);
        EXPECT_NE(r, nullptr) << path << ": " << why;
        return r;
    }

    static long long updates_of(const RUN *r) {
        long long n = 0;
        for (int i = 0; i < r->input_count; i++) n += r->inputs[i].count;
        return n;
    }

    // Five runs: a completed with everything, b left with ESC, a lost standing still, a left by the close button, and
    // a left by it before its first update.
    static void record_runs() {
        run_record_to("runs");
        enter_game();
        play_level_a_with_everything();
        ASSERT_TRUE(hold(INPUT_RIGHT, 30));
        ASSERT_FALSE(hold(INPUT_ESC, 1));
        ASSERT_EQ(current_state, STATE_MENU);
        enter_game();
        for (int t = 0; t < 64 * 30 && current_state == STATE_GAME; t++) hold(0, 1);
        ASSERT_EQ(current_state, STATE_GAME_OVER);
        enter_game();
        ASSERT_TRUE(hold(INPUT_RIGHT, 10));
        game_close();
        enter_game();
        game_close();
        run_record_to(nullptr);
    }
};

TEST_F(Runs, EachLevelsRunReplaysToItsResultAndHashes) {
    record_runs();
    struct Case {
        const char *file;
        int result;
        const char *level;
    } cases[] = {
        {"runs/001-a.run", RUN_COMPLETED, "a"}, {"runs/002-b.run", RUN_LEFT, "b"}, {"runs/003-a.run", RUN_LOST, "a"},
        {"runs/004-a.run", RUN_LEFT, "a"},      {"runs/005-a.run", RUN_LEFT, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        RUN *r = load(c.file);
        if (r == nullptr) continue;
        EXPECT_EQ(r->result, c.result);
        EXPECT_STREQ(r->level, c.level);
        EXPECT_EQ(r->speed, RUN_SPEED);
        EXPECT_EQ(r->hash_count, r->end_tick / RUN_HASH_EVERY);
        RUN_VERDICT v = replay(r);
        EXPECT_TRUE(v.passed) << v.why;
        EXPECT_EQ(v.drift_tick, -1) << v.why;
        run_destroy(r);
    }
    EXPECT_EQ(read_file("runs/006-a.run"), "");

    // The pauses under the help page are in the run, and cost no tick: after F1 the 50 updates held under the page
    // and the one whose poll took ENTER; after the focus was lost the 4 updates after the one it went in, and again
    // the one whose poll took ENTER.
    RUN *r = load("runs/001-a.run");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(updates_of(r) - r->end_tick, 51 + 5);
    run_destroy(r);
    // The run left with ESC ends on that poll, after its last update.
    r = load("runs/002-b.run");
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->input_count, 0);
    const RUN_INPUT &last = r->inputs[r->input_count - 1];
    EXPECT_EQ(last.count, 0);
    EXPECT_EQ(last.masks[last.polls - 1], INPUT_ESC);
    run_destroy(r);
}

TEST_F(Runs, OneInputChangedNamesTheTickItDriftsOn) {
    record_runs();
    RUN *r = load("runs/001-a.run");
    ASSERT_NE(r, nullptr);
    // The jump: its polls come before update s; without it the state differs from then on, and the first hash
    // after it names the drift.
    long long s = 0;
    int jump = -1;
    for (int i = 0; i < r->input_count && jump < 0; i++) {
        s += r->inputs[i].count;
        if (r->inputs[i].polls == 2 && r->inputs[i].masks[0] == (INPUT_RIGHT | INPUT_SPACE)) jump = i;
    }
    ASSERT_GE(jump, 0);
    ASSERT_EQ(r->inputs[jump].count, 1);
    r->inputs[jump].masks[0] = r->inputs[jump].masks[1] = INPUT_RIGHT;
    int want = (int)((s + RUN_HASH_EVERY - 1) / RUN_HASH_EVERY * RUN_HASH_EVERY);
    RUN_VERDICT v = replay(r);
    EXPECT_FALSE(v.passed);
    EXPECT_EQ(v.drift_tick, want) << v.why;
    EXPECT_NE(std::string(v.why).find("drifts at tick " + std::to_string(want)), std::string::npos) << v.why;
    run_destroy(r);
}

TEST_F(Runs, ARunIsBelievedOnlyOfItsOwnLevelAndClaim) {
    struct Case {
        const char *name;
        void (*edit)(RUN *r);
        void (*data)();
        const char *why;
        bool names_tick;
    } cases[] = {
        {"the clock it claims", [](RUN *r) { r->time_left += 64; }, [] {}, "drifts at tick", true},
        {"the result it claims", [](RUN *r) { r->result = RUN_LOST; }, [] {}, "drifts at tick", true},
        {"a hash", [](RUN *r) { r->hashes[1].hash ^= 1; }, [] {}, "drifts at tick 128", true},
        {"the end cut off", [](RUN *r) { r->input_count--; }, [] {}, "drifts at tick", true},
        {"an update more", [](RUN *r) { r->inputs[r->input_count - 1].count++; }, [] {}, "the run goes on", true},
        {"another level's files", [](RUN *) {},
         [] {
             LevelDef a;
             a.cars = {CAR_COACH, CAR_COACH, CAR_COACH2, CAR_ENGINE};
             a.time_limit = 21;
             write_level("a", a);
         },
         "another level's hash", false},
        {"another place in the list", [](RUN *) {},
         [] {
             write_level_list({"b", "a"});
         },
         "another level list", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        record_runs();
        RUN *r = load("runs/001-a.run");
        if (r == nullptr) continue;
        c.edit(r);
        c.data();
        RUN_VERDICT v = replay(r);
        EXPECT_FALSE(v.passed);
        EXPECT_NE(std::string(v.why).find(c.why), std::string::npos) << v.why;
        EXPECT_EQ(v.drift_tick >= 0, c.names_tick) << v.why;
        run_destroy(r);
    }
}

TEST_F(Runs, AShownScreenIsLeftAloneByAReplay) {
    record_runs();
    ASSERT_EQ(current_state, STATE_MENU);
    RUN *r = load("runs/002-b.run");  // left with ESC: its end would enter the title menu again
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(levels_load(), 0);
    ASSERT_EQ(game_sprites_load(), 0);
    RUN_VERDICT v = {};
    run_replay(r, &v);
    EXPECT_FALSE(v.passed);
    EXPECT_NE(std::string(v.why).find("no screen is shown"), std::string::npos) << v.why;
    EXPECT_EQ(current_state, STATE_MENU);
    game_sprites_unload();
    levels_free();
    run_destroy(r);
}

TEST_F(Runs, NothingIsWrittenUnlessAsked) {
    enter_game();
    play_level_a_with_everything();
    ASSERT_FALSE(hold(INPUT_ESC, 1));
    EXPECT_EQ(read_file("runs/001-a.run"), "");
    EXPECT_EQ(read_file("runs/001-b.run"), "");
    // The log holds what it held before runs were kept: no line of theirs.
    for (const std::string &line : log_messages()) EXPECT_EQ(line.find("Run"), std::string::npos) << line;
}

}  // namespace
