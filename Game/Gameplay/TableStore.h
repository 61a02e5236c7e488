// The tables the round plays on, as they stand in memory: the user table (progress) and the six
// design tables. Gameplay reads them here; the save files (WBManager) fill and write them.
#pragma once

#include <cstdint>
#include <string>

#include "Game/Gameplay/GameTables.h"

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

struct TableStore
{
    static inline Table userTable;
    static inline Table beginnerStageTable;
    static inline Table stageTable;
    static inline Table groundTable;
    static inline Table giftTable;
    static inline Table costumeTable;
    static inline Table conditionTable;

    // The user table's value column of a row: its text (empty when missing), and its integer,
    // which raises System.FormatException for a damaged cell.
    static std::string UserValue(UserRow row);
    static int32_t UserInt(UserRow row);
    static void SetUserValue(UserRow row, const std::string& value);
    // An integer cell of a design table by row and column; System.FormatException when damaged,
    // System.IndexOutOfRangeException when the row is missing.
    static int32_t CellInt(const Table& table, int32_t row, const std::string& column);
};
} // namespace Golf
