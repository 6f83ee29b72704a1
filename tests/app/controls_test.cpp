// tests/app/controls_test.cpp — the players' lists of controls say what GAME_CONTROLS (app/controls.h) says: the
// README, the man page, both zips' README.txt and the AppStream description. Each row of the table is a key followed
// by what it does ("SPACE jumps"), and where a list gives touch buttons or gamepads, the row's button and pad inputs
// on the same line. A list that drops a row or names a key or a button otherwise fails here, with the row.
#include "app/controls.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

struct Control {
    const char *action, *key, *touch, *pad, *does;
};

#define CONTROL_ROW(action, key, key_name, touch, pad, pad_name, does) {action, key_name, touch, pad_name, does},
const Control CONTROLS[] = {GAME_CONTROLS(CONTROL_ROW)};
#undef CONTROL_ROW

enum Markup { PLAIN, MARKDOWN, ROFF, XML };
enum Lists { KEYS = 0, TOUCH = 1, PADS = 2 };

struct Doc {
    const char *path;
    Markup markup;
    int lists;
};

// Every list of controls a player reads, and what it lists beside the keys: the desktops' give the gamepads, the
// browser's its touch buttons too, and so does the README; the AppStream text has room for one line of keys.
const Doc DOCS[] = {
    {"README.md", MARKDOWN, TOUCH | PADS},
    {"platforms/web/README.txt", PLAIN, TOUCH | PADS},
    {"platforms/windows/README.txt", PLAIN, PADS},
    {"platforms/linux/roofrunner.6.in", ROFF, PADS},
    {"platforms/linux/roofrunner.metainfo.xml.in", XML, KEYS},
};

std::string collapse(const std::string &s) {
    std::string out = std::regex_replace(s, std::regex(R"([ \t]+)"), " ");
    return std::regex_replace(out, std::regex(R"(^ | $)"), "");
}

// The text as lines of words, its markup taken away: a markdown table's row, a man page's item (.TP and the lines
// after it), an XML paragraph.
std::vector<std::string> lines_of(const std::string &text, Markup markup) {
    std::string t = text;
    if (markup == MARKDOWN) {
        t = std::regex_replace(t, std::regex(R"(\*\*|`|\|)"), " ");
    } else if (markup == XML) {
        t = std::regex_replace(t, std::regex(R"(\s*\n\s*)"), " ");
        t = std::regex_replace(t, std::regex(R"(</p>)"), "\n");
        t = std::regex_replace(t, std::regex(R"(<[^>]*>)"), " ");
    } else if (markup == ROFF) {
        std::istringstream in(t);
        std::string line, joined;
        while (std::getline(in, line)) {
            if (line.rfind(".TP", 0) == 0 || line.rfind(".PP", 0) == 0 || line.rfind(".SH", 0) == 0) {
                joined += "\n";
                continue;
            }
            line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ )"), "");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            line = std::regex_replace(line, std::regex(R"(\\&|")"), "");
            joined += line + " ";
        }
        t = joined;
    }
    std::vector<std::string> lines;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) lines.push_back(collapse(line));
    return lines;
}

// Takes WORDS out of LINE where they stand as words of their own; false if they are not there.
bool take(std::string &line, const std::string &words) {
    for (size_t at = line.find(words); at != std::string::npos; at = line.find(words, at + 1)) {
        size_t end = at + words.size();
        bool starts = at == 0 || !isalnum(static_cast<unsigned char>(line[at - 1]));
        bool ends = end == line.size() || !isalnum(static_cast<unsigned char>(line[end]));
        if (starts && ends) {
            line.erase(at, words.size());
            return true;
        }
    }
    return false;
}

// The rows of the table that TEXT does not say, each with what it should say.
std::vector<std::string> unsaid(const std::string &text, Markup markup, int lists) {
    std::vector<std::string> lines = lines_of(text, markup), wrong;
    for (const Control &c : CONTROLS) {
        const std::string phrase = std::string(c.key) + " " + c.does;
        bool said = false;
        for (std::string line : lines) {
            if (!take(line, phrase)) continue;
            if ((lists & PADS) && !take(line, c.pad)) continue;
            if ((lists & TOUCH) && *c.touch && !take(line, c.touch)) continue;
            said = true;
            break;
        }
        if (said) continue;
        std::string want = "\"" + phrase + "\"";
        if (lists & PADS) want += std::string(", with the pad's \"") + c.pad + "\"";
        if ((lists & TOUCH) && *c.touch) want += std::string(", with the touch button \"") + c.touch + "\"";
        wrong.push_back(std::string(c.action) + ": no line says " + want);
    }
    return wrong;
}

