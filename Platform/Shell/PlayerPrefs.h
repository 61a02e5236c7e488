// Player preferences over the user defaults: every "@" of a key is read as "_", so keys that
// differ only there name one entry. A value of another type than asked for, or a missing key,
// gives the caller's default. The setters do not save; PlayerPrefsSave writes the file when a
// value changed. A string holding a zero byte is refused (false, with a warning).
#pragma once

#include <cstdint>
#include <string>

// The key as stored.
std::string PlayerPrefsKey(const char* key);

bool PlayerPrefsSetInt(const char* key, int32_t value);
bool PlayerPrefsSetFloat(const char* key, float value);
bool PlayerPrefsSetString(const char* key, const std::string& value);
// Adds to the stored integer (0 when missing or of another type) and answers the sum's low 32 bits;
// a save adds it to what the file holds by then, so counters raised by players at once add up.
int32_t PlayerPrefsAddInt(const char* key, int32_t delta);
int32_t PlayerPrefsGetInt(const char* key, int32_t defaultValue);
float PlayerPrefsGetFloat(const char* key, float defaultValue);
std::string PlayerPrefsGetString(const char* key, const std::string& defaultValue = std::string());
bool PlayerPrefsHasKey(const char* key);
void PlayerPrefsDeleteKey(const char* key);
bool PlayerPrefsSave();

// The engine's own string and yes/no preferences: "yes" is true, "no" false, anything else
// (a missing entry among them) the default.
std::string GetPrefString(const char* key);
void SetPrefString(const char* key, const std::string& value);
bool GetPrefBool(const char* key, bool defaultValue);
void SetPrefBool(const char* key, bool value);
