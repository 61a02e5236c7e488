#include "Game/Screens/WBManager.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Game/DeveloperLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/TableMend.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "ScriptApi/Resources/Resources.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
namespace fs = std::filesystem;


std::optional<std::vector<uint8_t>> EngineResourceBytes(const std::string& path)
{
    Ref<VeltoEngine::Object> asset = VeltoEngine::Resources::Load(ManagedStringNew(path.c_str()));
    if (!asset)
        return std::nullopt;
    ManagedClass* klass = ManagedObjectGetClass(asset.Get());
    ManagedClass* textAsset = ManagedClassOf<VeltoEngine::TextAsset>();
    if (klass != textAsset && !ManagedClassIsSubclassOf(klass, textAsset))
        return std::nullopt;
    Ref<System::Array<uint8_t>> bytes = static_cast<VeltoEngine::TextAsset*>(asset.Get())->get_bytes();
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes->Elements(), bytes->Elements() + bytes->get_Length());
}
WBManager::ResourceSource g_ResourceSource = &EngineResourceBytes;

// Deciphers marked bytes in place; false (bytes unchanged) when they do not decipher.
bool DecipherInPlace(std::vector<uint8_t>& bytes)
{
    if (!WBSecurityCipher::IsEncrypted(bytes.data(), bytes.size()))
        return true;
    std::optional<std::vector<uint8_t>> plain =
        WBSecurityCipher::DecryptBody(bytes.data() + 4, bytes.size() - 4, WBSecurityCipher::BundleKey());
    if (!plain)
        return false;
    bytes = std::move(*plain);
    return true;
}

std::string NotDeciphered(const std::string& what)
{
    return "Table " + what + " is marked as enciphered but does not decipher (wrong key or damaged data)";
}

std::string FileName(const std::string& prefix, const std::string& table, const std::string& suffix)
{
    return prefix + table + suffix;
}

struct TableSlot
{
    const char* name;
    Table* rows;
    const char* keyColumn;
};

// Where a loaded table's text came from, and its header.
struct LoadedTable
{
    bool read = false;
    bool fromSave = false;
    std::vector<std::string> header;
};

// A saved file that is about to be replaced is copied to "<file>.damaged" beside it first, so
// whatever a player had in it can still be recovered; false (logged) when the copy fails.
bool KeepDamaged(const std::string& fileName, std::string& damagedPath)
{
    const std::string path = WBManager::GetSavePath(fileName);
    if (path.empty())
        return false;
    damagedPath = path + ".damaged";
    std::error_code error;
    fs::copy_file(path, damagedPath, fs::copy_options::overwrite_existing, error);
    if (error)
    {
        // A save folder that refuses it has its one line already, or this is it.
        ReportFolderRefusal("Could not keep the damaged table " + path + " as " + damagedPath + ": " + error.message(),
                            fs::path(path).parent_path().string());
        return false;
    }
    return true;
}

void LoadTableFrom(const std::string& tableName, Table& rows, const std::string& keyColumn, LoadedTable& loaded);
void MendLoaded(const TableSlot& slot, const LoadedTable& loaded, size_t costumeCount);
} // namespace

void WBManager::CreateDefaultUserData() { userColumns = {kUserKeyColumn, kUserNoteColumn, kUserValueColumn}; }

void WBManager::LoadTables()
{
    fileNamePrefix = kFileNamePrefix;
    fileNameSuffix = kFileNameSuffix;
    CleanOldFiles();
    const TableSlot slots[] = {
        {kUserTable, &userTable, kUserKeyColumn},           {kBeginnerStageTable, &beginnerStageTable, kStageKeyColumn},
        {kStageTable, &stageTable, kStageKeyColumn},         {kGroundTable, &groundTable, kGroundKeyColumn},
        {kGiftTable, &giftTable, kGiftKeyColumn},            {kCostumeTable, &costumeTable, kCostumeIdColumn},
        {kConditionTable, &conditionTable, kConditionKeyColumn},
    };
    LoadedTable loaded[7];
    for (size_t i = 0; i < 7; ++i)
        LoadTableFrom(slots[i].name, *slots[i].rows, slots[i].keyColumn, loaded[i]);
    // A cell that does not read takes its default here, once, rather than stopping whichever
    // script reads it later. The design tables go first: the worn costume must name a costume
    // of the costume table in use.
    for (size_t i = 1; i < 7; ++i)
        MendLoaded(slots[i], loaded[i], 0);
    MendLoaded(slots[0], loaded[0], costumeTable.size());
}

