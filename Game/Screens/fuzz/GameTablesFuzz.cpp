// Arbitrary bytes as a saved table: the marker test and the decipher under the bundle's key, the
// table reader over the (deciphered) text, and the cell readers of the user, costume, condition
// and gift tables over every cell; the map scene's readers of its typed course and panel settings
// over the whole text and every cell.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Game/Gameplay/Test/MapRules.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/GameTables.h"
#include "Platform/Shell/ShellBundle.h"
#include "Game/GameLiterals.h"

namespace
{
// The map scene's preferences as a tester may type them: the course, the cut radius, the wind
// level and the wind direction text.
void ReadMapTexts(const std::string& text)
{
    static const std::vector<int32_t> kGrounds = {3, 1, 0, 2};
    (void)MapRules::IsRandomCourse(text);
    for (const std::string& piece : MapRules::SplitCourse(text))
        if (std::optional<int32_t> entry = MapRules::ParseEntry(piece))
            if (MapRules::FindGround(kGrounds, *entry) >= (int32_t)kGrounds.size())
                __builtin_trap();
    if (std::optional<float> radius = MapRules::ParseRadius(text); radius && !std::isfinite(*radius))
        __builtin_trap();
    (void)MapRules::WindStrength(MapRules::ParseWindLevel(text).value_or(0));
    (void)MapRules::WindSign(text);
    if (MapRules::ToggleDirection(MapRules::ToggleDirection(text)) != text)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = [] {
        ShellSettings info;
        info.Set(GameLiterals::kTableKeySetting, "VeltoGolfTables!");
        ShellBundle::Main().SetInfoForTests(info);
        return true;
    }();
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (WBSecurityCipher::IsEncrypted(data, size))
    {
        auto plain = WBSecurityCipher::DecryptBody(data + 4, size - 4, WBSecurityCipher::BundleKey());
        if (plain)
            text.assign(plain->begin(), plain->end());
    }
    // The first byte picks the key column, so header search and the headerless form both run.
    const char* keys[] = {"", GameLiterals::kUserKeyColumn, GameLiterals::kStageKeyColumn, "a.b*"};
    Table rows;
    GameTables::ParseTable(text, rows, keys[size ? data[0] % 4 : 0]);
    ReadMapTexts(text);
    for (const TableRow& row : rows)
        for (const auto& cell : row.cells)
        {
            ReadMapTexts(cell.second);
            (void)GameTables::ParseInt(cell.second);
            (void)GameTables::ParseDateRow(cell.second);
            (void)GameTables::ParseOwnedIds(cell.second);
            // The costume, condition and gift tables' cells.
            (void)CostumeRules::OwnedIds(cell.second);
            (void)CostumeRules::ConditionPieces(cell.second);
            if (std::optional<float> weight = CostumeRules::ParseWeight(cell.second))
                (void)CostumeRules::IntegerWeight(*weight);
        }
    std::string written;
    GameTables::SerializeTable(&rows, written, nullptr);
    return 0;
}
