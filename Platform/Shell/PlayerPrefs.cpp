/*
 * Maps each preference call onto the standard user defaults, after turning the caller's key into
 * its stored form. The getters look at the type tag of the entry found: 'q' for integers, 'f' or
 * 'd' for floats, 's' for strings. The yes/no preferences are strings built on the same calls, so
 * they share one key space with the player's own entries.
 */
#include "Platform/Shell/PlayerPrefs.h"

#include "Platform/Shell/ShellUserDefaults.h"

std::string PlayerPrefsKey(const char* key)
{
    // A null key is treated as the empty key. "a@b" and "a_b" both become "a_b", so writing one
    // overwrites the other.
    std::string stored = key ? key : "";
    for (char& c : stored)
        if (c == '@')
            c = '_';
    return stored;
}

bool PlayerPrefsSetInt(const char* key, int32_t value)
{
    ShellUserDefaults::Standard().SetInteger(PlayerPrefsKey(key), value);
    return true;
}

bool PlayerPrefsSetFloat(const char* key, float value)
{
    ShellUserDefaults::Standard().SetFloat(PlayerPrefsKey(key), value);
    return true;
}

bool PlayerPrefsSetString(const char* key, const std::string& value)
{
    return ShellUserDefaults::Standard().SetString(PlayerPrefsKey(key), value);
}

int32_t PlayerPrefsAddInt(const char* key, int32_t delta)
{
    // The sum is cut to 32 bits through unsigned types, so it wraps: 2147483647 plus 1 answers
    // -2147483648.
    return int32_t(uint32_t(uint64_t(ShellUserDefaults::Standard().AddInteger(PlayerPrefsKey(key), delta))));
}

int32_t PlayerPrefsGetInt(const char* key, int32_t defaultValue)
{
    const ShellDefaultsValue* value = ShellUserDefaults::Standard().ValueForKey(PlayerPrefsKey(key));
    // An integer reads back as its low 32 bits.
    return value && value->type == 'q' ? int32_t(uint32_t(uint64_t(value->integer))) : defaultValue;
}

float PlayerPrefsGetFloat(const char* key, float defaultValue)
{
    const ShellDefaultsValue* value = ShellUserDefaults::Standard().ValueForKey(PlayerPrefsKey(key));
    // Integer entries are not converted: a value stored by PlayerPrefsSetInt gives the default
    // here.
    return value && (value->type == 'f' || value->type == 'd') ? float(value->number) : defaultValue;
}

std::string PlayerPrefsGetString(const char* key, const std::string& defaultValue)
{
    const ShellDefaultsValue* value = ShellUserDefaults::Standard().ValueForKey(PlayerPrefsKey(key));
    return value && value->type == 's' ? value->text : defaultValue;
}

bool PlayerPrefsHasKey(const char* key)
{
    // True for an entry of any type, so a typed getter may still answer its default for a key that
    // exists.
    return ShellUserDefaults::Standard().ValueForKey(PlayerPrefsKey(key)) != nullptr;
}

void PlayerPrefsDeleteKey(const char* key)
{
    ShellUserDefaults::Standard().RemoveObject(PlayerPrefsKey(key));
}

bool PlayerPrefsSave()
{
    return ShellUserDefaults::Standard().Synchronize();
}

std::string GetPrefString(const char* key)
{
    return PlayerPrefsGetString(key, std::string());
}

void SetPrefString(const char* key, const std::string& value)
{
    PlayerPrefsSetString(key, value);
}

bool GetPrefBool(const char* key, bool defaultValue)
{
    const std::string value = GetPrefString(key);
    // The comparison is exact, so "Yes" or "1" falls through to the default.
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPrefBool(const char* key, bool value)
{
    SetPrefString(key, value ? "yes" : "no");
}
