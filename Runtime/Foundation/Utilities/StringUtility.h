// Utilities: number and hex conversions, comparing, splitting and trimming text, engine version
// numbers and the name hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Utilities/ScratchString.h"

// Numbers and bytes.
int64_t StringToInt(const char* text);
std::string IntToString(int32_t value);
// Sign, digits and an optional fraction; no exponent. count receives the characters consumed.
float StringToFloat(const char* text, int* count);
// Writes 2 x count lower-case digits and no terminator.
void BytesToHexString(const void* bytes, size_t count, char* characters);
std::string HexStringFromBytes(const void* bytes, size_t count);
// Reads count digit pairs, either letter case; stops reading at a terminator (the rest become 0).
void HexStringToBytes(const char* characters, size_t count, void* bytes);

// Strings.
std::string ConcatCStrings(const char* a, const char* b);
std::string ConcatStringAndCString(std::string_view text, const char* b);
std::string StringConcat(const char* a, std::string_view b);
// A copy with A-Z lowered; other bytes stay as they are.
std::string ToLower(std::string_view text);
std::string TrimCharacters(std::string_view text, std::string_view set);
// Appends the non-empty runs between separators; when atMost > 0, the last of at most atMost
// parts is the untouched rest of the text.
void SplitString(std::string_view text, char separator, std::vector<std::string>& parts, int atMost = 0);
// a, then separator when both are non-empty, then b.
ScratchString JoinWithSeparator(std::string_view first, std::string_view separator, std::string_view second);

bool StartsWith(std::string_view text, std::string_view prefix);
// Byte comparisons as unsigned values; StrICmp folds A-Z only.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);

// Packed decimal: major (two digits), minor, fix, release stage, build (three digits), so
// released versions compare in the order of their numbers. 0 for an empty text.
uint32_t VersionStringToNumber(const char* text);

// Hash of names used as keys (input axes and keys); characters are taken as signed bytes.
uint32_t HashString(const char* text);
