// The map scene's text readers and rules as plain functions, apart from the engine: the typed
// course, the cut radius and wind level typed in the panel, the wind direction text, and the
// lookup of a course entry among the scene's grounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace MapRules
{
// Random mode: the course text is the default one or empty.
bool IsRandomCourse(const std::string& course);
// The course split at the separator, empty pieces kept ("" gives one empty piece).
std::vector<std::string> SplitCourse(const std::string& course);
// A ground index as typed: decimal with optional blanks around and a sign; nothing when it is not
// an integer or out of the 32-bit range.
std::optional<int32_t> ParseEntry(const std::string& entry);
// The cut radius typed in the panel: a finite decimal number, with an optional exponent.
std::optional<float> ParseRadius(const std::string& text);
// The wind level typed in the panel, read as ParseEntry reads an index.
std::optional<int32_t> ParseWindLevel(const std::string& text);
// -1 for the first direction text, +1 for the second, 0 for any other text.
int32_t WindSign(const std::string& direction);
// The push of the wind zone for a level: 80, 100 or 120 for 1 to 3, none otherwise.
float WindStrength(int32_t level);
// Swaps the two direction texts; any other text stays.
std::string ToggleDirection(const std::string& direction);
// The position among the grounds' indices of the ground with that index, -1 when none has it.
int32_t FindGround(const std::vector<int32_t>& groundIndices, int32_t index);
} // namespace MapRules
