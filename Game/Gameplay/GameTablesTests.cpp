// The table text format, the cipher and the user table's cell readers.
#include <gtest/gtest.h>

#include <regex>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameTables.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back((uint8_t)std::stoi(std::string(text + i, 2), nullptr, 16));
    return bytes;
}

const char kUserText[] = "Key\tNote\tValue\nbest\tBest score\t12\ncoins\tCoins\t340\ngifts\tGifts\t3\n"
                         "giftReady\tGift time\t2026:12:17:10:30:00\nrating\tRating\tNotRated\ncostume\tWorn\t2\n"
                         "owned\tOwned\t0,2,5";
} // namespace

TEST(GameTablesTest, AesOfTheStandardVectorAndTheMarker)
{
    const std::vector<uint8_t> key = Hex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> plain = Hex("00112233445566778899aabbccddeeff");
    auto cipher = WBSecurityCipher::EncryptBody(plain.data(), plain.size(), std::string(key.begin(), key.end()));
    ASSERT_TRUE(cipher);
    // The first block is the standard one; PKCS#7 adds a whole block of padding.
    ASSERT_EQ(cipher->size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(cipher->begin(), cipher->begin() + 16), Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    auto back = WBSecurityCipher::DecryptBody(cipher->data(), cipher->size(), std::string(key.begin(), key.end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);

    // Wrong key, cut body, bad key length: nothing, never a crash.
    EXPECT_FALSE(WBSecurityCipher::DecryptBody(cipher->data(), cipher->size(), "0123456789abcdeX"));
    EXPECT_FALSE(WBSecurityCipher::DecryptBody(cipher->data(), 17, std::string(key.begin(), key.end())));
    EXPECT_FALSE(WBSecurityCipher::EncryptBody(plain.data(), plain.size(), "short"));
    for (size_t length : {24u, 32u})
        EXPECT_TRUE(WBSecurityCipher::EncryptBody(plain.data(), plain.size(), std::string(length, 'k')));

    // Enciphered means longer than the marker and starting with it.
    const uint8_t* marker = WBSecurityCipher::kMarker;
    std::vector<uint8_t> exact(marker, marker + 4);
    EXPECT_FALSE(WBSecurityCipher::IsEncrypted(exact.data(), exact.size()));
    exact.push_back(0);
    EXPECT_TRUE(WBSecurityCipher::IsEncrypted(exact.data(), exact.size()));
    exact[0] ^= 1;
    EXPECT_FALSE(WBSecurityCipher::IsEncrypted(exact.data(), exact.size()));
    EXPECT_FALSE(WBSecurityCipher::IsEncrypted(nullptr, 0));
}

TEST(GameTablesTest, UserTableParsesAndSerializesByteIdentical)
{
    Table rows;
    ASSERT_TRUE(GameTables::ParseTable(kUserText, rows, GameLiterals::kUserKeyColumn));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(*rows[6].Find("Value"), "0,2,5");
    const std::vector<std::string> columns = {"Key", "Note", "Value"};
    std::string text;
    ASSERT_TRUE(GameTables::SerializeTable(&rows, text, &columns));
    EXPECT_EQ(text, kUserText);
    EXPECT_NE(text.back(), '\n');
}

TEST(GameTablesTest, HeaderSearchCleanupAndBadCells)
{
    TestConsoleCapture console;
    Table rows;
    // Lines before the header are skipped; a carriage return and a byte-order mark are cleaned.
    EXPECT_TRUE(GameTables::ParseTable("# notes\r\nfree text\r\nLastStage\tGroupA\r\n5\t1\r\n9\t2\r\n", rows, "LastStage"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[1].Find("GroupA"), "2");
    EXPECT_TRUE(GameTables::ParseTable("\xEF\xBB\xBFKey\tValue\nbest\t4", rows, ""));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0].Find("Key"), "best");

    // No header line: no rows, still true. No line at all: false.
    EXPECT_TRUE(GameTables::ParseTable("a\tb\n1\t2", rows, "Missing"));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(GameTables::ParseTable("\n\r\n", rows, "Key"));
    EXPECT_FALSE(GameTables::ParseTable("", rows, ""));

    // An extra cell and a repeated header name are logged and dropped; the rest of the row stays.
    EXPECT_TRUE(GameTables::ParseTable("A\tA\tB\n1\t2\t3\t4", rows, "A"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells.size(), 2u);
    EXPECT_EQ(*rows[0].Find("A"), "1");
    EXPECT_EQ(*rows[0].Find("B"), "3");
    EXPECT_TRUE(console.Contains("Table cell 3 of row 0 has no column of its own: dropped"));

    // A short row is written with empty cells; without columns an empty table is refused.
    EXPECT_TRUE(GameTables::ParseTable("A\tB\tC\n1", rows, "A"));
    std::string text;
    const std::vector<std::string> columns = {"A", "B", "C"};
    EXPECT_TRUE(GameTables::SerializeTable(&rows, text, &columns));
    EXPECT_EQ(text, "A\tB\tC\n1\t\t");
    Table none;
    EXPECT_FALSE(GameTables::SerializeTable(&none, text, nullptr));
    // A key column holding pattern characters is matched as text.
    EXPECT_TRUE(GameTables::ParseTable("x\ny.z*\tq\n1\t2", rows, "y.z*"));
    EXPECT_EQ(rows.size(), 1u);
}

TEST(GameTablesTest, CellReaders)
{
    struct IntCase
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    const IntCase ints[] = {{"12", true, 12},          {" -7 ", true, -7},        {"+3", true, 3},
                            {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
                            {"2147483648", false, 0},  {"", false, 0},          {"-", false, 0},
                            {"1e3", false, 0},         {"99999999999999999999", false, 0}};
    for (const IntCase& c : ints)
    {
        auto value = GameTables::ParseInt(c.text);
        EXPECT_EQ(value.has_value(), c.ok) << c.text;
        if (value && c.ok)
        {
            EXPECT_EQ(*value, c.value) << c.text;
        }
    }
    EXPECT_TRUE(GameTables::ParseDateRow("2024:2:29:23:59:59"));
    for (const char* bad : {"2023:2:29:0:0:0", "2024:13:1:0:0:0", "2024:1:1:24:0:0", "2024:1:1:0:0", "2024:1:1:0:0:0:0", "a:b:c:d:e:f", ""})
        EXPECT_FALSE(GameTables::ParseDateRow(bad)) << bad;
    EXPECT_EQ(*GameTables::ParseOwnedIds("0,2,5"), (std::vector<int32_t>{0, 2, 5}));
    for (const char* bad : {"", "1,", ",1", "1,x"})
        EXPECT_FALSE(GameTables::ParseOwnedIds(bad)) << bad;
}

// The reader's lines are exactly the line pattern's matches, whatever breaks, blank lines, lone
// CRs or odd bytes the text holds: each text reads as the same text rebuilt from those matches.
TEST(GameTablesTest, LinesAreTheMatchesOfTheLinePattern)
{
    const std::string texts[] = {
        "Key\tA\n1\t2",          "\n\nKey\tA\r\n1\t2\r\n\r\n3\t4\n", "Key\tA\r1\t2\r\r3", "x\nKey\tA\n\n\n5\t6\n",
        std::string("Key\tA\n1\0z\t2\n", 13), "\r\n\r\n", "Key\n\xEF\xBB\xBF" "7\r",   "Key\tA\tB\n\t\t\n",
    };
    const std::regex linePattern(GameLiterals::kLinePattern);
    for (const std::string& text : texts)
    {
        std::string rebuilt;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), linePattern); it != std::sregex_iterator(); ++it)
            rebuilt += (rebuilt.empty() ? "" : "\n") + it->str();
        Table fromText, fromMatches;
        const bool read = GameTables::ParseTable(text, fromText, "Key");
        EXPECT_EQ(read, GameTables::ParseTable(rebuilt, fromMatches, "Key")) << text;
        ASSERT_EQ(fromText.size(), fromMatches.size()) << text;
        for (size_t r = 0; r < fromText.size(); ++r)
            EXPECT_EQ(fromText[r].cells, fromMatches[r].cells) << text << " row " << r;
    }
}
