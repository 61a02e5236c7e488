// Arbitrary bytes as a saved table: the marker test and the decipher under the bundle's key, the
// table reader over the (deciphered) text, and the cell readers of the user, costume, condition
// and gift tables over every cell.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/GameTables.h"
#include "Platform/Shell/ShellBundle.h"
#include "Game/GameLiterals.h"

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
    for (const TableRow& row : rows)
        for (const auto& cell : row.cells)
        {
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
