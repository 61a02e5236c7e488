// Utilities: JSON number texts read as the nearest double by the C++ library's conversion, which
// rounds correctly whatever the length and needs no locale.
#include "Runtime/Foundation/Utilities/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace
{
// A JSON number is made of these alone, and what stands before one (a bracket, a comma, a colon,
// white space) is none of them.
bool IsNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}
} // namespace

double ExactJsonNumber(const char* text, const char* end, double approximate)
{
    const char* begin = end;
    while (begin > text && IsNumberCharacter(begin[-1]))
        --begin;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
    {
        // The reader's own value tells too large from too small: it overflows to infinity or
        // underflows to zero as well.
        const double magnitude = std::fabs(approximate) >= 1.0 ? std::numeric_limits<double>::max() : 0.0;
        return std::copysign(magnitude, *begin == '-' ? -1.0 : 1.0);
    }
    if (read.ec != std::errc() || read.ptr != end)
        return approximate;
    return value;
}
