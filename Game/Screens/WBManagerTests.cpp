// The saved tables: first and later launches, enciphered copies, the cleanup flags, the save path
// and the user table's saves.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Game/DeveloperLog.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/WBManager.h"
#include "Runtime/Files/LocalFolders.h"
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
const std::string kCostume = "Id\tName\tWeight\n0\tPlain\t0\n1\tMeadow\t0.5\n2\tSky\t0";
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
        Resources()[std::string(kResourcePathPrefix) + kCostumeTable] = Bytes(kCostume);
        Resources()[std::string(kResourcePathPrefix) + kConditionTable] = Bytes("Condition\tKind\n0\t1");
        WBManager::SetResourceSourceForTests(&FromResources);
        WBManager::CreateDefaultUserData();
    }
    void TearDown() override
    {
        WBManager::SetResourceSourceForTests(nullptr);
        GameTest::TearDown();
    }
    std::string SavedText(const char* table, const char* suffix = kFileNameSuffix)
    {
        std::ifstream file(SaveFolder() + "/" + table + suffix, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::string DamagedText(const char* table) { return SavedText(table, ".tsv.damaged"); }
    std::string SavedPath(const char* table) { return SaveFolder() + "/" + table + kFileNameSuffix; }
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
    // Exactly the 4 marker bytes are text, not a cipher: no header line and no rows, so the user
    // table's rows come from the built-in copy and the file is kept aside as it was.
    EXPECT_FALSE(console.Contains("file UserData is marked")) << console.Text();
    EXPECT_EQ(WBManager::UserInt(UserRow::Coins), 340);
    EXPECT_EQ(DamagedText(kUserTable),
              std::string((const char*)WBSecurityCipher::kMarker, 4));
    // The copy that does not decipher is logged and kept aside, and the resource is read and
    // written over it.
    EXPECT_TRUE(console.Contains(("file Ground is marked as enciphered but does not decipher (wrong key or damaged data); "
                                  "the damaged file is kept as " + SaveFolder() + "/Ground.tsv.damaged").c_str()))
        << console.Text();
    EXPECT_EQ(DamagedText(kGroundTable),
              std::string(broken.begin(), broken.end()));
    ASSERT_EQ(WBManager::groundTable.size(), 2u);
    EXPECT_EQ(SavedText(kGroundTable), "Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\tY");
}

TEST_F(WBManagerTest, EachCleanupFlagDeletesItsFilesOnce)
{
    WBManager::LoadTables();
    const std::string staleStage = "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n77\t0\t100\t1\t0\t2\t-\t0\t0\t0";
    WriteSaved(kStageTable, Bytes(staleStage));
    WriteSaved(kCostumeTable, Bytes("Id\tName\n77\tOld"));
    // Later launches: the first deletes the stale copies once (and the resources come back)...
    WBManager::LoadTables();
    EXPECT_EQ(SavedText(kStageTable), kStage);
    EXPECT_EQ(SavedText(kCostumeTable), kCostume);
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(ManagedStringNew(kPrefCleanStageTables), 0), 1);
    // ...and with the flags set nothing is deleted again.
    WriteSaved(kStageTable, Bytes(staleStage));
    WriteSaved(kConditionTable, Bytes("Condition\tKind\n77\t1"));
    WBManager::LoadTables();
    EXPECT_EQ(SavedText(kStageTable), staleStage);
    EXPECT_EQ(SavedText(kConditionTable), "Condition\tKind\n77\t1");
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
    EXPECT_TRUE(console.Contains(("The persistent data folder '" + m_Folder + "/blocked' cannot be made").c_str()))
        << console.Text();
    EXPECT_EQ(WBManager::userTable.size(), 7u);
}

