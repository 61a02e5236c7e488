/*
 * Reads and writes cells of the shared in-memory tables as text, converting to an integer anew on
 * each read. The user table forgives a missing row, while a design table raises for one.
 */
#include "Game/Gameplay/TableStore.h"
#include "Game/GameUnit.h"

#include <optional>

#include "Game/GameLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"

using namespace Golf;
using namespace GameLiterals;

std::string TableStore::UserValue(UserRow row)
{
    const size_t index = (size_t)row;
    if (index >= userTable.size())
        return std::string();
    const std::string* value = userTable[index].Find(kUserValueColumn);
    return value ? *value : std::string();
}

int32_t TableStore::UserInt(UserRow row)
{
    const std::string text = UserValue(row);
    std::optional<int32_t> value = GameTables::ParseInt(text);
    // A missing row or column arrives here as empty text and takes the same path as a damaged
    // cell.
    if (!value)
        ManagedRaiseFormat("System", "FormatException", "User table row %d holds no integer: '%s'", (int)row, text.c_str());
    return *value;
}

void TableStore::SetUserValue(UserRow row, const std::string& value)
{
    const size_t index = (size_t)row;
    // Writing row 5 of a two-row table first adds rows 2 to 5; existing rows keep their cells.
    if (index >= userTable.size())
        userTable.resize(index + 1);
    userTable[index].Set(kUserValueColumn, value);
}

int32_t TableStore::CellInt(const Table& table, int32_t row, const std::string& column)
{
    if (row < 0 || (size_t)row >= table.size())
        ManagedRaiseIndexOutOfRange();
    const std::string* text = table[(size_t)row].Find(column);
    std::optional<int32_t> value = text ? GameTables::ParseInt(*text) : std::nullopt;
    // The raise must not return, since the value is read untested after it.
    if (!value)
        ManagedRaiseFormat("System", "FormatException", "Table cell %s of row %d holds no integer", column.c_str(), row);
    return *value;
}

VELTO_GAME_UNIT(TableStore)