void WBManager::CleanOldFiles()
{
    struct Guard
    {
        const char* flag;
        const char* probe;
        std::vector<const char*> deleted;
    };
    const Guard guards[] = {
        {kPrefCleanStageTables, kBeginnerStageTable, {kBeginnerStageTable, kStageTable}},
        {kPrefCleanCostumeTable, kCostumeTable, {kCostumeTable}},
        {kPrefCleanConditionTable, kConditionTable, {kConditionTable}},
    };
    for (const Guard& guard : guards)
    {
        std::error_code error;
        const std::string probe = GetSavePath(FileName(kFileNamePrefix, guard.probe, kFileNameSuffix));
        if (probe.empty() || !fs::exists(probe, error))
            continue;
        if (VeltoEngine::PlayerPrefs::GetInt(S(guard.flag), 0) > 0)
            continue;
        VeltoEngine::PlayerPrefs::SetInt(S(guard.flag), 1);
        for (const char* table : guard.deleted)
        {
            const fs::path path = GetSavePath(FileName(kFileNamePrefix, table, kFileNameSuffix));
            // The stale copy stays and would be read for good (the flag is set): the save is not
            // what it should be, and a folder that refuses the deletion refuses the saves too, so
            // one line names it.
            if (!fs::remove(path, error) && error)
                ReportPersistentDataNotKept("Could not delete the old table " + path.filename().string() +
                                                " in the save folder " + path.parent_path().string() + ": " + error.message(),
                                            path.parent_path().string());
        }
    }
}

std::string WBManager::GetSavePath(const std::string& fileName)
{
    // On the device the persistent data folder is "<container>/Documents" and the saves sit in the
    // container. The shell's documents folder lies directly in the shared data folder of the
    // desktop, so there the game's folder goes inside the persistent data folder instead.
    const std::string persistent = Cpp(VeltoEngine::Application::get_persistentDataPath());
    // No persistent data folder (it could not be made): no save path, never one relative to the
    // working folder.
    if (persistent.empty() || persistent[0] != '/')
        return std::string();
    fs::path container = persistent;
    const std::string kDocuments = "/Documents";
    if (persistent.size() > kDocuments.size() &&
        persistent.compare(persistent.size() - kDocuments.size(), kDocuments.size(), kDocuments) == 0)
    {
        std::string cut = persistent.substr(0, persistent.size() - 5);
        container = cut.substr(0, cut.rfind('/'));
    }
    return (container / kSaveFolderName / fileName).string();
}

void WBManager::LoadTable(const std::string& tableName, Table& rows, const std::string& keyColumn)
{
    LoadedTable loaded;
    LoadTableFrom(tableName, rows, keyColumn, loaded);
}

