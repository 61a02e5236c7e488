// Destruction helpers: deferred while playing (a game object leaves its parent first), immediate
// otherwise.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
namespace UI
{
struct Misc
{
    static void Destroy(Ref<Object> object);
    static void DestroyImmediate(Ref<Object> object);
};
} // namespace UI
} // namespace VeltoEngine
