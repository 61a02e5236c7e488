/*
 * Turns tab-separated text into rows and back, reads single cells as integers, dates and id lists,
 * and runs AES over byte buffers. Reading goes from line ranges, through splitting and cleaning
 * each line's cells, to pairing the cells by position with the header's names; writing looks cells
 * up by column name instead. Bad cell text and failed cipher steps give an empty optional, whereas
 * a surplus table cell is logged and dropped while parsing goes on. DecryptBody does not skip the
 * marker that IsEncrypted tests for, so the caller passes only the bytes after it.
 */
#include "Game/Gameplay/GameTables.h"
#include "Game/GameUnit.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>

#include "Game/GameLiterals.h"
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// The pointer leads into cells, so an Add or Set that appends a cell may leave it dangling.
const std::string* TableRow::Find(const std::string& column) const
{
    for (const auto& cell : cells)
        if (cell.first == column)
            return &cell.second;
    return nullptr;
}

// Keeps column names unique within a row, and the first value wins: under the header A, A, B the
// cells 1, 2, 3 leave A=1 and B=3.
bool TableRow::Add(const std::string& column, const std::string& value)
{
    if (Find(column))
        return false;
    cells.emplace_back(column, value);
    return true;
}

void TableRow::Set(const std::string& column, const std::string& value)
{
    // Replacing in place keeps the column's position, which SerializeTable takes as the output
    // order when it gets no column list.
    for (auto& cell : cells)
        if (cell.first == column)
        {
            cell.second = value;
            return;
        }
    cells.emplace_back(column, value);
}

namespace GameTables
{
namespace
{
// Compiled once: the tables are parsed on every load of the play scene.
const std::regex& LinePattern()
{
    static const std::regex pattern(GameLiterals::kLinePattern);
    return pattern;
}
const std::regex& CleanupPattern()
{
    static const std::regex pattern(GameLiterals::kCellCleanupPattern);
    return pattern;
}

// A line pattern of the form "[^...]+" matches the longest runs of characters outside its set:
// those runs are found by a scan, which answers the same lines as the pattern without running it
// per character. Any other pattern gives false, and its matches are taken from the regex.
bool ExcludedSetOfRunPattern(const char* pattern, std::string& excluded)
{
    const std::string p = pattern;
    // Five characters is the shortest usable form: "[^", one excluded character, "]+".
    if (p.size() < 5 || p.compare(0, 2, "[^") != 0 || p.compare(p.size() - 2, 2, "]+") != 0)
        return false;
    excluded.clear();
    for (size_t i = 2; i + 2 < p.size(); ++i)
    {
        // Characters with a meaning of their own inside a set, such as the '-' of a range, are
        // refused, because the scan takes each collected character literally.
        char c = p[i];
        if (c == '\\')
        {
            // The escaped letter must come before the closing "]+". In "[^\]+" the backslash
            // belongs to the bracket, so that pattern is left to the regex.
            if (i + 3 >= p.size())
                return false;
            const char e = p[++i];
            c = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : '\0';
            if (c == '\0')
                return false;
        }
        else if (c == ']' || c == '[' || c == '-' || c == '^')
            return false;
        excluded.push_back(c);
    }
    return !excluded.empty();
}

// The text's lines: the matches of the line pattern, in order.
void FindLines(const std::string& text, std::vector<std::pair<size_t, size_t>>& lines)
{
    lines.clear();
    // Must stay above the two statics below: the first one's initializer fills it and the lookup
    // table is built from it.
    static std::string excluded;
    static const bool scanned = ExcludedSetOfRunPattern(GameLiterals::kLinePattern, excluded);
    if (!scanned)
    {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), LinePattern()); it != std::sregex_iterator(); ++it)
            lines.emplace_back(size_t(it->position()), size_t(it->length()));
        return;
    }
    // Indexed through unsigned char, since a byte such as 0xEF can be negative as a plain char.
    static const std::array<bool, 256> isExcluded = [] {
        std::array<bool, 256> table{};
        for (char c : excluded)
            table[(unsigned char)c] = true;
        return table;
    }();
    const size_t size = text.size();
    size_t at = 0;
    while (at < size)
    {
        // With CR and LF excluded, "a\r\n\nb" gives (0,1) and (4,1): a run of breaks counts as
        // one, so blank lines yield nothing.
        while (at < size && isExcluded[(unsigned char)text[at]])
            ++at;
        const size_t start = at;
        while (at < size && !isExcluded[(unsigned char)text[at]])
            ++at;
        // Excluded characters at the end of the text leave start at size, and that empty run is
        // not a line.
        if (at > start)
            lines.emplace_back(start, at - start);
    }
}