// The persistent data folder is there, but a file stands where the save folder goes: every save
// fails, the folder and the reason are named once, and the run counts as having lost its data.
TEST_F(WBManagerTest, ASaveFolderThatCannotBeMadeIsNamedOnceOverEverySave)
{
    WBManager::LoadTables();
    const std::string folder = SaveFolder();
    std::filesystem::remove_all(folder);
    { std::ofstream(folder) << "x"; }
    TestConsoleCapture console;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(WBManager::SaveUserData());
    EXPECT_EQ(console.Total(), 1) << console.Text();
    EXPECT_TRUE(console.Contains(("Could not create the save folder " + folder + ": ").c_str())) << console.Text();
    EXPECT_TRUE(WasPersistentDataLost());
    EXPECT_EQ(WBManager::userTable.size(), 7u);
    std::filesystem::remove(folder);
}

namespace
{
// The fixture's user table with one value replaced.
std::string UserWith(int row, const std::string& value)
{
    Table rows;
    GameTables::ParseTable(kUser, rows, kUserKeyColumn);
    rows[(size_t)row].Set(kUserValueColumn, value);
    std::string text;
    const std::vector<std::string> columns = {kUserKeyColumn, kUserNoteColumn, kUserValueColumn};
    GameTables::SerializeTable(&rows, text, &columns);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// A saved user cell that does not read as the game reads it takes the built-in copy's value, with
// one warning naming the file, the row and the column; the damaged file is kept aside, the mended
// one written, and the next load is quiet.
TEST_F(WBManagerTest, AUserCellThatDoesNotReadTakesItsDefaultAndTheDamagedFileIsKept)
{
    struct Case
    {
        int row;
        std::string value;
        std::string taken;
        bool enciphered;
    };
    const Case cases[] = {
        {1, "abc", "340", false},
        {1, "abc", "340", true},
        {0, "99999999999999999999", "12", false},
        {2, "", "3", false},
        {3, "2026:13:1:0:0:0", "2026:12:17:10:30:00", false},
        {4, "Maybe", "NotRated", false},
        {5, "3", "2", false}, // no such costume in the costume table
        {6, "0,x", "0,2", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("row " + std::to_string(c.row) + " '" + c.value + "'");
        std::filesystem::remove_all(SaveFolder());
        WBManager::LoadTables();
        const std::string written = UserWith(c.row, c.value);
        const std::vector<uint8_t> bytes = c.enciphered ? Enciphered(written) : Bytes(written);
        WriteSaved(kUserTable, bytes);
        {
            TestConsoleCapture console;
            WBManager::LoadTables();
            EXPECT_EQ(Occurrences(console.Text(), "Saved table "), 1u) << console.Text();
            EXPECT_TRUE(console.Contains(("Saved table " + SavedPath(kUserTable) + ": row " + std::to_string(c.row)).c_str()))
                << console.Text();
            EXPECT_TRUE(console.Contains(("column Value: '" + c.value + "' does not read, taken as its default '" + c.taken +
                                          "'; the damaged file is kept as " + SavedPath(kUserTable) + ".damaged")
                                             .c_str()))
                << console.Text();
        }
        EXPECT_EQ(WBManager::UserValue((UserRow)c.row), c.taken);
        EXPECT_EQ(WBManager::userTable.size(), 7u);
        EXPECT_EQ(DamagedText(kUserTable), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(SavedText(kUserTable), kUser) << "the other cells as they were";
        TestConsoleCapture again;
        WBManager::LoadTables();
        EXPECT_FALSE(again.Contains("Saved table")) << again.Text();
    }
}

// Missing rows of the user table come back from the built-in copy, or as a fresh save's values
// when there is none; when the damaged file cannot be kept aside, it is left as it is and the game
// plays on the mended rows.
TEST_F(WBManagerTest, MissingUserRowsAreFilledAndAFileThatCannotBeKeptIsLeftAlone)
{
    WriteSaved(kUserTable, Bytes("Key\tNote\tValue\nbest\tBest\t5\ncoins\tCoins\tabc"));
    WBManager::LoadTables();
    ASSERT_EQ(WBManager::userTable.size(), 7u);
    EXPECT_EQ(WBManager::UserInt(UserRow::BestScore), 5);
    EXPECT_EQ(WBManager::UserInt(UserRow::Coins), 340);
    EXPECT_EQ(SavedText(kUserTable), UserWith(0, "5"));

    Resources().clear();
    const std::string damaged = "Key\tNote\tValue\nbest\tBest\tx";
    WriteSaved(kUserTable, Bytes(damaged));
    std::filesystem::remove(SavedPath(kUserTable) + ".damaged");
    std::filesystem::create_directories(SavedPath(kUserTable) + ".damaged/blocked");
    TestConsoleCapture console;
    WBManager::LoadTables();
    EXPECT_TRUE(console.Contains("the file is left as it is")) << console.Text();
    EXPECT_EQ(SavedText(kUserTable), damaged);
    ASSERT_EQ(WBManager::userTable.size(), 7u);
    EXPECT_EQ(WBManager::UserInt(UserRow::BestScore), 0);
    EXPECT_EQ(WBManager::UserValue(UserRow::GiftReadyTime), "2000:1:1:0:0:0");
    EXPECT_EQ(WBManager::UserValue(UserRow::RatingState), kNotRated);
}

// The design tables' parsed cells mend the same way, written back in the saved header's order; a
// damaged cell in a row the built-in copy does not have, or a copy without rows, gives way to the
// built-in copy whole. A cell the game reads as text, or a decimal weight, is never taken as damage.
TEST_F(WBManagerTest, ADesignTableMendsCellByCellOrGivesWayToTheBuiltInCopy)
{
    const std::string stage = "LastStage\tNote\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tWind1\tWind2\tWind3\textra\n"
                              "7\tanything\t0\tlots\t1\t0\t2\t0\t0\t0\tx";
    WriteSaved(kStageTable, Bytes(stage));
    WriteSaved(kCostumeTable, Bytes("Id\tName\tWeight\n0\t12\t0.25\n1\tMeadow\t0.5\n2\tSky\t0"));
    VeltoEngine::PlayerPrefs::SetInt(ManagedStringNew(kPrefCleanStageTables), 1);
    VeltoEngine::PlayerPrefs::SetInt(ManagedStringNew(kPrefCleanCostumeTable), 1);
    {
        TestConsoleCapture console;
        WBManager::LoadTables();
        EXPECT_EQ(Occurrences(console.Text(), "Saved table "), 1u) << console.Text();
        EXPECT_TRUE(console.Contains("row 0 (7), column ChanceA: 'lots' does not read, taken as its default '100'")) << console.Text();
    }
    EXPECT_EQ(WBManager::CellInt(WBManager::stageTable, 0, "ChanceA"), 100);
    EXPECT_EQ(SavedText(kStageTable), "LastStage\tNote\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tWind1\tWind2\tWind3\textra\n"
                                      "7\tanything\t0\t100\t1\t0\t2\t0\t0\t0\tx");
    EXPECT_EQ(DamagedText(kStageTable), stage);
    EXPECT_EQ(DamagedText(kCostumeTable), "") << "a text cell and a decimal weight read";

    for (const std::string& saved : {std::string("LastStage\tChanceA\n5\t100\n9\tx"), std::string("no header here")})
    {
        SCOPED_TRACE(saved);
        WriteSaved(kStageTable, Bytes(saved));
        TestConsoleCapture console;
        WBManager::LoadTables();
        EXPECT_TRUE(console.Contains("; the built-in copy is used instead; the damaged file is kept as")) << console.Text();
        EXPECT_EQ(SavedText(kStageTable), kStage);
        EXPECT_EQ(DamagedText(kStageTable), saved);
        ASSERT_EQ(WBManager::stageTable.size(), 1u);
        EXPECT_EQ(WBManager::CellInt(WBManager::stageTable, 0, "LastStage"), 5);
    }
}
