// Script API bindings of VeltoEngine.PlayerPrefs over the shell's preferences; the setters
// always succeed, and a read of a missing key or of a value of another type gives the default.
#include "Platform/Shell/PlayerPrefs.h"
#include "Runtime/Mono/BindingsUtility.h"

namespace
{
// Thin natives between script and the stored preferences: each converts its managed strings to
// native text, calls the matching PlayerPrefs function and returns that function's result. No
// state is kept here, and type checks and defaults are left to the store.
// RegisterBindings_PlayerPrefs must run before script can reach them.
ScriptingBool TrySetInt(ManagedStringArg key, int32_t value) { return PlayerPrefsSetInt(key.AsString().c_str(), value); }
ScriptingBool TrySetFloat(ManagedStringArg key, float value) { return PlayerPrefsSetFloat(key.AsString().c_str(), value); }
// The key goes in as a NUL-terminated text, so a zero byte would cut it short, while the value is
// passed as a whole string object.
ScriptingBool TrySetSetString(ManagedStringArg key, ManagedStringArg value)
{
    return PlayerPrefsSetString(key.AsString().c_str(), value.AsString());
}

int32_t AddInt(ManagedStringArg key, int32_t delta) { return PlayerPrefsAddInt(key.AsString().c_str(), delta); }
int32_t GetInt(ManagedStringArg key, int32_t defaultValue) { return PlayerPrefsGetInt(key.AsString().c_str(), defaultValue); }
float GetFloat(ManagedStringArg key, float defaultValue) { return PlayerPrefsGetFloat(key.AsString().c_str(), defaultValue); }
ScriptingStringPtr GetString(ManagedStringArg key, ManagedStringArg defaultValue)
{
    // Held in a local because the next line uses both its pointer and its size; the storage has to
    // outlive the conversion.
    const std::string value = PlayerPrefsGetString(key.AsString().c_str(), defaultValue.AsString());
    // The length is passed along, so the end of the text is not left to a terminator.
    return ScriptingStringNewFromUTF8(value.data(), value.size());
}

ScriptingBool HasKey(ManagedStringArg key) { return PlayerPrefsHasKey(key.AsString().c_str()); }
void DeleteKey(ManagedStringArg key) { PlayerPrefsDeleteKey(key.AsString().c_str()); }
}

void RegisterBindings_PlayerPrefs()
{
    // The table is a local, so RegisterInternalCallList has to be done with the array itself
    // before this function returns.
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetInt", &TrySetInt),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetFloat", &TrySetFloat),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetSetString", &TrySetSetString),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::AddInt", &AddInt),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetInt", &GetInt),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetFloat", &GetFloat),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetString", &GetString),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::HasKey", &HasKey),
        VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::DeleteKey", &DeleteKey),
    };
    RegisterInternalCallList(kCalls);
}