std::string EscapeForPattern(const std::string& text)
{
    // The key column is searched for as plain text: "y.z*" becomes "y\.z\*".
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Splits at TAB, keeping empty cells; a cell is cleaned only when the pattern can occur in it.
void SplitCells(const std::string& line, std::vector<std::string>& cells)
{
    cells.clear();
    size_t start = 0;
    for (;;)
    {
        // "a\t\tb" gives three cells with an empty one in the middle, and a trailing TAB gives an
        // empty last cell, so positions stay in step with the header.
        size_t tab = line.find('\t', start);
        std::string cell = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        // Taking one match out can join the bytes around it into another, so the cell is
        // cleaned until none is left: what is read once reads the same when written and read again.
        while (cell.find_first_of("\r\xEF") != std::string::npos)
        {
            std::string cleaned = std::regex_replace(cell, CleanupPattern(), "");
            // An unchanged size means nothing matched and the byte found is there to stay; without
            // this exit the loop would never end.
            if (cleaned.size() == cell.size())
                break;
            cell = std::move(cleaned);
        }
        cells.push_back(std::move(cell));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
}
} // namespace

bool ParseTable(const std::string& text, Table& rows, const std::string& keyColumn, std::vector<std::string>* headerOut)
{
    rows.clear();
    std::vector<std::string> header;
    if (headerOut)
        headerOut->clear();
    const bool needHeader = !keyColumn.empty();
    // The tables are read one key column after another: the last column's pattern is kept.
    static bool s_HeaderBuilt = false;
    static std::string s_HeaderKey;
    static std::regex s_HeaderPattern;
    if (needHeader && (!s_HeaderBuilt || s_HeaderKey != keyColumn))
    {
        // The pattern is replaced before its key: if building the regex throws, the old key still
        // goes with the old pattern.
        s_HeaderPattern = std::regex(std::string(GameLiterals::kHeaderPrefixPattern) + EscapeForPattern(keyColumn));
        s_HeaderKey = keyColumn;
        s_HeaderBuilt = true;
    }
    const std::regex& headerPattern = s_HeaderPattern;

    std::vector<std::pair<size_t, size_t>> lines;
    FindLines(text, lines);
    if (lines.empty())
    {
        ErrorString(needHeader ? "Table text has no line (key column " + keyColumn + ")" : std::string("Table text has no line"));
        return false;
    }
    bool headerFound = false;
    std::vector<std::string> cells;
    for (const auto& [lineStart, lineLength] : lines)
    {
        const std::string line = text.substr(lineStart, lineLength);
        // Without a key column the first line is the header. Once the header is found the search
        // stops, so a later line that also matches is read as data.
        if (needHeader && !headerFound && !std::regex_search(line, headerPattern))
            continue;
        SplitCells(line, cells);
        if (!headerFound)
        {
            header = cells;
            if (headerOut)
                *headerOut = header;
            headerFound = true;
            continue;
        }
        TableRow row;
        // A short row simply lacks its last columns, and Find gives null for them.
        for (size_t k = 0; k < cells.size(); ++k)
        {
            // The size test must come first, as it guards header[k]. The row number in the message
            // counts data rows from 0, because this row is not in rows yet.
            if (k >= header.size() || !row.Add(header[k], cells[k]))
                ErrorString("Table cell " + std::to_string(k) + " of row " + std::to_string(rows.size()) +
                            " has no column of its own: dropped");
        }
        rows.push_back(std::move(row));
    }
    return true;
}

// With columns given, rows may be null or empty and only the header line is written. Values go out
// unescaped, so they must hold neither the cell separator nor a line break.
bool SerializeTable(const Table* rows, std::string& text, const std::vector<std::string>* columns)
{
    text.clear();
    std::vector<std::string> order;
    if (columns)
        order = *columns;
    else
    {
        if (!rows || rows->empty())
        {
            ErrorString("Table to write has no row to take its columns from");
            return false;
        }
        // Only the first row decides here: a column that appears only in later rows is not
        // written.
        for (const auto& cell : (*rows)[0].cells)
            order.push_back(cell.first);
    }
    for (size_t c = 0; c < order.size(); ++c)
    {
        if (c)
            text += GameLiterals::kCellSeparator;
        text += order[c];
    }
    if (rows)
        for (const TableRow& row : *rows)
        {
            text += GameLiterals::kLineBreak;
            for (size_t c = 0; c < order.size(); ++c)
            {
                if (c)
                    text += GameLiterals::kCellSeparator;
                // A missing column still gets its separator, so later cells keep their place; read
                // back, it is an empty value instead of a missing one.
                if (const std::string* value = row.Find(order[c]))
                    text += *value;
            }
        }
    return true;
}

std::optional<int32_t> ParseInt(const std::string& text)
{
    size_t i = 0, n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n && blank(text[i]))
        ++i;
    while (n > i && blank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Nothing is left after blanks and sign, as in "" or "-".
    if (i == n)
        return std::nullopt;
    int64_t value = 0;
    for (; i < n; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // One above INT32_MAX is let through so that "-2147483648" can still be negated below.
        // Testing after each digit also keeps the 64-bit value from overflowing on long input.
        if (value > (int64_t)INT32_MAX + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 when it had no minus sign.
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return (int32_t)value;
}

std::optional<DateParts> ParseDateRow(const std::string& text)
{
    int parts[6];
    size_t start = 0;
    for (int p = 0; p < 6; ++p)
    {
        size_t colon = text.find(':', start);
        // The first five parts must end at a colon and the sixth must not, so both five and seven
        // parts fail.
        if ((p < 5) != (colon != std::string::npos))
            return std::nullopt;
        std::optional<int32_t> value = ParseInt(text.substr(start, p < 5 ? colon - start : std::string::npos));
        if (!value)
            return std::nullopt;
        parts[p] = *value;
        // On the last part colon is npos and this wraps to 0, which is never used because the loop
        // ends.
        start = colon + 1;
    }
    DateParts date{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays. Negative parts get this far, since
    // ParseInt accepts a sign.
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.hour < 0 || date.hour > 23 ||
        date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59)
        return std::nullopt;
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    if (date.day < 1 || date.day > days)
        return std::nullopt;
    return date;
}

std::optional<std::vector<int32_t>> ParseOwnedIds(const std::string& text)
{
    std::vector<int32_t> ids;
    size_t start = 0;
    for (;;)
    {
        size_t comma = text.find(',', start);
        // A comma at either end leaves an empty piece, which ParseInt refuses, so "1," fails as a
        // whole. Order, duplicates and negative ids are kept.
        std::optional<int32_t> id = ParseInt(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ids;
}
} // namespace GameTables

namespace WBSecurityCipher
{
const uint8_t kMarker[4] = {0x57, 0x42, 0xA7, 0x01};

bool IsEncrypted(const uint8_t* data, size_t size)
{
    return data && size > sizeof(kMarker) && std::equal(kMarker, kMarker + 4, data);
}

namespace
{
// The key's length in bytes alone picks the AES variant; null makes Transform give up.
const EVP_CIPHER* CipherFor(size_t keyLength)
{
    switch (keyLength)
    {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: return nullptr;
    }
}

std::optional<std::vector<uint8_t>> Transform(const uint8_t* data, size_t size, const std::string& key, bool encrypt)
{
    const EVP_CIPHER* cipher = CipherFor(key.size());
    // The EVP calls take and return lengths as int, so the input plus its padding must fit in one.
    if (!cipher || size > (size_t)INT_MAX - 32)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // No IV is passed because ECB uses none.
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, (const unsigned char*)key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when enciphering: 16 bytes of input become 32.
    std::vector<uint8_t> out(size + 16);
    int written = 0, last = 0;
    // Final writes the block that Update held back, so it must continue at written; when
    // deciphering it also checks and removes the padding.
    if (EVP_CipherUpdate(context.get(), out.data(), &written, data, (int)size) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1)
        return std::nullopt;
    out.resize((size_t)written + (size_t)last);
    return out;
}
} // namespace

std::optional<std::vector<uint8_t>> DecryptBody(const uint8_t* body, size_t size, const std::string& key)
{
    // Padding makes even empty input one full block, so an empty body cannot be a ciphertext.
    if (size == 0 || size % 16 != 0)
        return std::nullopt;
    return Transform(body, size, key, false);
}

std::optional<std::vector<uint8_t>> EncryptBody(const uint8_t* data, size_t size, const std::string& key)
{
    return Transform(data, size, key, true);
}

// The setting's characters serve directly as the key bytes, with no decoding or hashing, so the
// text itself must be 16, 24 or 32 bytes long.
std::string BundleKey() { return ShellBundle::Main().GetInfo().GetString(GameLiterals::kTableKeySetting); }
} // namespace WBSecurityCipher

VELTO_GAME_UNIT(GameTables)
