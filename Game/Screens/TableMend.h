// Saved tables are bytes a player may edit: each cell the game reads as a number, a date or a
// list is checked against the way it is read, and one that does not read takes its default, the
// cell of the same row and column in the built-in copy (for the user table, a fixed value when the
// built-in copy has none that reads). Apart from files and the engine, so it is fuzzed alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Game/Gameplay/GameTables.h"

namespace TableMend
{
// The user table's rows that the game reads by position (best score ... owned costumes).
inline constexpr size_t kUserRows = 7;

// Whether the cell reads as the game reads it. Cells of columns the game reads as text always
// do. costumeCount bounds the worn costume id (row 5 of the user table); 0 leaves it unbounded.
bool CellReads(const std::string& table, size_t row, const std::string& column, const std::string& value,
               size_t costumeCount);

// Whether the game reads the column of the table at all (as anything but free text).
bool IsCheckedColumn(const std::string& table, const std::string& column);

struct MendedCell
{
    size_t row;
    std::string column;
    std::string was;     // empty also for a missing cell
    bool missing;
    std::string now;
};

struct Result
{
    std::vector<MendedCell> cells;
    // Set when a design table's saved rows cannot be mended cell by cell (no row at all, or a
    // damaged cell without a default): the caller takes the built-in rows whole. The rows are left as they were.
    bool refused = false;
    std::string reason;
};

// Mends rows against the built-in copy's rows (defaults, possibly empty). Afterwards every
// checked cell of rows reads, unless refused. The user table is brought to kUserRows rows; a
// design table's checked columns are those in which some built-in cell reads.
Result Mend(const std::string& table, Table& rows, const Table& defaults, size_t costumeCount);

// The column order to write mended rows in: the header's, then any column only the rows hold.
std::vector<std::string> ColumnsToWrite(const std::vector<std::string>& header, const Table& rows);

// A value as it may stand in a log line: control bytes as '?', cut after a few characters.
std::string Printable(const std::string& value);
} // namespace TableMend
