/*
 * Checks saved table cells by the kind of value each place must hold and replaces those that do
 * not read. Mend sends the user table to MendUser, which works row by row from kUserRules, and
 * other tables to MendDesign, which works from the columns in kColumnRules. Both test cells
 * through Reads and look up replacements through DefaultCell, so a built-in value has to pass the
 * same test as a saved one. The user table is repaired in place, while a design table is either
 * repaired in full or refused with its rows unchanged.
 */
#include "Game/Screens/TableMend.h"
#include "Game/GameUnit.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Game/GameLiterals.h"
#include "Game/Screens/CostumeRules.h"

namespace TableMend
{
namespace
{
using namespace GameLiterals;

// How a cell is tested. A new enumerator needs its own case in Reads, otherwise it reaches the
// final return there and any value passes.
enum class Kind
{
    Text,
    Integer,
    Date,
    Rating,
    CostumeId,
    OwnedIds,
    Weight,
};

// The user table's rows by position, with the value a fresh save would hold when the built-in
// copy has none that reads.
struct UserRule
{
    Kind kind;
    const char* fallback;
};
// Indexed by row number, so the order must follow the saved rows. MendUser writes a fallback
// without testing it, so each one must read as its own kind; costume 0 does so for any
// costumeCount, since a count of 0 sets no bound.
const UserRule kUserRules[kUserRows] = {
    {Kind::Integer, "0"},                 // best score
    {Kind::Integer, "0"},                 // coins
    {Kind::Integer, "0"},                 // gifts claimed
    {Kind::Date, "2000:1:1:0:0:0"},       // gift ready: long past, so the gift is ready
    {Kind::Rating, kNotRated},            // rating state
    {Kind::CostumeId, "0"},               // worn costume
    {Kind::OwnedIds, "0"},                // owned costumes
};

struct ColumnRule
{
    const char* table;
    const char* column;
    Kind kind;
};
// The design tables' cells that the game parses; the others are read as text.
const ColumnRule kColumnRules[] = {
    {kBeginnerStageTable, "LastStage", Kind::Integer}, {kBeginnerStageTable, "GroupA", Kind::Integer},
    {kBeginnerStageTable, "ChanceA", Kind::Integer},   {kBeginnerStageTable, "GroupB", Kind::Integer},
    {kBeginnerStageTable, "ChanceB", Kind::Integer},   {kBeginnerStageTable, "GroupC", Kind::Integer},
    {kBeginnerStageTable, "Wind1", Kind::Integer},     {kBeginnerStageTable, "Wind2", Kind::Integer},
    {kBeginnerStageTable, "Wind3", Kind::Integer},     {kStageTable, "LastStage", Kind::Integer},
    {kStageTable, "GroupA", Kind::Integer},            {kStageTable, "ChanceA", Kind::Integer},
    {kStageTable, "GroupB", Kind::Integer},            {kStageTable, "ChanceB", Kind::Integer},
    {kStageTable, "GroupC", Kind::Integer},            {kStageTable, "Wind1", Kind::Integer},
    {kStageTable, "Wind2", Kind::Integer},             {kStageTable, "Wind3", Kind::Integer},
    {kGroundTable, kGroundKeyColumn, Kind::Integer},   {kGroundTable, kGroundGroupColumn, Kind::Integer},
    {kGiftTable, kGiftKeyColumn, Kind::Integer},       {kGiftTable, "Wait", Kind::Integer},
    {kCostumeTable, kCostumeIdColumn, Kind::Integer},  {kCostumeTable, "ColourSet", Kind::Integer},
    {kCostumeTable, "Effect", Kind::Integer},          {kCostumeTable, "StorePosition", Kind::Integer},
    {kCostumeTable, "CapsuleRank", Kind::Integer},     {kCostumeTable, "Weight", Kind::Weight},
    {kConditionTable, kConditionKeyColumn, Kind::Integer}, {kConditionTable, "Value1", Kind::Integer},
    {kConditionTable, "Value2", Kind::Integer},        {kConditionTable, "Value3", Kind::Integer},
    {kConditionTable, "CostumeId", Kind::Integer},
};

bool IsUserTable(const std::string& table) { return table == kUserTable; }

// For a design table the row plays no part: table and column pick the rule, and a pair that is not
// listed is Text. In the user table the row decides, and rows from kUserRows on or columns other
// than the value column are Text.
Kind KindOf(const std::string& table, size_t row, const std::string& column)
{
    if (IsUserTable(table))
        return row < kUserRows && column == kUserValueColumn ? kUserRules[row].kind : Kind::Text;
    for (const ColumnRule& rule : kColumnRules)
        if (table == rule.table && column == rule.column)
            return rule.kind;
    return Kind::Text;
}

bool Reads(Kind kind, const std::string& value, size_t costumeCount)
{
    switch (kind)
    {
    case Kind::Text: return true;
    case Kind::Integer: return GameTables::ParseInt(value).has_value();
    case Kind::Date: return GameTables::ParseDateRow(value).has_value();
    case Kind::Rating: return value == kNotRated || value == kRated;
    case Kind::CostumeId:
    {
        // The worn costume indexes the costume table and its pictures.
        const std::optional<int32_t> id = GameTables::ParseInt(value);
        // The sign is tested before the cast, because with costumeCount 0 nothing else would stop
        // a negative id. With a count of 3, "2" passes and "3" does not.
        return id && *id >= 0 && (costumeCount == 0 || size_t(*id) < costumeCount);
    }
    case Kind::OwnedIds: return CostumeRules::OwnedIds(value).has_value();
    case Kind::Weight: return CostumeRules::ParseWeight(value).has_value();
    }
    return true;
}

// The built-in cell of that place when it reads.
const std::string* DefaultCell(const Table& defaults, size_t row, const std::string& column, Kind kind, size_t costumeCount)
{
    if (row >= defaults.size())
        return nullptr;
    const std::string* cell = defaults[row].Find(column);
    return cell && Reads(kind, *cell, costumeCount) ? cell : nullptr;
}

void MendUser(Table& rows, const Table& defaults, size_t costumeCount, Result& result)
{
    for (size_t r = 0; r < kUserRows; ++r)
    {
        const Kind kind = kUserRules[r].kind;
        const std::string* fromDefaults = DefaultCell(defaults, r, kUserValueColumn, kind, costumeCount);
        const std::string fallback = fromDefaults ? *fromDefaults : std::string(kUserRules[r].fallback);
        // r rises from 0 and a missing row is appended at once, so push_back lands exactly at
        // index r. With 5 saved rows, r = 5 and r = 6 each append one.
        if (r >= rows.size())
        {
            // A missing row comes back whole from the built-in copy, key and note included.
            rows.push_back(r < defaults.size() ? defaults[r] : TableRow());
            rows.back().Set(kUserValueColumn, fallback);
            result.cells.push_back({r, kUserValueColumn, std::string(), true, fallback});
            continue;
        }
        const std::string* cell = rows[r].Find(kUserValueColumn);
        if (cell && Reads(kind, *cell, costumeCount))
            continue;
        // Recorded before Set, because cell points into the row that Set is about to change.
        result.cells.push_back({r, kUserValueColumn, cell ? *cell : std::string(), cell == nullptr, fallback});
        rows[r].Set(kUserValueColumn, fallback);
    }
}

void MendDesign(const std::string& table, Table& rows, const Table& defaults, Result& result)
{
    std::vector<std::pair<std::string, Kind>> checked;
    for (const ColumnRule& rule : kColumnRules)
    {
        if (table != rule.table)
            continue;
        // One readable built-in cell is enough to have the column checked. With none there would
        // be no default to take, so the column is left alone; empty defaults therefore mean
        // nothing is checked and the rows pass unchanged.
        for (size_t r = 0; r < defaults.size(); ++r)
            if (DefaultCell(defaults, r, rule.column, rule.kind, 0))
            {
                checked.emplace_back(rule.column, rule.kind);
                break;
            }
    }
    // Decide everything before changing anything, so a refusal leaves the rows as read.
    std::vector<MendedCell> cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto& [column, kind] : checked)
        {
            const std::string* cell = rows[r].Find(column);
            if (cell && Reads(kind, *cell, 0))
                continue;
            // Defaults are matched by row position. If row 8 is damaged and the built-in copy has
            // 8 rows, numbered 0 to 7, there is no default and the whole table is refused.
            const std::string* fromDefaults = DefaultCell(defaults, r, column, kind, 0);
            if (!fromDefaults)
            {
                result.refused = true;
                result.reason = "row " + std::to_string(r) + " column " + column + " does not read and has no default";
                return;
            }
            cells.push_back({r, column, cell ? *cell : std::string(), cell == nullptr, *fromDefaults});
        }
    for (const MendedCell& cell : cells)
        rows[cell.row].Set(cell.column, cell.now);
    result.cells = std::move(cells);
}
} // namespace

