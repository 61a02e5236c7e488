// The helpers every game script uses: managed strings from literals and back, a string preference's
// test, the coroutines' waits, the engine's test of a live object, starting a coroutine on its host,
// and a sound effect.
#pragma once

#include <string>

#include "Game/Gameplay/SoundEffects.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
inline Ref<ManagedString> S(const char* text) { return ManagedStringNew(text); }
inline Ref<ManagedString> S(const std::string& text) { return ManagedStringNew(text.c_str()); }
// A managed string's text; empty for null.
inline std::string Cpp(const Ref<ManagedString>& text)
{
    return text ? std::string(ManagedStringToCpp(text.Get()).c_str()) : std::string();
}
// Whether the string preference `key` (read with `fallback` when missing) is `marker`.
bool PrefEquals(const char* key, const char* marker, const char* fallback = "");

// A sound effect, played by whoever plays the game's sound (a round event).
void Sound(Sfx id);

inline Ref<ManagedObject> Wait(float seconds) { return Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForSeconds>(seconds).Get()); }

// A destroyed object still has its managed shell: only the engine says whether it is alive.
template<typename T>
bool Alive(T* object)
{
    return VeltoEngine::Object::op_Implicit(Ref<VeltoEngine::Object>(object));
}
template<typename T>
bool Alive(const Ref<T>& object)
{
    return Alive(object.Get());
}

// Starts a coroutine on its host; a missing host raises System.NullReferenceException.
template<typename T>
void StartOn(const Ref<T>& host, ManagedCoroutine routine)
{
    host->StartCoroutine(Ref<ManagedObject>(routine.Get()));
}
template<typename T>
void StartOn(T* self, ManagedCoroutine routine)
{
    StartOn(Ref<T>(self), routine);
}
} // namespace Golf
