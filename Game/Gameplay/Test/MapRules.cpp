/*
 * Turns the text typed for the map scene into numbers and wind settings, using nothing but the
 * arguments. The number readers return nothing for bad text, which lets a caller keep its old
 * value, while the wind functions answer 0 for input they do not know.
 */
#include "Game/Gameplay/Test/MapRules.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <cstdlib>

#include "Game/Gameplay/Test/TestLiterals.h"
#include "Game/Gameplay/GameTables.h"

using namespace TestLiterals;

bool MapRules::IsRandomCourse(const std::string& course) { return course.empty() || course == kMapDefaultCourse; }

std::vector<std::string> MapRules::SplitCourse(const std::string& course)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = course.find(kMapCourseSeparator, start);
        if (comma == std::string::npos)
        {
            pieces.push_back(course.substr(start));
            return pieces;
        }
        pieces.push_back(course.substr(start, comma - start));
        // Steps over one character, so the separator must be a single character. With a comma,
        // "3,,5" gives "3", "" and "5".
        start = comma + 1;
    }
}

std::optional<int32_t> MapRules::ParseEntry(const std::string& entry) { return GameTables::ParseInt(entry); }

// The whole text is matched against a decimal form before strtof sees it. Left alone, strtof would
// also take "inf", "nan" and hexadecimal, and would stop quietly at trailing text.
std::optional<float> MapRules::ParseRadius(const std::string& text)
{
    size_t i = 0, n = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n && blank(text[i]))
        ++i;
    while (n > i && blank(text[n - 1]))
        --n;
    const std::string body = text.substr(i, n - i);
    size_t k = 0;
    if (k < body.size() && (body[k] == '+' || body[k] == '-'))
        ++k;
    // One flag covers both sides of the point: "5." and ".5" pass, a lone "." does not.
    bool digits = false;
    for (; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k)
        digits = true;
    if (k < body.size() && body[k] == '.')
        for (++k; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k)
            digits = true;
    if (!digits)
        return std::nullopt;
    if (k < body.size() && (body[k] == 'e' || body[k] == 'E'))
    {
        ++k;
        if (k < body.size() && (body[k] == '+' || body[k] == '-'))
            ++k;
        bool exponent = false;
        for (; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k)
            exponent = true;
        // An exponent mark needs digits after it, so "2e" and "2e+" are refused.
        if (!exponent)
            return std::nullopt;
    }
    // Anything left over refuses the text, as in "2.0m" or "1 5".
    if (k != body.size())
        return std::nullopt;
    const float value = std::strtof(body.c_str(), nullptr);
    // Well-formed text can still overflow a float: "1e99" becomes infinity and is refused here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> MapRules::ParseWindLevel(const std::string& text) { return GameTables::ParseInt(text); }

int32_t MapRules::WindSign(const std::string& direction)
{
    if (direction == kMapWindTowardMinusX)
        return -1;
    if (direction == kMapWindTowardPlusX)
        return 1;
    return 0;
}

float MapRules::WindStrength(int32_t level)
{
    switch (level)
    {
        case 1: return 80.0f;
        case 2: return 100.0f;
        case 3: return 120.0f;
        default: return 0.0f;
    }
}

std::string MapRules::ToggleDirection(const std::string& direction)
{
    if (direction == kMapWindTowardMinusX)
        return kMapWindTowardPlusX;
    if (direction == kMapWindTowardPlusX)
        return kMapWindTowardMinusX;
    return direction;
}

// Returns a position, not an index: among {4, 7, 9}, index 7 gives 1. The first match wins.
int32_t MapRules::FindGround(const std::vector<int32_t>& groundIndices, int32_t index)
{
    for (size_t i = 0; i < groundIndices.size(); ++i)
        if (groundIndices[i] == index)
            return (int32_t)i;
    return -1;
}

VELTO_GAME_UNIT(MapRules)
