// Utilities: JSON number texts read as the nearest double by the C++ library's conversion, which
// rounds correctly whatever the length and needs no locale.
#include "Runtime/Foundation/Utilities/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A JSON number is made of these alone, and what stands before one (a bracket, a comma, a colon,
// white space) is none of them.
bool IsNumberCharacter(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

const char* SkipDigits(const char* at, const char* end)
{
    while (at < end && IsDigit(*at))
        ++at;
    return at;
}

// Whether [begin, end) is one JSON number, and whether the JSON library reads it as a double: it
// has a fraction or an exponent, or more digits than a 64-bit integer holds.
bool IsJsonNumber(const char* begin, const char* end, bool& isDouble)
{
    const char* at = begin;
    if (at < end && *at == '-')
        ++at;
    if (at == end || !IsDigit(*at))
        return false;
    const char* const integer = at;
    at = *at == '0' ? at + 1 : SkipDigits(at, end);
    isDouble = at - integer > 20;
    if (at < end && *at == '.')
    {
        if (++at == end || !IsDigit(*at))
            return false;
        at = SkipDigits(at, end);
        isDouble = true;
    }
    if (at < end && (*at == 'e' || *at == 'E'))
    {
        if (++at < end && (*at == '+' || *at == '-'))
            ++at;
        if (at == end || !IsDigit(*at))
            return false;
        at = SkipDigits(at, end);
        isDouble = true;
    }
    return at == end;
}

// Whether a number the conversion finds out of range is past the largest double rather than below
// the smallest: its first significant digit, moved by the exponent, stands at the units or above.
bool PastTheLargest(const char* at, const char* end)
{
    if (at < end && *at == '-')
        ++at;
    const char* const point = SkipDigits(at, end);
    const char* const digitsEnd = point < end && *point == '.' ? SkipDigits(point + 1, end) : point;
    const char* first = at;
    while (first < digitsEnd && (*first == '0' || *first == '.'))
        ++first;
    if (first == digitsEnd)
        return false;
    // The power of ten the first significant digit stands for, before the exponent.
    const long long place = first < point ? point - first - 1 : point - first;
    long long exponent = 0;
    at = digitsEnd;
    if (at < end && (*at == 'e' || *at == 'E'))
    {
        const bool negative = ++at < end && *at == '-';
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        // Kept far past any text's length, and far from overflowing the sum.
        for (; at < end && IsDigit(*at) && exponent < 1000000000000000LL; ++at)
            exponent = exponent * 10 + (*at - '0');
        if (negative)
            exponent = -exponent;
    }
    return place + exponent >= 0;
}

// The nearest double to the number spelled in [begin, end), the largest or zero with its sign
// past the range; false when the conversion does not read the whole text as a number.
bool ReadNumber(const char* begin, const char* end, double& value)
{
    const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
    if (read.ptr != end)
        return false;
    if (read.ec == std::errc::result_out_of_range)
    {
        const double magnitude = PastTheLargest(begin, end) ? std::numeric_limits<double>::max() : 0.0;
        value = std::copysign(magnitude, *begin == '-' ? -1.0 : 1.0);
        return true;
    }
    return read.ec == std::errc();
}
} // namespace

double ExactJsonNumber(const char* text, const char* end, double approximate)
{
    const char* begin = end;
    while (begin > text && IsNumberCharacter(begin[-1]))
        --begin;
    double value = 0.0;
    return ReadNumber(begin, end, value) ? value : approximate;
}

bool RespellJsonDoubles(const char* text, size_t size, std::string& respelled)
{
    respelled.clear();
    const char* const end = text + size;
    // The bytes from here on are not yet copied.
    const char* kept = text;
    bool inString = false;
    for (const char* at = text; at < end;)
    {
        const char c = *at;
        if (inString)
        {
            // An escape's second character never ends the string.
            at += c == '\\' && at + 1 < end ? 2 : 1;
            inString = c != '"';
            continue;
        }
        if (c != '-' && !IsDigit(c))
        {
            inString = c == '"';
            ++at;
            continue;
        }
        // The whole run of number characters: the library takes it as one number or refuses it.
        const char* runEnd = at;
        while (runEnd < end && IsNumberCharacter(*runEnd))
            ++runEnd;
        bool isDouble = false;
        double value = 0.0;
        if (IsJsonNumber(at, runEnd, isDouble) && isDouble && ReadNumber(at, runEnd, value))
        {
            if (respelled.empty())
                respelled.reserve(size);
            respelled.append(kept, at);
            // The shortest digits that read back as the same double, with an exponent so the
            // library still takes a double.
            char spelling[32];
            const std::to_chars_result written = std::to_chars(spelling, spelling + sizeof spelling, value, std::chars_format::scientific);
            respelled.append(spelling, written.ptr);
            kept = runEnd;
        }
        at = runEnd;
    }
    if (kept == text)
        return false;
    respelled.append(kept, end);
    return true;
}
