// Utilities: conversions, comparisons, splitting, version numbers and the name hash.
#include "Runtime/Foundation/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts between text and numbers, bytes or packed versions, and builds, cuts, compares and
// hashes strings. The functions keep no state between calls and meet only in small static helpers,
// such as this digit table for the hex writer and the digit and stage helpers for the version
// parser. Letter case is changed for A-Z alone, by byte arithmetic. Among the const char* inputs,
// only that of VersionStringToNumber may be null.
static const char kHexDigits[] = "0123456789abcdef";

int64_t StringToInt(const char* text)
{
    // strtoll skips leading white space, stops at the first character that is no digit, gives 0
    // when there is no number and clamps to the 64-bit range on overflow.
    return std::strtoll(text, nullptr, 10);
}

std::string IntToString(int32_t value)
{
    // The longest result, -2147483648, takes 11 characters and a terminator.
    char buffer[16];
    int length = std::snprintf(buffer, sizeof(buffer), "%i", value);
    return std::string(buffer, length);
}

float StringToFloat(const char* text, int* count)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Digits are summed in double and narrowed once at the end, so rounding to float does not
    // build up.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    // The point is consumed even with no digit after it: "7." gives 7 and a count of 2.
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (count != nullptr)
        *count = (int)(p - text);
    return (float)(negative ? -value : value);
}

void BytesToHexString(const void* bytes, size_t count, char* characters)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        characters[2 * i] = kHexDigits[in[i] >> 4];
        characters[2 * i + 1] = kHexDigits[in[i] & 15];
    }
}

std::string HexStringFromBytes(const void* bytes, size_t count)
{
    // Sized in full beforehand, because BytesToHexString writes straight into the buffer.
    std::string result(2 * count, '\0');
    BytesToHexString(bytes, count, result.data());
    return result;
}

static uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (uint8_t)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (uint8_t)(c - 'A' + 10);
    // A character that is no hex digit counts as 0; the caller gets no error.
    return 0;
}

void HexStringToBytes(const char* characters, size_t count, void* bytes)
{
    uint8_t* out = static_cast<uint8_t*>(bytes);
    // Once set it stays set, so nothing behind the terminator is read. "1f2" with a count of 3
    // gives 1f, 20, 00.
    bool ended = false;
    for (size_t i = 0; i < 2 * count; ++i)
    {
        if (!ended && characters[i] == '\0')
            ended = true;
        uint8_t digit = ended ? 0 : HexDigitValue(characters[i]);
        // The even digit assigns and so clears the old output byte; the odd one adds the low half.
        if (i % 2 == 0)
            out[i / 2] = (uint8_t)(digit << 4);
        else
            out[i / 2] |= digit;
    }
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string ConcatStringAndCString(std::string_view text, const char* b)
{
    std::string result(text);
    result += b;
    return result;
}

std::string StringConcat(const char* a, std::string_view b)
{
    std::string result(a);
    result.append(b);
    return result;
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + ('a' - 'A'));
    return result;
}

std::string TrimCharacters(std::string_view text, std::string_view set)
{
    size_t first = text.find_first_not_of(set);
    // Covers an empty text and one made of set characters alone. Past this point a last kept
    // character must exist.
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

void SplitString(std::string_view text, char separator, std::vector<std::string>& parts, int atMost)
{
    size_t position = 0;
    int found = 0;
    for (;;)
    {
        // One part is held back for the rest. With atMost 2 the loop ends after one part; with 1
        // it ends at once and the whole text is the rest. Zero or less means no limit.
        if (atMost > 0 && found >= atMost - 1)
            break;
        size_t next = text.find(separator, position);
        if (next == std::string_view::npos)
            break;
        // Empty runs are dropped and do not count towards atMost.
        if (next > position)
        {
            parts.emplace_back(text.substr(position, next - position));
            ++found;
        }
        // After a trailing separator this equals the text's size; the next find fails and no empty
        // part is added.
        position = next + 1;
    }
    // The rest stays as it is, further separators included.
    if (position < text.size())
        parts.emplace_back(text.substr(position));
}

ScratchString JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second)
{
    ScratchString result(first);
    if (!first.empty() && !second.empty())
        result.append(separator);
    result.append(second);
    return result;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // without a length test.
    return text.substr(0, prefix.size()) == prefix;
}

int StrCmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Testing *x for the terminator is enough: if b ends first, its 0 differs from *x and stops
    // the loop.
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return (int)*x - (int)*y;
}

// Maps A-Z to a-z and leaves other bytes alone. Letters therefore compare as lower case, which
// puts '_' (0x5F) before them in StrICmp.
static inline int FoldAsciiUpper(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && FoldAsciiUpper(*x) == FoldAsciiUpper(*y))
    {
        ++x;
        ++y;
    }
    return FoldAsciiUpper(*x) - FoldAsciiUpper(*y);
}

// The values rise in the order d, a, b, f or r, p, so numbers that differ only in stage sort that
// way. Any other letter gives 0, below them all.
static uint32_t VersionStage(char letter)
{
    switch (letter)
    {
    case 'd': case 'D': return 2;
    case 'a': case 'A': return 4;
    case 'b': case 'B': return 6;
    case 'f': case 'F': case 'r': case 'R': return 8;
    case 'p': case 'P': return 10;
    default: return 0;
    }
}

static inline uint32_t VersionDigit(char c)
{
    return (uint32_t)(unsigned char)c - '0';
}

static inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint32_t VersionStringToNumber(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    const char* p = text;
    uint32_t major = VersionDigit(*p++);
    if (IsDecimalDigit(*p))
        major = 10 * major + VersionDigit(*p++);
    // Stage 8 is also the value of 'f', so "5" gives the same number as "5.0.0f0".
    uint32_t minor = 0, fix = 0, stage = 8, build = 0;
    bool stopped = false;
    uint32_t* fields[2] = { &minor, &fix };
    for (uint32_t* field : fields)
    {
        if (*p != '.')
            break;
        // A trailing dot ends the parse. Without stopped, the dot would be taken as a stage letter
        // below and turn stage 8 into 0.
        if (p[1] == '\0')
        {
            stopped = true;
            break;
        }
        *field = VersionDigit(p[1]);
        p += 2;
    }
    if (!stopped && *p != '\0')
    {
        stage = VersionStage(*p++);
        // At most three build digits are read and the rest is ignored: "5.0.0a123456" has build
        // 123.
        for (int i = 0; i < 3 && *p != '\0'; ++i)
            build = build * 10 + VersionDigit(*p++);
    }
    // Every decimal digit gets its own four bits, so the number reads in hex like the version:
    // "5.1.1p4" is 0x0511A004, with A for stage 10. The % 10 keeps a field from spilling into its
    // neighbour.
    return ((major / 10) % 10) << 28 | (major % 10) << 24 | (minor % 10) << 20 | (fix % 10) << 16 |
           (stage % 16) << 12 | ((build / 100) % 10) << 8 | ((build / 10) % 10) << 4 | (build % 10);
}

uint32_t HashString(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    // The cast through signed char fixes the sign whatever plain char is on the platform. Byte
    // 0xE9 enters as 0xFFFFFFE9 and changes the upper bits too; ASCII is the same either way.
    for (const char* p = text; *p != '\0'; ++p)
        h = (h ^ (uint32_t)(int32_t)(signed char)*p) * 16777619u;
    // These final steps also run for an empty text, so its hash is neither 0 nor the start value.
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
