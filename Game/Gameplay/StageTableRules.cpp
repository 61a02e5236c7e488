/*
 * Reads a design table row by row and returns the text of the first fault met, or an empty string
 * when the table passes. The ground check also counts the grounds of each group, and the stage
 * check judges its groups by those counts, so the ground check has to run and pass first.
 */
#include "Game/Gameplay/StageTableRules.h"
#include "Game/GameUnit.h"

#include <optional>

#include "Game/GameLiterals.h"

namespace StageTableRules
{
namespace
{
std::optional<int32_t> Cell(const TableRow& row, const char* column)
{
    // A missing column and a cell that does not parse both come back as nullopt, so callers report
    // them alike.
    const std::string* text = row.Find(column);
    return text ? GameTables::ParseInt(*text) : std::nullopt;
}

std::string RowText(size_t row) { return "row " + std::to_string(row) + ": "; }
} // namespace

std::string GroundTableFault(const Table& table, int32_t groundCount, GroupSizes& sizes)
{
    using namespace GameLiterals;
    // Cleared before the first return. After a fault the counts cover only the rows before it.
    sizes.fill(0);
    if (table.empty())
        return "the ground table has no row";
    if ((int64_t)table.size() > groundCount)
        return "the ground table has " + std::to_string(table.size()) + " rows for " + std::to_string(groundCount) + " grounds";
    for (size_t i = 0; i < table.size(); ++i)
    {
        const std::optional<int32_t> group = Cell(table[i], kGroundGroupColumn);
        if (!group)
            return RowText(i) + "the group is no number";
        if (*group < 0 || *group >= kGroupCount)
            return RowText(i) + "group " + std::to_string(*group) + " is outside 0-9";
        const std::string* waterfall = table[i].Find(kGroundWaterfallColumn);
        if (waterfall && !waterfall->empty() && *waterfall != kWaterfallMarker)
            return RowText(i) + "the waterfall column holds unknown text";
        sizes[(size_t)*group] += 1;
    }
    // A new run opens with a ground of group 0.
    if (sizes[0] == 0)
        return "group 0 holds no ground";
    return std::string();
}

std::string StageTableFault(const Table& table, const GroupSizes& sizes)
{
    using namespace GameLiterals;
    if (table.empty())
        return "the stage table has no row";
    int64_t lastStage = INT64_MIN;
    for (size_t i = 0; i < table.size(); ++i)
    {
        int32_t v[10] = {};
        for (int c = 0; c < 10; ++c)
        {
            // Column 6 may hold any text: it is not read, and its slot in v stays 0.
            if (c == 6)
                continue;
            const std::optional<int32_t> value = Cell(table[i], kStageColumns[c]);
            if (!value)
                return RowText(i) + "column " + kStageColumns[c] + " is no number";
            v[c] = *value;
        }
        // The first row passes whatever its value, as lastStage starts below the 32-bit range.
        if (v[0] < lastStage)
            return RowText(i) + "the last stages do not rise";
        lastStage = v[0];
        const int32_t chanceA = v[2], chanceB = v[4];
        for (int32_t chance : {chanceA, chanceB, v[7], v[8], v[9]})
            if (chance < 0 || chance > 100)
                return RowText(i) + "a chance is outside 0-100";
        if (chanceA + chanceB > 100)
            return RowText(i) + "the group chances add past 100";
        if (v[7] + v[8] + v[9] > 100)
            return RowText(i) + "the wind chances add past 100";
        // Group C takes what A and B leave. Chances 70 and 20 leave 10, so C needs two grounds; 70
        // and 30 leave nothing, so only its number is checked.
        const struct
        {
            int32_t group;
            bool used;
        } slots[] = {{v[1], chanceA > 0}, {v[3], chanceB > 0}, {v[5], chanceA + chanceB < 100}};
        for (const auto& slot : slots)
        {
            // This has to come before the size test, which uses the group as an array index.
            if (slot.group < 0 || slot.group >= kGroupCount)
                return RowText(i) + "group " + std::to_string(slot.group) + " is outside 0-9";
            if (slot.used && sizes[(size_t)slot.group] < 2)
                return RowText(i) + "group " + std::to_string(slot.group) + " has too few grounds to roll from";
        }
    }
    return std::string();
}
} // namespace StageTableRules

VELTO_GAME_UNIT(StageTableRules)