// Goes by the rule tables alone. MendDesign also leaves out columns without a readable default, so
// a cell reported here as not reading can still be left in place by Mend.
bool CellReads(const std::string& table, size_t row, const std::string& column, const std::string& value, size_t costumeCount)
{
    return Reads(KindOf(table, row, column), value, costumeCount);
}

bool IsCheckedColumn(const std::string& table, const std::string& column)
{
    if (IsUserTable(table))
        return column == kUserValueColumn;
    return KindOf(table, 0, column) != Kind::Text;
}

Result Mend(const std::string& table, Table& rows, const Table& defaults, size_t costumeCount)
{
    Result result;
    // The user table's rows are known one by one, so an empty one is filled rather than refused.
    if (rows.empty() && !defaults.empty() && !IsUserTable(table))
    {
        // Reached only when built-in rows exist to take instead; when both are empty the call goes
        // on and MendDesign finds nothing to do.
        result.refused = true;
        result.reason = "it holds no row";
        return result;
    }
    if (IsUserTable(table))
        MendUser(rows, defaults, costumeCount, result);
    else
        MendDesign(table, rows, defaults, result);
    return result;
}

std::vector<std::string> ColumnsToWrite(const std::vector<std::string>& header, const Table& rows)
{
    std::vector<std::string> columns = header;
    for (const TableRow& row : rows)
        for (const auto& cell : row.cells)
            if (std::find(columns.begin(), columns.end(), cell.first) == columns.end())
                columns.push_back(cell.first);
    return columns;
}

std::string Printable(const std::string& value)
{
    constexpr size_t kLongest = 24;
    std::string out;
    for (size_t i = 0; i < value.size() && i < kLongest; ++i)
    {
        // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed and get
        // caught by the < 0x20 test.
        const unsigned char c = (unsigned char)value[i];
        out += c < 0x20 || c == 0x7F ? '?' : char(c);
    }
    if (value.size() > kLongest)
        out += "...";
    return out;
}
} // namespace TableMend

VELTO_GAME_UNIT(TableMend)
