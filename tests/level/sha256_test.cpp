// tests/level/sha256_test.cpp — SHA-256 against published and computed vectors, fed whole and in pieces that
// cross its 64-byte blocks; and the hash of a level's files, which follows the files the level reads and no other.
#include "level/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "level/level.h"
#include "support/fixtures.h"

namespace {

// Feeds data to sha256_add in chunks of piece bytes, with the last chunk shorter. For example, 65
// bytes with piece 63 go in as 63 then 2, so a 64-byte block boundary falls inside one call.
// Returns the 64 hex digits.
std::string hex_of(const std::string &data, size_t piece) {
    SHA256 s;
    sha256_begin(&s);
    for (size_t at = 0; at < data.size(); at += piece)
        sha256_add(&s, data.data() + at, std::min(piece, data.size() - at));
    unsigned char digest[32];
    sha256_end(&s, digest);
    // Room for 64 hex digits plus the closing NUL that the conversion to std::string on return
    // relies on.
    char hex[65];
    sha256_hex(digest, hex);
    return hex;
}

TEST(Sha256, KnownVectors) {
    struct Case {
        const char *name;
        std::string data;
        const char *hex;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks of padding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // The lengths either side of where the length field stops fitting in the last block.
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63 bytes", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"65 bytes", std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {"120 bytes", std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // A piece of 1000000 passes even the longest case in a single call, and 1 feeds byte by byte.
    // 63 and 65 make the chunk edges fall just before and just after the block edges.
    for (const Case &c : cases)
        for (size_t piece : {(size_t)1000000, (size_t)1, (size_t)63, (size_t)65}) {
            // Labels any failure with the case and the chunk size, because one digest is checked
            // eight times.
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(hex_of(c.data, piece), c.hex);
        }
}

// Each test gets a level lv. Its level.txt names an attr layer a.txt and a picture layer p.txt,
// and the folder also holds unused.txt, which no layer names.
class LevelHash : public testing::Test {
   protected:
    void SetUp() override {
        // Clears any Data left behind so that stale files cannot change the hash.
        remove_tree("Data");
        write_file("Data/Levels/lv/level.txt", "2\nattr a.txt\nascii p.txt\n");
        write_file("Data/Levels/lv/a.txt", "100 10 8 8 1\n3\n0 0 0 0\n60\n");
        write_file("Data/Levels/lv/p.txt", "2 1\n255 255 255\nab\n");
        write_file("Data/Levels/lv/unused.txt", "not named by the level\n");
    }
    void TearDown() override { remove_tree("Data"); }

    // Fails the test unless level_sha256 returns 0, then gives back the hex digits.
    std::string hash() {
        char hex[65];
        EXPECT_EQ(level_sha256("lv", hex), 0);
        return hex;
    }
};

TEST_F(LevelHash, FollowsEveryFileTheLevelReadsAndNoOther) {
    const std::string before = hash();
    ASSERT_EQ(before.size(), 64u);
    EXPECT_EQ(hash(), before);
    struct Case {
        const char *name, *file, *text;
        bool changes;
    } cases[] = {
        {"the layer list", "level.txt", "2\nattr a.txt\nascii p.txt\n\n", true},
        {"the attribute file", "a.txt", "100 10 8 8 1\n3\n0 0 0 0\n61\n", true},
        {"a picture layer", "p.txt", "2 1\n255 255 255\nba\n", true},
        {"a file no layer names", "unused.txt", "changed\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites all four files, undoing the previous case's edit, so each case differs from the
        // baseline in one file only.
        SetUp();
        std::string path = std::string("Data/Levels/lv/") + c.file;
        write_file(path, c.text);
        if (c.changes)
            EXPECT_NE(hash(), before);
        else
            EXPECT_EQ(hash(), before);
    }
}

TEST_F(LevelHash, AMissingLevelHasNone) {
    // Starts non-empty so the test can see that a failed call empties the buffer.
    char hex[65] = "x";
    EXPECT_EQ(level_sha256("absent", hex), -1);
    EXPECT_STREQ(hex, "");
    // A name holding .. is also refused with -1.
    EXPECT_EQ(level_sha256("../lv", hex), -1);
    // A named file that is missing is part of what the level is: the hash still comes, and differs.
    std::string before = hash();
    // Deletes the single picture file that level.txt still names.
    remove_tree("Data/Levels/lv/p.txt");
    EXPECT_NE(hash(), before);
}

}  // namespace
