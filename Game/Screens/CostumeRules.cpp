/*
 * Reads the text cells of the costume tables and maps indexes to fixed colours and effects,
 * keeping no state. The list readers share Split and differ in whether empty pieces count. Parsers
 * return nothing for bad text, while lookups fall back to a default for an unknown index.
 */
#include "Game/Screens/CostumeRules.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <cstdlib>

#include "Game/Gameplay/GameTables.h"

namespace CostumeRules
{
namespace
{
std::vector<std::string> Split(const std::string& text, bool keepEmpty)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        // "1,,3" gives two pieces, or three when empty ones are kept. An empty text then gives one
        // empty piece, not none.
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (keepEmpty || !piece.empty())
            pieces.push_back(piece);
        if (comma == std::string::npos)
            return pieces;
        start = comma + 1;
    }
}

// Both tables are indexed by the same set number, and the two lookups repeat the bound 12, so all
// of these change together.
const Rgba kFirst[12] = {{118, 194, 72, 255}, {252, 147, 126, 255}, {87, 205, 255, 255}, {99, 74, 63, 255},
                         {255, 223, 114, 255}, {252, 208, 234, 255}, {240, 174, 88, 255}, {155, 83, 24, 255},
                         {232, 88, 88, 255}, {242, 255, 255, 255}, {242, 250, 253, 255}, {237, 143, 101, 255}};
const Rgba kSecond[12] = {{87, 194, 207, 127}, {164, 186, 61, 127}, {84, 102, 212, 127}, {56, 86, 79, 127},
                          {92, 218, 214, 127}, {188, 225, 239, 127}, {234, 230, 110, 127}, {136, 132, 85, 127},
                          {71, 171, 234, 127}, {196, 250, 248, 127}, {113, 104, 121, 127}, {147, 176, 97, 127}};
constexpr Rgba kWhite = {255, 255, 255, 255};
} // namespace

std::optional<std::vector<int32_t>> OwnedIds(const std::string& text)
{
    std::vector<int32_t> ids;
    for (const std::string& piece : Split(text, false))
    {
        const std::optional<int32_t> id = GameTables::ParseInt(piece);
        // One bad piece rejects the whole list: "1,x" gives nothing, not just 1.
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

std::vector<std::string> OwnedPieces(const std::string& text) { return Split(text, false); }
std::vector<std::string> ConditionPieces(const std::string& text) { return Split(text, true); }

Rgba FirstColour(int32_t set) { return set >= 0 && set < 12 ? kFirst[set] : kWhite; }
Rgba SecondColour(int32_t set) { return set >= 0 && set < 12 ? kSecond[set] : kWhite; }

Effect EffectOf(int32_t e)
{
    switch (e)
    {
    case 0: case 1: case 3: case 4: return {2, -1, 0};
    case 2: return {2, 8, 2.0f};
    case 5: return {2, 0, 2.0f};
    case 7: return {3, 1, 2.0f};
    case 8: return {-1, 2, 1.0f};
    case 9: return {2, 3, 1.0f};
    case 10: return {2, 4, 1.0f};
    case 11: return {6, 5, 2.0f};
    case 12: return {4, 6, 5.0f};
    case 13: return {5, -1, 0};
    case 14: return {3, 7, 1.0f};
    // Index 6 and anything outside 0 to 14 end here, with no background and no trail.
    default: return {-1, -1, 0};
    }
}

std::optional<float> ParseWeight(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    size_t end = text.size();
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    const std::string body = text.substr(i, end - i);
    size_t k = 0;
    if (k < body.size() && (body[k] == '+' || body[k] == '-'))
        ++k;
    bool digits = false, point = false;
    for (; k < body.size(); ++k)
    {
        if (body[k] >= '0' && body[k] <= '9')
            digits = true;
        else if (body[k] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    // A lone sign or point is rejected here, while ".5" and "5." pass. Exponents have already
    // failed in the loop.
    if (!digits)
        return std::nullopt;
    const float value = std::strtof(body.c_str(), nullptr);
    if (!std::isfinite(value) || value < 0.0f)
        return std::nullopt;
    return value;
}

std::optional<int32_t> IntegerWeight(float weight)
{
    const float scaled = weight * 100.0f;
    // A weight of 0.125 scales to 12.5 and becomes 13.
    const double rounded = std::round(double(scaled));
    // Doubles hold both int32 limits exactly, and the check must precede the cast, which is
    // undefined for values out of range.
    if (!std::isfinite(rounded) || rounded > 2147483647.0 || rounded < -2147483648.0)
        return std::nullopt;
    return int32_t(rounded);
}
} // namespace CostumeRules

VELTO_GAME_UNIT(CostumeRules)
