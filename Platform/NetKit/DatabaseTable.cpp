#include "Platform/NetKit/DatabaseTable.h"

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/StringCompressor.h"

DatabaseCell DatabaseCell::Number(int32_t value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(const std::string& value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.text = value;
    return cell;
}

DatabaseCell DatabaseCell::Binary(const uint8_t* data, size_t size)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.binary.assign(data, data + size);
    return cell;
}

namespace Database
{
void WriteCell(BitStream& stream, const DatabaseCell& cell, uint8_t type)
{
    stream.WriteBit(cell.isEmpty);
    if (cell.isEmpty)
        return;
    if (type == kDatabaseNumeric)
        stream.WriteI32(cell.number);
    else if (type == kDatabaseText)
        StringCompressor::EncodeString(cell.text, StringCompressor::kMaxDecodedCharacters, stream);
    else
    {
        stream.WriteU32(uint32_t(cell.binary.size()));
        if (!cell.binary.empty())
            stream.Write(cell.binary.data(), uint32_t(cell.binary.size()));
    }
}

bool ReadCell(BitStream& stream, DatabaseCell& cell, uint8_t type)
{
    cell = DatabaseCell();
    if (stream.GetNumberOfUnreadBits() == 0)
        return false;
    cell.isEmpty = stream.ReadBit();
    if (cell.isEmpty)
        return true;
    if (type == kDatabaseNumeric)
        return stream.ReadI32(cell.number);
    if (type == kDatabaseText)
        return StringCompressor::DecodeString(cell.text, StringCompressor::kMaxDecodedCharacters, stream);
    if (type != kDatabaseBinary)
        return false;
    uint32_t size = 0;
    if (!stream.ReadU32(size) || uint64_t(size) * 8 > stream.GetNumberOfUnreadBits())
        return false;
    cell.binary.resize(size);
    return size == 0 || stream.Read(cell.binary.data(), size);
}

void WriteCellUpdate(BitStream& stream, const DatabaseCellUpdate& update)
{
    StringCompressor::EncodeString(update.columnName, 255, stream);
    stream.WriteU8(update.columnType);
    WriteCell(stream, update.cell, update.columnType);
}

bool ReadCellUpdate(BitStream& stream, DatabaseCellUpdate& update)
{
    return StringCompressor::DecodeString(update.columnName, 255, stream) && stream.ReadU8(update.columnType) &&
           update.columnType <= kDatabaseBinary && ReadCell(stream, update.cell, update.columnType);
}

void WriteTable(BitStream& stream, const DatabaseTable& table)
{
    stream.WriteU16(uint16_t(table.columnNames.size()));
    for (size_t i = 0; i < table.columnNames.size(); ++i)
    {
        StringCompressor::EncodeString(table.columnNames[i], 255, stream);
        stream.WriteU8(table.columnTypes[i]);
    }
    stream.WriteU32(uint32_t(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        stream.WriteU32(row.rowID);
        for (size_t i = 0; i < table.columnTypes.size(); ++i)
            WriteCell(stream, i < row.cells.size() ? row.cells[i] : DatabaseCell(), table.columnTypes[i]);
    }
}

bool ReadTable(BitStream& stream, DatabaseTable& table)
{
    table = DatabaseTable();
    uint16_t columns = 0;
    if (!stream.ReadU16(columns))
        return false;
    for (uint16_t i = 0; i < columns; ++i)
    {
        std::string name;
        uint8_t type = 0;
        if (!StringCompressor::DecodeString(name, 255, stream) || !stream.ReadU8(type) || type > kDatabaseBinary)
            return false;
        table.columnNames.push_back(name);
        table.columnTypes.push_back(type);
    }
    uint32_t rows = 0;
    if (!stream.ReadU32(rows))
        return false;
    // Each row takes its ID and a bit per cell at least.
    if (uint64_t(rows) * (32 + uint64_t(columns)) > stream.GetNumberOfUnreadBits())
        return false;
    for (uint32_t r = 0; r < rows; ++r)
    {
        DatabaseRow row;
        if (!stream.ReadU32(row.rowID))
            return false;
        row.cells.resize(columns);
        for (uint16_t c = 0; c < columns; ++c)
            if (!ReadCell(stream, row.cells[c], table.columnTypes[c]))
                return false;
        table.rows.push_back(std::move(row));
    }
    return true;
}
} // namespace Database
