// The checks the stage reads its three design tables through before it rolls from them: a table
// a save brings may name a group with no ground, a group outside 0-9, chances past 100, an
// unknown waterfall text or no row at all. Each check answers the first fault as text (empty when
// the table is sound); the stage then falls back to the built-in copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Game/Gameplay/GameTables.h"

namespace StageTableRules
{
constexpr int32_t kGroupCount = 10;
typedef std::array<int32_t, kGroupCount> GroupSizes;

// The ground table against the scene's ground count; sizes gets the grounds of each group.
std::string GroundTableFault(const Table& table, int32_t groundCount, GroupSizes& sizes);
// A stage table against the group sizes of a sound ground table. A group a roll can select must
// hold two grounds (one of them may be the current one).
std::string StageTableFault(const Table& table, const GroupSizes& sizes);
} // namespace StageTableRules