// A list as the table makes it, one row a line, in a markdown table with every column.
std::string made_from_table() {
    std::string text = "| Key | What it does | Touch button | Gamepad |\n|---|---|---|---|\n";
    for (const Control &c : CONTROLS)
        text += std::string("| ") + c.key + " | " + c.does + " | " + c.touch + " | " + c.pad + " |\n";
    return text;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ControlLists, EveryListSaysWhatTheTableSays) {
    for (const Doc &doc : DOCS) {
        SCOPED_TRACE(doc.path);
        std::string text = read_file(source_dir() + "/" + doc.path);
        ASSERT_FALSE(text.empty()) << "cannot read " << doc.path;
        for (const std::string &w : unsaid(text, doc.markup, doc.lists))
            ADD_FAILURE() << doc.path << ": " << w << " (the row of GAME_CONTROLS in src/app/controls.h)";
    }
}

// The check itself, on a list made from the table and on lists each broken one way.
TEST(ControlLists, AListThatDiffersFromTheTableFails) {
    const std::string good = made_from_table();
    ASSERT_TRUE(unsaid(good, MARKDOWN, TOUCH | PADS).empty());
    struct Case {
        const char *name, *from, *to, *row;
        int lists;
    } cases[] = {
        {"a row missing", "| PGDN | looks down |  | Right bumper (RB) |\n", "", "Look down", KEYS},
        {"a key named otherwise", "| PGUP |", "| PAGE UP |", "Look up", KEYS},
        {"a key a letter off", "| C | crouches", "| X | crouches", "Crouch", KEYS},
        {"what a key does said otherwise", "| jumps |", "| leaps |", "Jump", KEYS},
        {"a pad's button named otherwise", "| Start |", "| Options |", "OK", PADS},
        {"a pad's button missing", "| Y |", "| |", "Pause", PADS},
        {"a touch button named otherwise", "| Crouch |", "| Duck |", "Crouch", TOUCH},
        {"a touch button said only inside a pad's name", "| Back | Back (Select) |", "| | Back (Select) |", "Back",
         TOUCH | PADS},
        {"a pad's button on another row", "| A |\n", "| |\n| A |\n", "Jump", PADS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string broken = replaced(good, c.from, c.to);
        ASSERT_NE(broken, good) << "the case changes nothing";
        std::vector<std::string> wrong = unsaid(broken, MARKDOWN, c.lists);
        ASSERT_EQ(wrong.size(), 1u);
        EXPECT_EQ(wrong[0].rfind(std::string(c.row) + ":", 0), 0u) << wrong[0];
    }
}

// Each markup's lines: a man page's item, an XML paragraph and a plain line each say a row.
TEST(ControlLists, EachMarkupSaysARowOnALine) {
    struct Case {
        const char *name, *text;
        Markup markup;
        bool said;
    } cases[] = {
        {"a man page's item", ".TP\n.B SPACE\njumps over a gap.\n", ROFF, true},
        {"a man page's key without its words", ".TP\n.B SPACE\n.TP\njumps.\n", ROFF, false},
        {"an XML paragraph over lines", "<p>\n  Keys: RIGHT runs,\n  SPACE\n  jumps.\n</p>\n", XML, true},
        {"an XML key at a paragraph's end", "<p>SPACE</p>\n<p>jumps</p>\n", XML, false},
        {"a plain line", "    SPACE      jumps\n", PLAIN, true},
        {"a key inside another word", "BACKSPACE jumps\n", PLAIN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool said = true;
        for (const std::string &w : unsaid(c.text, c.markup, KEYS))
            if (w.rfind("Jump:", 0) == 0) said = false;
        EXPECT_EQ(said, c.said);
    }
}

}  // namespace
