// The costume rules as plain functions: the owned-costume string, the built-in colour sets, the
// effects of an effect index, and the readers of the costume, condition and gift tables' cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CostumeRules
{
// The owned-costume string's ids: pieces split at ',', empty pieces skipped (so "" owns nothing
// and ",5" owns costume 5); nothing when a piece is not an integer.
std::optional<std::vector<int32_t>> OwnedIds(const std::string& text);
// The string's pieces as the store keeps them: empty pieces dropped.
std::vector<std::string> OwnedPieces(const std::string& text);
// The pieces of an unlock-condition cell split at ',', kept as text.
std::vector<std::string> ConditionPieces(const std::string& text);

struct Rgba
{
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// The colour set's two built-in colours (opaque white for both outside 0 to 11).
Rgba FirstColour(int32_t set);
Rgba SecondColour(int32_t set);

struct Effect
{
    int32_t background; // ParticleManager.PlayEffect id, -1 none
    int32_t trail;      // index in the ball-trail effects, -1 none
    float multiplier;   // the trail-rate multiplier, 0 unchanged
};
Effect EffectOf(int32_t effectIndex);

// A decimal cell as a single-precision number: digits with an optional sign and point; nothing
// for other text, an infinite value or a negative one.
std::optional<float> ParseWeight(const std::string& text);
// The integer weight of a prize weight: weight x 100 rounded half away from zero; nothing when it
// leaves the int32 range.
std::optional<int32_t> IntegerWeight(float weight);
} // namespace CostumeRules
