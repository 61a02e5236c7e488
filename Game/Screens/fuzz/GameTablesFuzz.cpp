// Arbitrary bytes as a saved table: the marker test and the decipher under the bundle's key, the
// table reader over the (deciphered) text, and the cell readers of the user, costume, condition
// and gift tables over every cell; the map scene's readers of its typed course and panel settings
// over the whole text and every cell. The table the text names by its header is mended against a
// built-in copy: afterwards every cell the game parses reads, and the mended table, written and
// read again, needs no mending (the next launch is quiet). The stage's checks of its ground and
// stage tables run over the rows.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Game/Gameplay/StageTableRules.h"
#include "Game/Gameplay/Test/MapRules.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Screens/TableMend.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Platform/Shell/ShellBundle.h"
#include "Game/GameLiterals.h"

namespace
{
// The map scene's preferences as a tester may type them: the course, the cut radius, the wind
// level and the wind direction text.
void ReadMapTexts(const std::string& text)
{
    static const std::vector<int32_t> kGrounds = {3, 1, 0, 2};
    (void)MapRules::IsRandomCourse(text);
    for (const std::string& piece : MapRules::SplitCourse(text))
        if (std::optional<int32_t> entry = MapRules::ParseEntry(piece))
            if (MapRules::FindGround(kGrounds, *entry) >= (int32_t)kGrounds.size())
                __builtin_trap();
    if (std::optional<float> radius = MapRules::ParseRadius(text); radius && !std::isfinite(*radius))
        __builtin_trap();
    (void)MapRules::WindStrength(MapRules::ParseWindLevel(text).value_or(0));
    (void)MapRules::WindSign(text);
    if (MapRules::ToggleDirection(MapRules::ToggleDirection(text)) != text)
        __builtin_trap();
}

using namespace GameLiterals;

// Built-in copies as the bundle ships them, shortened.
struct BuiltIn
{
    const char* table;
    const char* keyColumn;
    const char* text;
};
const BuiltIn kBuiltIns[] = {
    {kUserTable, kUserKeyColumn,
     "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\t0\ngifts\tGifts\t0\ngiftReady\tGift time\t2026:1:1:0:0:0\n"
     "rating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0"},
    {kStageTable, kStageKeyColumn,
     "LastStage\tGroupA\tChanceA\tGroupB\tChanceB\tGroupC\tNote\tWind1\tWind2\tWind3\n"
     "5\t0\t100\t0\t0\t0\tfirst\t0\t0\t0\n1000\t0\t100\t0\t0\t0\trest\t0\t0\t0"},
    {kGroundTable, kGroundKeyColumn, "Ground\tGroup\tWaterfall\n0\t0\t\n1\t0\tY"},
    {kGiftTable, kGiftKeyColumn, "Gift\tWait\n0\t600\n1\t1200\n2\t1800"},
    {kCostumeTable, kCostumeIdColumn,
     "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\tCapsuleRank\tWeight\n0\tPlain\t0\t0\t0\t0\t1\t0\n"
     "1\tMeadow\t1\t1\t1\t1\t1\t0.3\n2\tSky\t1,12\t2\t2\t-1\t2\t0.25"},
    {kConditionTable, kConditionKeyColumn,
     "Condition\tValue1\tValue2\tValue3\tFormat\tCostumeId\n0\t-1\t-1\t-1\t\t-1\n3\t3\t-1\t-1\tSink {0} holes in a row\t3"},
};

// The table whose key column starts a line of the text; else one picked by the first byte.
const BuiltIn& TableOf(const std::string& text, uint8_t pick)
{
    for (const BuiltIn& table : kBuiltIns)
    {
        const std::string key = table.keyColumn;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r')
                return table;
    }
    return kBuiltIns[pick % (sizeof(kBuiltIns) / sizeof(kBuiltIns[0]))];
}

// Every cell the game parses reads: the user table's seven values, and in every row of a design
// table each parsed column of the built-in copy.
void CheckEveryParsedCellReads(const BuiltIn& table, const Table& rows, const Table& defaults, size_t costumes)
{
    const bool user = std::string(table.table) == kUserTable;
    if (user)
    {
        VELTO_FUZZ_CHECK(rows.size() >= TableMend::kUserRows, "the user table lacks rows");
        for (size_t r = 0; r < TableMend::kUserRows; ++r)
        {
            const std::string* cell = rows[r].Find(kUserValueColumn);
            VELTO_FUZZ_CHECK(cell && TableMend::CellReads(table.table, r, kUserValueColumn, *cell, costumes),
                             "a user value does not read after mending");
        }
        return;
    }
    for (const TableRow& row : rows)
        for (const auto& column : defaults[0].cells)
        {
            if (!TableMend::IsCheckedColumn(table.table, column.first))
                continue;
            const std::string* cell = row.Find(column.first);
            VELTO_FUZZ_CHECK(cell && TableMend::CellReads(table.table, 0, column.first, *cell, 0),
                             "a parsed cell does not read after mending");
        }
}

// As a launch would: parse, mend (or take the built-in copy), check, and give the text it writes.
std::string LoadAndMend(const BuiltIn& table, const std::string& text, size_t costumes, bool& mended)
{
    Table rows, defaults;
    std::vector<std::string> header;
    GameTables::ParseTable(text, rows, table.keyColumn, &header);
    GameTables::ParseTable(table.text, defaults, table.keyColumn);
    const TableMend::Result result = TableMend::Mend(table.table, rows, defaults, costumes);
    mended = result.refused || !result.cells.empty();
    if (result.refused)
    {
        VELTO_FUZZ_CHECK(std::string(table.table) != kUserTable, "the user table is mended, never refused");
        rows = defaults;
    }
    CheckEveryParsedCellReads(table, rows, defaults, costumes);
    const std::vector<std::string> columns = std::string(table.table) == kUserTable
                                                 ? std::vector<std::string>{kUserKeyColumn, kUserNoteColumn, kUserValueColumn}
                                                 : TableMend::ColumnsToWrite(header, rows);
    std::string written;
    GameTables::SerializeTable(&rows, written, &columns);
    return result.refused ? std::string(table.text) : written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        ShellSettings info;
        info.Set(GameLiterals::kTableKeySetting, "VeltoGolfTables!");
        ShellBundle::Main().SetInfoForTests(info);
        QuietFuzzLog();
        return true;
    }();
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (WBSecurityCipher::IsEncrypted(data, size))
    {
        auto plain = WBSecurityCipher::DecryptBody(data + 4, size - 4, WBSecurityCipher::BundleKey());
        if (plain)
            text.assign(plain->begin(), plain->end());
    }
    // The first byte picks the key column, so header search and the headerless form both run.
    const char* keys[] = {"", GameLiterals::kUserKeyColumn, GameLiterals::kStageKeyColumn, "a.b*"};
    Table rows;
    GameTables::ParseTable(text, rows, keys[size ? data[0] % 4 : 0]);
    ReadMapTexts(text);
    for (const TableRow& row : rows)
        for (const auto& cell : row.cells)
        {
            ReadMapTexts(cell.second);
            (void)GameTables::ParseInt(cell.second);
            (void)GameTables::ParseDateRow(cell.second);
            (void)GameTables::ParseOwnedIds(cell.second);
            // The costume, condition and gift tables' cells.
            (void)CostumeRules::OwnedIds(cell.second);
            (void)CostumeRules::ConditionPieces(cell.second);
            if (std::optional<float> weight = CostumeRules::ParseWeight(cell.second))
                (void)CostumeRules::IntegerWeight(*weight);
        }
    // The stage's checks of a ground table and of a stage table over the same rows.
    StageTableRules::GroupSizes sizes;
    const bool groundsSound = StageTableRules::GroundTableFault(rows, size ? data[size - 1] % 40 : 0, sizes).empty();
    if (!groundsSound)
        sizes.fill(2);
    (void)StageTableRules::StageTableFault(rows, sizes);
    std::string written;
    GameTables::SerializeTable(&rows, written, nullptr);

    const BuiltIn& table = TableOf(text, size ? data[0] : 0);
    const size_t costumes = size && (data[size - 1] & 1) ? 3 : 0;
    bool mended = false, mendedAgain = false;
    const std::string saved = LoadAndMend(table, text, costumes, mended);
    LoadAndMend(table, saved, costumes, mendedAgain);
    VELTO_FUZZ_CHECK(!mendedAgain, "a mended table needs mending again at the next launch");
    return 0;
}