namespace
{
void LoadTableFrom(const std::string& tableName, Table& rows, const std::string& keyColumn, LoadedTable& loaded)
{
    rows.clear();
    loaded = LoadedTable();
    std::optional<std::string> text = WBManager::ReadSavedText(tableName);
    loaded.fromSave = text && !text->empty();
    if (!loaded.fromSave)
    {
        text = WBManager::ReadResourceText(tableName);
        if (!text || text->empty())
        {
            ErrorString("Table " + tableName + " was not found in the save folder nor in the resources");
            return;
        }
        WBManager::WriteText(tableName, *text);
    }
    loaded.read = true;
    const bool developerLog = DeveloperLogWanted();
    if (developerLog)
        LogString("Table " + tableName + ":\n" + *text);
    const bool ok = GameTables::ParseTable(*text, rows, keyColumn, &loaded.header);
    if (developerLog || !ok)
        LogString("Table " + tableName + " parsed: " + (ok ? "True" : "False"));
}

std::string RowName(const Table& rows, size_t row, const char* keyColumn)
{
    const std::string* key = row < rows.size() ? rows[row].Find(keyColumn) : nullptr;
    return "row " + std::to_string(row) + (key && !key->empty() ? " (" + TableMend::Printable(*key) + ")" : std::string());
}

void MendLoaded(const TableSlot& slot, const LoadedTable& loaded, size_t costumeCount)
{
    if (!loaded.read)
        return;
    const bool user = slot.rows == &WBManager::userTable;
    // A built-in copy is the default itself; only the user table has values of its own to fall
    // back on.
    if (!loaded.fromSave && !user)
        return;
    Table defaults;
    std::optional<std::string> builtIn;
    if (loaded.fromSave)
    {
        builtIn = WBManager::ReadResourceText(slot.name);
        if (builtIn && !builtIn->empty())
            GameTables::ParseTable(*builtIn, defaults, slot.keyColumn);
    }
    Table& rows = *slot.rows;
    const TableMend::Result mended = TableMend::Mend(slot.name, rows, defaults, costumeCount);
    if (!mended.refused && mended.cells.empty())
        return;

    const std::string fileName = FileName(WBManager::fileNamePrefix, slot.name, WBManager::fileNameSuffix);
    const std::string path = WBManager::GetSavePath(fileName);
    std::string damaged;
    const bool kept = loaded.fromSave && KeepDamaged(fileName, damaged);
    std::string line = std::string(loaded.fromSave ? "Saved table " : "Built-in table ") + (loaded.fromSave ? path : slot.name) + ": ";
    if (mended.refused)
    {
        // Rows that cannot be mended cell by cell give way to the built-in copy whole.
        rows = defaults;
        line += std::string(mended.reason) + "; the built-in copy is used instead";
    }
    else
    {
        constexpr size_t kListed = 8;
        for (size_t i = 0; i < mended.cells.size() && i < kListed; ++i)
        {
            const TableMend::MendedCell& cell = mended.cells[i];
            line += (i ? "; " : "") + RowName(rows, cell.row, slot.keyColumn) + ", column " + cell.column + ": " +
                    (cell.missing ? std::string("missing") : "'" + TableMend::Printable(cell.was) + "' does not read") +
                    ", taken as its default '" + TableMend::Printable(cell.now) + "'";
        }
        if (mended.cells.size() > kListed)
            line += "; and " + std::to_string(mended.cells.size() - kListed) + " more cells";
    }
    if (loaded.fromSave && !kept)
    {
        // Without a copy of the damaged file it is left as it is: the game plays on the mended
        // rows, and the next launch mends them again.
        WarningString(line + "; the file is left as it is");
        return;
    }
    if (kept)
        line += "; the damaged file is kept as " + damaged;
    WarningString(line);
    if (mended.refused)
    {
        WBManager::WriteText(slot.name, *builtIn);
        return;
    }
    std::string text;
    const std::vector<std::string> columns = user ? WBManager::userColumns : TableMend::ColumnsToWrite(loaded.header, rows);
    GameTables::SerializeTable(&rows, text, &columns);
    WBManager::WriteText(slot.name, text);
}
} // namespace

std::optional<std::string> WBManager::ReadSavedText(const std::string& tableName)
{
    std::vector<uint8_t> bytes;
    return ReadFileText(tableName, bytes, fileNamePrefix, fileNameSuffix);
}

