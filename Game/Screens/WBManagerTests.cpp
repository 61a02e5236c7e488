// The saved tables: first and later launches, enciphered copies, the cleanup flags, the save path
// and the user table's saves.
#include <fstream>
#include <iterator>
#include <map>

#include "Game/DeveloperLog.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/WBManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

using namespace GameTesting;
using namespace GameLiterals;

namespace
{
std::map<std::string, std::vector<uint8_t>>& Resources()
{
    static std::map<std::string, std::vector<uint8_t>> resources;
    return resources;
}
std::optional<std::vector<uint8_t>> FromResources(const std::string& path)
{
    auto found = Resources().find(path);
    if (found == Resources().end())
        return std::nullopt;
    return found->second;
}
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::vector<uint8_t> Enciphered(const std::string& text)
{
    auto body = WBSecurityCipher::EncryptBody((const uint8_t*)text.data(), text.size(), kTestKey);
    std::vector<uint8_t> bytes(4 + body->size());
    std::copy(WBSecurityCipher::kMarker, WBSecurityCipher::kMarker + 4, bytes.begin());
    std::copy(body->begin(), body->end(), bytes.begin() + 4);
    return bytes;
}

const std::string kUser = "Key\tNote\tValue\nbest\tBest\t12\ncoins\tCoins\t340\ngifts\tGifts\t3\n"
                          "giftReady\tGift time\t2026:12:17:10:30:00\nrating\tRating\tNotRated\ncostume\tWorn\t2\nowned\tOwned\t0,2";
const std::string kStage = "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n5\t0\t100\t1\t0\t2\t-\t0\t0\t0";

class WBManagerTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Resources().clear();
        Resources()[std::string(kResourcePathPrefix) + kUserTable] = Bytes(kUser);
        Resources()[std::string(kResourcePathPrefix) + kBeginnerStageTable] = Bytes(kStage);
        Resources()[std::string(kResourcePathPrefix) + kStageTable] = Enciphered(kStage);
        Resources()[std::string(kResourcePathPrefix) + kGroundTable] = Bytes("Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\tY");
        Resources()[std::string(kResourcePathPrefix) + kGiftTable] = Bytes("Gift\tWait\n0\t60");
        Resources()[std::string(kResourcePathPrefix) + kCostumeTable] = Bytes("Id\tName\n0\tPlain");
        Resources()[std::string(kResourcePathPrefix) + kConditionTable] = Bytes("Condition\tKind\n0\t1");
        WBManager::SetResourceSourceForTests(&FromResources);
        WBManager::CreateDefaultUserData();
    }
    void TearDown() override
    {
        WBManager::SetResourceSourceForTests(nullptr);
        GameTest::TearDown();
    }
    std::string SavedText(const char* table)
    {
        std::ifstream file(SaveFolder() + "/" + table + kFileNameSuffix, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void WriteSaved(const char* table, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(SaveFolder());
        std::ofstream file(SaveFolder() + "/" + table + kFileNameSuffix, std::ios::binary);
        file.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
};
} // namespace

TEST_F(WBManagerTest, SavePathIsAFolderOfTheGamesOwnInsideThePersistentFolder)
{
    EXPECT_EQ(WBManager::GetSavePath("a.tsv"), SaveFolder() + "/a.tsv");
    // On the device layout ("<container>/Documents") the folder sits in the container.
    ShellSetDocumentsPath((m_Folder + "/App/Documents").c_str());
    EXPECT_EQ(WBManager::GetSavePath("a.tsv"), m_Folder + "/App/" + kSaveFolderName + "/a.tsv");
}

TEST_F(WBManagerTest, FirstLaunchCopiesTheSevenTablesAndTheSecondReadsTheCopies)
{
    ASSERT_FALSE(std::filesystem::exists(SaveFolder()));
    WBManager::LoadTables();
    for (const char* table : {kUserTable, kBeginnerStageTable, kStageTable, kGroundTable, kGiftTable, kCostumeTable, kConditionTable})
        EXPECT_TRUE(std::filesystem::exists(SaveFolder() + "/" + table + kFileNameSuffix)) << table;
    EXPECT_EQ(WBManager::userTable.size(), 7u);
    EXPECT_EQ(WBManager::UserInt(UserRow::Coins), 340);
    // The enciphered resource is stored as plain text and parsed like the others.
    EXPECT_EQ(SavedText(kStageTable), kStage);
    ASSERT_EQ(WBManager::stageTable.size(), 1u);
    EXPECT_EQ(WBManager::CellInt(WBManager::stageTable, 0, "ChanceA"), 100);

    // The second launch reads the saved copies, not the resources.
    WriteSaved(kUserTable, Bytes("Key\tNote\tValue\nbest\tBest\t99"));
    Resources().clear();
    WBManager::LoadTables();
    EXPECT_EQ(WBManager::UserInt(UserRow::BestScore), 99);
    EXPECT_EQ(WBManager::groundTable.size(), 2u);
}

// The tables' text, their parse results and each write's path are a developer's log; a player's
// log only hears of a table that does not parse.
TEST_F(WBManagerTest, TablesArePrintedOnlyInTheDeveloperLog)
{
    {
        TestConsoleCapture console;
        WBManager::LoadTables();
        EXPECT_FALSE(console.Contains("LastStage\tGroupA")) << console.Text();
        EXPECT_FALSE(console.Contains("Table save path")) << console.Text();
        EXPECT_FALSE(console.Contains("parsed: True")) << console.Text();
    }
    {
        WriteSaved(kGroundTable, Bytes("\n"));
        TestConsoleCapture console;
        WBManager::LoadTables();
        EXPECT_TRUE(console.Contains("Table Ground parsed: False")) << console.Text();
    }
    setenv(kDeveloperLogVariable, "1", 1);
    {
        std::filesystem::remove_all(SaveFolder());
        TestConsoleCapture console;
        WBManager::LoadTables();
        EXPECT_TRUE(console.Contains(("Table " + std::string(kStageTable) + ":\n" + kStage).c_str())) << console.Text();
        EXPECT_TRUE(console.Contains("Table Gift parsed: True")) << console.Text();
        EXPECT_TRUE(console.Contains(("Table save path: " + SaveFolder() + "/" + kUserTable).c_str())) << console.Text();
    }
    unsetenv(kDeveloperLogVariable);
}

TEST_F(WBManagerTest, MarkedCopiesDecipherAndBrokenOnesFallBackToTheResource)
{
    TestConsoleCapture console;
    WriteSaved(kGiftTable, Enciphered("Gift\tWait\n0\t30"));
    WriteSaved(kUserTable, std::vector<uint8_t>(WBSecurityCipher::kMarker, WBSecurityCipher::kMarker + 4));
    std::vector<uint8_t> broken = Enciphered(kUser);
    broken.back() ^= 0x55;
    WriteSaved(kGroundTable, broken);
    WBManager::LoadTables();
    EXPECT_EQ(WBManager::CellInt(WBManager::giftTable, 0, "Wait"), 30);
    // Exactly the 4 marker bytes are text: no header line, no rows, and the file is kept.
    EXPECT_TRUE(WBManager::userTable.empty());
    // The damaged copy is logged, the resource is read and written over it.
    EXPECT_TRUE(console.Contains("is marked as enciphered but does not decipher"));
    ASSERT_EQ(WBManager::groundTable.size(), 2u);
    EXPECT_EQ(SavedText(kGroundTable), "Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\tY");
}

TEST_F(WBManagerTest, EachCleanupFlagDeletesItsFilesOnce)
{
    WBManager::LoadTables();
    WriteSaved(kStageTable, Bytes("LastStage\n77"));
    WriteSaved(kCostumeTable, Bytes("Id\n77"));
    // Later launches: the first deletes the stale copies once (and the resources come back)...
    WBManager::LoadTables();
    EXPECT_EQ(SavedText(kStageTable), kStage);
    EXPECT_EQ(SavedText(kCostumeTable), "Id\tName\n0\tPlain");
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(ManagedStringNew(kPrefCleanStageTables), 0), 1);
    // ...and with the flags set nothing is deleted again.
    WriteSaved(kStageTable, Bytes("LastStage\n77"));
    WriteSaved(kConditionTable, Bytes("Condition\n77"));
    WBManager::LoadTables();
    EXPECT_EQ(SavedText(kStageTable), "LastStage\n77");
    EXPECT_EQ(SavedText(kConditionTable), "Condition\n77");
}

