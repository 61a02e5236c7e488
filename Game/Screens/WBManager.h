// The game's store of tables: the user table (progress) and six design tables, read from the save
// folder on every load of the play scene, copied there from the built-in text assets when missing,
// and the user table written back by the saves. All static.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Game/Screens/GameTables.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
// The user table's rows, by position.
enum class UserRow : int32_t
{
    BestScore = 0,
    Coins = 1,
    GiftCount = 2,
    GiftReadyTime = 3,
    RatingState = 4,
    CostumeId = 5,
    OwnedCostumes = 6,
};

struct WBManager : ManagedObject
{
    static inline bool encryptOnWrite = false;
    static inline std::string fileNamePrefix;
    static inline std::string fileNameSuffix;
    static inline std::string serialisedText;
    static inline std::vector<std::string> userColumns;
    static inline Table userTable;
    static inline Table beginnerStageTable;
    static inline Table stageTable;
    static inline Table groundTable;
    static inline Table giftTable;
    static inline Table costumeTable;
    static inline Table conditionTable;

    static void LoadTables();
    static void CreateDefaultUserData();
    static void CleanOldFiles();
    static std::string GetSavePath(const std::string& fileName);
    static void LoadTable(const std::string& tableName, Table& rows, const std::string& keyColumn);
    static std::optional<std::string> ReadSavedText(const std::string& tableName);
    static std::optional<std::string> ReadFileText(const std::string& tableName, std::vector<uint8_t>& bytes,
                                                   const std::string& prefix, const std::string& suffix);
    static std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& fileName);
    static std::optional<std::string> ReadResourceText(const std::string& tableName);
    static std::optional<std::string> LoadResourceBytes(const std::string& tableName, std::vector<uint8_t>& bytes);
    static void WriteText(const std::string& tableName, const std::string& text);
    static bool WriteFile(const std::string& tableName, std::vector<uint8_t> bytes, const std::string& prefix,
                          const std::string& suffix);
    static bool WriteAllBytes(const std::vector<uint8_t>& bytes, const std::string& fileName);
    static bool ParseTable(const std::string& text, Table& rows, const std::string& keyColumn)
    {
        return GameTables::ParseTable(text, rows, keyColumn);
    }
    static bool SerializeTable(const Table* rows, std::string& text, const std::vector<std::string>* columns)
    {
        return GameTables::SerializeTable(rows, text, columns);
    }
    static bool SaveUserData();
    static bool SaveTable();
    static bool SaveGachaTable(const std::map<int32_t, std::string>& values);

    // The user table's value column of a row: its text (empty when missing), and its integer,
    // which raises System.FormatException for a damaged cell.
    static std::string UserValue(UserRow row);
    static int32_t UserInt(UserRow row);
    static void SetUserValue(UserRow row, const std::string& value);
    // An integer cell of a design table by row and column; System.FormatException when damaged,
    // System.IndexOutOfRangeException when the row is missing.
    static int32_t CellInt(const Table& table, int32_t row, const std::string& column);

    // Where the built-in copies come from: the engine's text assets, or a test's table.
    typedef std::optional<std::vector<uint8_t>> (*ResourceSource)(const std::string& path);
    static void SetResourceSourceForTests(ResourceSource source);
};

namespace Workbay
{
struct WBSecurity : ManagedObject
{
    static bool IsEncrypted(Ref<System::Array<uint8_t>> data);
    // Raises System.Security.Cryptography.CryptographicException when the body does not decipher.
    static Ref<System::Array<uint8_t>> Decrypt(Ref<System::Array<uint8_t>> data);
    static Ref<System::Array<uint8_t>> Encrypt(Ref<System::Array<uint8_t>> data);
};
} // namespace Workbay
} // namespace Golf
