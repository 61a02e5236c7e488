// Where the script collision records and their contact values keep their fields, for the code
// that writes the records directly (the 3D report and the 2D physics' own). The offsets are found
// by name for the runtime's current classes, and found again once either class changes (a reload
// makes new ones).
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

// The offset of the named field, -1 when the class has none.
inline int32_t CollisionFieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = GetScriptingClassFieldByName(klass, name);
    return field ? GetScriptingFieldOffset(field) : -1;
}

template<class T>
void WriteCollisionField(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(object) + offset, &value, sizeof(T));
}

// The cached layout, brought up to date: Layout holds collisionClass and contactClass, and fill
// finds its offsets once both of the runtime's classes exist.
template<class Layout, class Fill>
const Layout& UpdateCollisionLayout(Layout& cache, ScriptingClassPtr CommonScriptingClasses::*collisionClass,
                                    ScriptingClassPtr CommonScriptingClasses::*contactClass, Fill fill)
{
    MonoManager* mono = GetMonoManager();
    ScriptingClassPtr collision = mono ? mono->GetCommonClasses().*collisionClass : nullptr;
    ScriptingClassPtr contact = mono ? mono->GetCommonClasses().*contactClass : nullptr;
    if (collision == cache.collisionClass && contact == cache.contactClass)
        return cache;
    Layout layout;
    layout.collisionClass = collision;
    layout.contactClass = contact;
    if (collision && contact)
        fill(layout);
    cache = layout;
    return cache;
}
