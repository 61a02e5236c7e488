// Script API: VeltoEngine.PlayerPrefs.
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Shared by the three setters, so the text does not tell which key or type was refused.
const char kRefusedMessage[] = "Could not store preference value";

// The C++ signature and the one in the text must agree argument by argument, as the name is looked
// up at run time and the compiler can't compare them. The try calls answer 0 when the value was
// not stored.
ManagedInternalCall<int32_t (*)(ManagedString*, int32_t)> s_TrySetInt(
    "VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
ManagedInternalCall<int32_t (*)(ManagedString*, float)> s_TrySetFloat(
    "VeltoEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)");
// The doubled Set is part of the registered name; changing it here alone would break the lookup.
ManagedInternalCall<int32_t (*)(ManagedString*, ManagedString*)> s_TrySetSetString(
    "VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
ManagedInternalCall<int32_t (*)(ManagedString*, int32_t)> s_AddInt("VeltoEngine.PlayerPrefs::AddInt(System.String,System.Int32)");
ManagedInternalCall<int32_t (*)(ManagedString*, int32_t)> s_GetInt("VeltoEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
ManagedInternalCall<float (*)(ManagedString*, float)> s_GetFloat("VeltoEngine.PlayerPrefs::GetFloat(System.String,System.Single)");
ManagedInternalCall<ManagedString* (*)(ManagedString*, ManagedString*)> s_GetString(
    "VeltoEngine.PlayerPrefs::GetString(System.String,System.String)");
ManagedInternalCall<int32_t (*)(ManagedString*)> s_HasKey("VeltoEngine.PlayerPrefs::HasKey(System.String)");
ManagedInternalCall<void (*)(ManagedString*)> s_DeleteKey("VeltoEngine.PlayerPrefs::DeleteKey(System.String)");

// Turns the answer of a try call into an exception: 0 raises PlayerPrefsException, and other
// values return quietly. The setters return nothing, so this is how a script learns of a refusal.
void RaiseIfRefused(int32_t stored)
{
    if (!stored)
        ManagedThrow(ManagedNew<PlayerPrefsException>(Ref<ManagedString>(ManagedStringNew(kRefusedMessage))).Get());
}
}

void PlayerPrefs::SetInt(Ref<ManagedString> key, int32_t value) { RaiseIfRefused(s_TrySetInt(key.Get(), value)); }
void PlayerPrefs::SetFloat(Ref<ManagedString> key, float value) { RaiseIfRefused(s_TrySetFloat(key.Get(), value)); }
void PlayerPrefs::SetString(Ref<ManagedString> key, Ref<ManagedString> value)
{
    RaiseIfRefused(s_TrySetSetString(key.Get(), value.Get()));
}
// The answer is the new sum, so it must not go through RaiseIfRefused: 5 plus -5 is a valid 0 and
// would be taken for a refusal.
int32_t PlayerPrefs::AddInt(Ref<ManagedString> key, int32_t delta) { return s_AddInt(key.Get(), delta); }
int32_t PlayerPrefs::GetInt(Ref<ManagedString> key, int32_t defaultValue) { return s_GetInt(key.Get(), defaultValue); }
float PlayerPrefs::GetFloat(Ref<ManagedString> key, float defaultValue) { return s_GetFloat(key.Get(), defaultValue); }
Ref<ManagedString> PlayerPrefs::GetString(Ref<ManagedString> key, Ref<ManagedString> defaultValue)
{
    return s_GetString(key.Get(), defaultValue.Get());
}
// A missing key reads as empty text here, not as null.
Ref<ManagedString> PlayerPrefs::GetString(Ref<ManagedString> key) { return GetString(key, ManagedStringNew("")); }
// The native side answers an integer, and any value but 0 counts as true.
bool PlayerPrefs::HasKey(Ref<ManagedString> key) { return s_HasKey(key.Get()) != 0; }
void PlayerPrefs::DeleteKey(Ref<ManagedString> key) { s_DeleteKey(key.Get()); }

namespace
{
// Registered with System::Exception as its base. It adds no methods for scripts, hence the null in
// place of a builder.
ManagedClassRegistration<PlayerPrefsException, System::Exception> s_PlayerPrefsException(
    kManagedEngineImageName, "VeltoEngine", "PlayerPrefsException", nullptr);

ManagedClassRegistration<PlayerPrefs> s_PlayerPrefs(
    kManagedEngineImageName, "VeltoEngine", "PlayerPrefs", [](ManagedClassBuilder<PlayerPrefs>& c) {
        // Getters with two overloads need a cast to the exact function type, because their bare
        // name fits both. A new overload needs its own entry, and a method that gains one needs
        // casts too.
        c.Method("SetInt", &PlayerPrefs::SetInt)
            .Method("SetFloat", &PlayerPrefs::SetFloat)
            .Method("SetString", &PlayerPrefs::SetString)
            .Method("AddInt", &PlayerPrefs::AddInt)
            .Method("GetInt", static_cast<int32_t (*)(Ref<ManagedString>, int32_t)>(&PlayerPrefs::GetInt))
            .Method("GetInt", static_cast<int32_t (*)(Ref<ManagedString>)>(&PlayerPrefs::GetInt))
            .Method("GetFloat", static_cast<float (*)(Ref<ManagedString>, float)>(&PlayerPrefs::GetFloat))
            .Method("GetFloat", static_cast<float (*)(Ref<ManagedString>)>(&PlayerPrefs::GetFloat))
            .Method("GetString", static_cast<Ref<ManagedString> (*)(Ref<ManagedString>, Ref<ManagedString>)>(&PlayerPrefs::GetString))
            .Method("GetString", static_cast<Ref<ManagedString> (*)(Ref<ManagedString>)>(&PlayerPrefs::GetString))
            .Method("HasKey", &PlayerPrefs::HasKey)
            .Method("DeleteKey", &PlayerPrefs::DeleteKey);
    });
}
}

VELTO_SCRIPT_API_UNIT(PlayerPrefs)
