// The game's store of tables: the user table (progress) and six design tables, read from the save
// folder on every load of the play scene, copied there from the built-in text assets when missing,
// and the user table written back by the saves. All static.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Game/Gameplay/TableStore.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct WBManager : ManagedObject
{
    static inline bool encryptOnWrite = false;
    static inline std::string fileNamePrefix;
    static inline std::string fileNameSuffix;
    static inline std::string serialisedText;
    static inline std::vector<std::string> userColumns;
    static inline Table& userTable = TableStore::userTable;
    static inline Table& beginnerStageTable = TableStore::beginnerStageTable;
    static inline Table& stageTable = TableStore::stageTable;
    static inline Table& groundTable = TableStore::groundTable;
    static inline Table& giftTable = TableStore::giftTable;
    static inline Table& costumeTable = TableStore::costumeTable;
    static inline Table& conditionTable = TableStore::conditionTable;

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

    static std::string UserValue(UserRow row) { return TableStore::UserValue(row); }
    static int32_t UserInt(UserRow row) { return TableStore::UserInt(row); }
    static void SetUserValue(UserRow row, const std::string& value) { TableStore::SetUserValue(row, value); }
    static int32_t CellInt(const Table& table, int32_t row, const std::string& column)
    {
        return TableStore::CellInt(table, row, column);
    }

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
