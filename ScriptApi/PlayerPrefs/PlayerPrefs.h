// Script API: VeltoEngine.PlayerPrefs, the persistent key-value preferences, and the exception
// its setters raise when the store refuses a value.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
struct PlayerPrefsException : System::Exception
{
    PlayerPrefsException() = default;
    explicit PlayerPrefsException(Ref<ManagedString> message) { m_Message = message; }
};

struct PlayerPrefs : ManagedObject
{
    static void SetInt(Ref<ManagedString> key, int32_t value);
    static void SetFloat(Ref<ManagedString> key, float value);
    static void SetString(Ref<ManagedString> key, Ref<ManagedString> value);
    // Adds to the stored integer and answers the sum; unlike a set, a save adds the change to
    // what the file holds by then, so a counter raised by players at once counts every raise.
    static int32_t AddInt(Ref<ManagedString> key, int32_t delta);
    static int32_t GetInt(Ref<ManagedString> key, int32_t defaultValue);
    static int32_t GetInt(Ref<ManagedString> key) { return GetInt(key, 0); }
    static float GetFloat(Ref<ManagedString> key, float defaultValue);
    static float GetFloat(Ref<ManagedString> key) { return GetFloat(key, 0.0f); }
    static Ref<ManagedString> GetString(Ref<ManagedString> key, Ref<ManagedString> defaultValue);
    static Ref<ManagedString> GetString(Ref<ManagedString> key);
    static bool HasKey(Ref<ManagedString> key);
    static void DeleteKey(Ref<ManagedString> key);
};
}