TEST_F(WBManagerTest, SaveUserDataWritesTheLiveValuesAndKeepsTheOtherColumns)
{
    WBManager::LoadTables();
    Ref<Golf::GameManager> game = ManagedNew<Golf::GameManager>();
    game->bestScore = 31;
    game->coins = 7;
    Golf::GameManager::instance = game;
    EXPECT_TRUE(WBManager::SaveUserData());
    Golf::GameManager::instance = nullptr;
    EXPECT_EQ(SavedText(kUserTable), "Key\tNote\tValue\nbest\tBest\t31\ncoins\tCoins\t7\ngifts\tGifts\t3\n"
                                     "giftReady\tGift time\t2026:12:17:10:30:00\nrating\tRating\tNotRated\ncostume\tWorn\t2\nowned\tOwned\t0,2");
    // A damaged integer cell is a format error of the running method, and nothing saved is lost.
    WBManager::SetUserValue(UserRow::Coins, "12x");
    EXPECT_EQ(ScriptApiTesting::ScriptExceptionOf([] { WBManager::UserInt(UserRow::Coins); }),
              "System.FormatException: User table row 1 holds no integer: '12x'");
    EXPECT_EQ(ScriptApiTesting::ScriptExceptionClassOf([] { WBManager::CellInt(WBManager::stageTable, 5, "ChanceA"); }),
              "System.IndexOutOfRangeException");
    EXPECT_NE(SavedText(kUserTable).find("coins\tCoins\t7"), std::string::npos);
}

TEST_F(WBManagerTest, AWriteThatCannotCreateTheFolderFailsAndKeepsTheTables)
{
    TestConsoleCapture console;
    WBManager::LoadTables();
    // A file where the save folder's parent should be.
    ShellSetDocumentsPath((m_Folder + "/blocked").c_str());
    { std::ofstream(m_Folder + "/blocked") << "x"; }
    EXPECT_FALSE(WBManager::SaveUserData());
    EXPECT_TRUE(console.Contains("Could not create the save folder"));
    EXPECT_EQ(WBManager::userTable.size(), 7u);
}
