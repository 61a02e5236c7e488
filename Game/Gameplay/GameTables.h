// The game tables' text format and cipher, apart from files and the engine: tab-separated lines
// under a header line, parsed with the patterns of GameLiterals.h, and the AES form that a file
// or built-in copy may have (4 marker bytes, then the ciphertext of the text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One row: column name to value, in the order the cells were added.
struct TableRow
{
    std::vector<std::pair<std::string, std::string>> cells;

    const std::string* Find(const std::string& column) const;
    // False when the column is there already (the row is unchanged).
    bool Add(const std::string& column, const std::string& value);
    // Adds the column or replaces its value.
    void Set(const std::string& column, const std::string& value);
};
typedef std::vector<TableRow> Table;

namespace GameTables
{
// Reads the table text: false (rows empty) when the text has no line at all; true otherwise, also
// when no header line was found. With a key column, lines before the header are skipped. The
// header's column names go to header when given.
bool ParseTable(const std::string& text, Table& rows, const std::string& keyColumn,
                std::vector<std::string>* header = nullptr);
// Writes the header line then one line per row, without a line break after the last line. With no
// columns given, the columns are those of the first row, and an empty table is refused.
bool SerializeTable(const Table* rows, std::string& text, const std::vector<std::string>* columns);

// Cell readers of the user table. Integers read as decimal text with optional blanks around and
// a sign; nothing for a damaged or out-of-range value.
std::optional<int32_t> ParseInt(const std::string& text);
// "year:month:day:hour:minute:second" of a real local date and time.
struct DateParts
{
    int year, month, day, hour, minute, second;
};
std::optional<DateParts> ParseDateRow(const std::string& text);
// Costume ids joined by ','; nothing when any piece is not an integer or there is none.
std::optional<std::vector<int32_t>> ParseOwnedIds(const std::string& text);
} // namespace GameTables

namespace WBSecurityCipher
{
// The 4 bytes that start an enciphered file.
extern const uint8_t kMarker[4];
// Longer than the marker and starting with it.
bool IsEncrypted(const uint8_t* data, size_t size);
// AES-ECB with PKCS#7 padding under a 16-, 24- or 32-byte key; nothing for a bad key length, a
// body that is no whole number of blocks, or bad padding.
std::optional<std::vector<uint8_t>> DecryptBody(const uint8_t* body, size_t size, const std::string& key);
std::optional<std::vector<uint8_t>> EncryptBody(const uint8_t* data, size_t size, const std::string& key);
// The key from the bundle's settings; empty when the setting is missing.
std::string BundleKey();
} // namespace WBSecurityCipher
