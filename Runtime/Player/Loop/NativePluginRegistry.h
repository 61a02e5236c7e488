// NativePluginRegistry: the native plug-ins registered with the engine, in registration order,
// each with the optional callback that lists the audio effects it offers.
#pragma once

struct NativeEffectDefinition;

// Fills the array pointer and returns the count; the definitions stay owned by the plug-in.
typedef int (*AudioEffectDefinitionsCallback)(NativeEffectDefinition*** definitions);

struct NativePlugin
{
    const char* name;
    AudioEffectDefinitionsCallback getAudioEffectDefinitions; // null when it offers none
};

class NativePluginRegistry
{
public:
    // A plug-in registered twice under one name replaces its entry.
    void Register(const NativePlugin& plugin);
    void Unregister(const char* name);
    int GetSize() const;
    const NativePlugin& Get(int index) const;
};

NativePluginRegistry& GetNativePluginRegistry();
