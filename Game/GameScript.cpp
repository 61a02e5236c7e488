/*
 * Compares a stored string preference with a marker by text; a null result is no match, even
 * against an empty marker.
 */
#include "Game/GameScript.h"
#include "Game/GameUnit.h"

#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

bool Golf::PrefEquals(const char* key, const char* marker, const char* fallback)
{
    Ref<ManagedString> value = VeltoEngine::PlayerPrefs::GetString(S(key), S(fallback));
    return value && ManagedStringToCpp(value.Get()) == marker;
}

VELTO_GAME_UNIT(GameScript)