std::optional<std::string> WBManager::ReadFileText(const std::string& tableName, std::vector<uint8_t>& bytes,
                                                   const std::string& prefix, const std::string& suffix)
{
    std::optional<std::vector<uint8_t>> read = ReadFileBytes(FileName(prefix, tableName, suffix));
    if (!read || read->empty())
        return std::nullopt;
    bytes = std::move(*read);
    // A saved copy that does not decipher counts as missing: the built-in copy is read instead,
    // and written over it once the damaged file is kept beside it.
    if (!DecipherInPlace(bytes))
    {
        std::string damaged;
        const std::string fileName = FileName(prefix, tableName, suffix);
        if (KeepDamaged(fileName, damaged))
            ErrorString(NotDeciphered("file " + tableName) + "; the damaged file is kept as " + damaged);
        else
            ErrorString(NotDeciphered("file " + tableName));
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> WBManager::ReadFileBytes(const std::string& fileName)
{
    const std::string path = GetSavePath(fileName);
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<std::string> WBManager::ReadResourceText(const std::string& tableName)
{
    std::vector<uint8_t> bytes;
    return LoadResourceBytes(tableName, bytes);
}

std::optional<std::string> WBManager::LoadResourceBytes(const std::string& tableName, std::vector<uint8_t>& bytes)
{
    std::optional<std::vector<uint8_t>> read = g_ResourceSource(std::string(kResourcePathPrefix) + tableName);
    if (!read || read->empty())
        return std::nullopt;
    bytes = std::move(*read);
    if (!DecipherInPlace(bytes))
    {
        ErrorString(NotDeciphered("resource " + tableName));
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

void WBManager::WriteText(const std::string& tableName, const std::string& text)
{
    WriteFile(tableName, std::vector<uint8_t>(text.begin(), text.end()), fileNamePrefix, fileNameSuffix);
}

bool WBManager::WriteFile(const std::string& tableName, std::vector<uint8_t> bytes, const std::string& prefix,
                          const std::string& suffix)
{
    if (encryptOnWrite)
    {
        if (!WBSecurityCipher::IsEncrypted(bytes.data(), bytes.size()))
        {
            std::optional<std::vector<uint8_t>> body =
                WBSecurityCipher::EncryptBody(bytes.data(), bytes.size(), WBSecurityCipher::BundleKey());
            if (!body)
            {
                ErrorString("Table " + tableName + " could not be enciphered: not written");
                return false;
            }
            bytes.assign(WBSecurityCipher::kMarker, WBSecurityCipher::kMarker + 4);
            bytes.insert(bytes.end(), body->begin(), body->end());
        }
    }
    else if (!DecipherInPlace(bytes))
    {
        ErrorString(NotDeciphered(tableName));
        return false; // never store undecipherable bytes over a good copy
    }
    return WriteAllBytes(bytes, FileName(prefix, tableName, suffix));
}

bool WBManager::WriteAllBytes(const std::vector<uint8_t>& bytes, const std::string& fileName)
{
    const fs::path path = GetSavePath(fileName);
    // No persistent data folder: the engine has named it and the reason once already.
    if (path.empty())
        return false;
    // Each write is worth a line to a developer.
    if (DeveloperLogWanted())
        LogString("Table save path: " + path.string());
    // The save folder does not exist on a first run. A folder that cannot be made or written fails
    // every table: it is named once with the first reason met, and the run fails, its saves lost.
    const std::string folder = path.parent_path().string();
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
    {
        ReportPersistentDataNotKept("Could not create the save folder " + folder + ": " + error.message(), folder);
        return false;
    }
    // Written beside the file and renamed over it, so a cut write never loses the saved copy.
    if (const FileReplaceFailure failure = ReplaceFileWithBytes(path.string(), bytes.data(), bytes.size()))
    {
        const std::string reason = std::generic_category().message(failure.error);
        ReportPersistentDataNotKept(failure.renaming ? "Could not write " + path.string() + ": " + reason
                                                     : "Could not write in the save folder " + folder + ": " + reason,
                                    folder);
        return false;
    }
    // Where the saves live is worth one line of a player's log, once one is kept there: a folder
    // that refuses them is named by its error alone.
    static bool s_FolderNamed = false;
    if (!s_FolderNamed && !DeveloperLogWanted())
        LogString("Saved tables go to " + folder);
    s_FolderNamed = true;
    return true;
}

namespace
{
bool WriteUserTable()
{
    WBManager::serialisedText.clear();
    WBManager::SerializeTable(&WBManager::userTable, WBManager::serialisedText, &WBManager::userColumns);
    const std::string& text = WBManager::serialisedText;
    return WBManager::WriteFile(kUserTable, std::vector<uint8_t>(text.begin(), text.end()), WBManager::fileNamePrefix,
                                WBManager::fileNameSuffix);
}
} // namespace

bool WBManager::SaveUserData()
{
    // A screen object that is not in this scene leaves its rows as they were read.
    if (GameManager* game = GameManager::instance.Get())
    {
        SetUserValue(UserRow::BestScore, std::to_string(game->bestScore));
        SetUserValue(UserRow::Coins, std::to_string(game->coins));
    }
    if (LabelManager* labels = LabelManager::instance.Get())
    {
        SetUserValue(UserRow::GiftCount, std::to_string(labels->giftCount));
        SetUserValue(UserRow::GiftReadyTime, Cpp(labels->giftReadyText));
        SetUserValue(UserRow::RatingState, Cpp(labels->ratingState));
    }
    if (CostumeManager* costumes = CostumeManager::instance.Get())
        SetUserValue(UserRow::CostumeId, std::to_string(costumes->currentCostumeId));
    if (StoreManager* store = StoreManager::instance.Get())
        SetUserValue(UserRow::OwnedCostumes, Cpp(store->GetOwnedCostumesString()));
    return WriteUserTable();
}

bool WBManager::SaveTable()
{
    if (GotchaManager* gotcha = GotchaManager::instance.Get())
        SetUserValue(UserRow::Coins, std::to_string(gotcha->coins));
    return WriteUserTable();
}

bool WBManager::SaveGachaTable(const std::map<int32_t, std::string>& values)
{
    for (const auto& [row, text] : values)
        if (row >= 0 && row <= (int32_t)UserRow::OwnedCostumes)
            SetUserValue((UserRow)row, text);
    return WriteUserTable();
}

void WBManager::SetResourceSourceForTests(ResourceSource source) { g_ResourceSource = source ? source : &EngineResourceBytes; }

namespace Golf::Workbay
{
bool WBSecurity::IsEncrypted(Ref<System::Array<uint8_t>> data)
{
    return data && WBSecurityCipher::IsEncrypted(data->Elements(), (size_t)data->get_Length());
}

Ref<System::Array<uint8_t>> WBSecurity::Decrypt(Ref<System::Array<uint8_t>> data)
{
    const size_t size = (size_t)data->get_Length();
    std::optional<std::vector<uint8_t>> plain =
        size >= 4 ? WBSecurityCipher::DecryptBody(data->Elements() + 4, size - 4, WBSecurityCipher::BundleKey()) : std::nullopt;
    if (!plain)
        ManagedRaiseFormat("System.Security.Cryptography", "CryptographicException", "Padding is invalid and cannot be removed.");
    Ref<System::Array<uint8_t>> out = System::Array<uint8_t>::New((int64_t)plain->size());
    std::copy(plain->begin(), plain->end(), out->Elements());
    return out;
}

Ref<System::Array<uint8_t>> WBSecurity::Encrypt(Ref<System::Array<uint8_t>> data)
{
    std::optional<std::vector<uint8_t>> body =
        WBSecurityCipher::EncryptBody(data->Elements(), (size_t)data->get_Length(), WBSecurityCipher::BundleKey());
    if (!body)
        ManagedRaiseFormat("System.Security.Cryptography", "CryptographicException", "Specified key is not a valid size for this algorithm.");
    Ref<System::Array<uint8_t>> out = System::Array<uint8_t>::New((int64_t)body->size() + 4);
    std::copy(WBSecurityCipher::kMarker, WBSecurityCipher::kMarker + 4, out->Elements());
    std::copy(body->begin(), body->end(), out->Elements() + 4);
    return out;
}
} // namespace Workbay

namespace
{
ManagedClassRegistration<WBManager> s_WBManager(GameLiterals::kGameImage, "", "WBManager", [](ManagedClassBuilder<WBManager>& c) {
    c.StaticField("encryptOnWrite", &WBManager::encryptOnWrite)
        .Method("LoadTables", &WBManager::LoadTables)
        .Method("CreateDefaultUserData", &WBManager::CreateDefaultUserData)
        .Method("CleanOldFiles", &WBManager::CleanOldFiles)
        .Method("SaveUserData", &WBManager::SaveUserData)
        .Method("SaveTable", &WBManager::SaveTable);
});
ManagedClassRegistration<Workbay::WBSecurity> s_WBSecurity(GameLiterals::kGameImage, "Workbay", "WBSecurity",
                                                           [](ManagedClassBuilder<Workbay::WBSecurity>& c) {
                                                               c.Method("IsEncrypted", &Workbay::WBSecurity::IsEncrypted)
                                                                   .Method("Decrypt", &Workbay::WBSecurity::Decrypt)
                                                                   .Method("Encrypt", &Workbay::WBSecurity::Encrypt);
                                                           });
} // namespace

namespace
{
// The save files' part of the round events: they load, write and mend the tables gameplay reads.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    switch (event)
    {
        case RoundEvent::SceneOpened:
            WBManager::CreateDefaultUserData();
            WBManager::LoadTables();
            return;
        case RoundEvent::SaveWanted: WBManager::SaveUserData(); return;
        case RoundEvent::RoundOver:
            if (args.flag)
                WBManager::SaveUserData();
            return;
        case RoundEvent::TableRefused:
        {
            Table builtin;
            const std::optional<std::string> text = WBManager::ReadResourceText(args.name);
            if (text && WBManager::ParseTable(*text, builtin, args.column))
            {
                *args.table = std::move(builtin);
                args.flag = true;
            }
            return;
        }
        default: return;
    }
}
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Tables, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(WBManager)
