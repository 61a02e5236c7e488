// The kit's database plug-in, our format: tables of typed cells that a client queries and whose
// rows it updates or removes on a server. A numeric cell is an i32, a text cell the kit's text
// coding (at most 4096 bytes), a binary cell a u32 length and the bytes. Reading is bounded by
// the bits left, never by a count the peer chose. See docs/Networking.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BitStream;

enum DatabaseColumnType : uint8_t
{
    kDatabaseNumeric = 0,
    kDatabaseText = 1,
    kDatabaseBinary = 2,
};

struct DatabaseCell
{
    bool isEmpty = true;
    int32_t number = 0;
    std::string text;
    std::vector<uint8_t> binary;

    static DatabaseCell Number(int32_t value);
    static DatabaseCell Text(const std::string& value);
    static DatabaseCell Binary(const uint8_t* data, size_t size);
};

struct DatabaseCellUpdate
{
    std::string columnName;
    uint8_t columnType = kDatabaseNumeric;
    DatabaseCell cell;
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;
};

struct DatabaseTable
{
    std::vector<std::string> columnNames;
    std::vector<uint8_t> columnTypes;
    std::vector<DatabaseRow> rows;
};

namespace Database
{
// One cell: an empty bit, then (when not empty) the value of its type.
void WriteCell(BitStream& stream, const DatabaseCell& cell, uint8_t type);
bool ReadCell(BitStream& stream, DatabaseCell& cell, uint8_t type);
// A cell update: the column name, its type, the cell.
void WriteCellUpdate(BitStream& stream, const DatabaseCellUpdate& update);
bool ReadCellUpdate(BitStream& stream, DatabaseCellUpdate& update);
// u16 column count; each name and type; u32 row count; each u32 row ID and its cells.
void WriteTable(BitStream& stream, const DatabaseTable& table);
bool ReadTable(BitStream& stream, DatabaseTable& table);
} // namespace Database
