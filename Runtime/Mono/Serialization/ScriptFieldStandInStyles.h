// Script field serialization tests: wrappers named RectOffset and GUIStyle that hold the stored
// forms themselves, for programs without the GUI's script classes. Linking this file (through
// LinkScriptFieldStandInStyles) also installs the copying hooks those wrappers need.
#pragma once

#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace VeltoEngine
{
struct RectOffset : ManagedObject
{
    StoredRectOffset* m_Ptr;
    RectOffset();
    void Finalize();
};
struct GUIStyle : ManagedObject
{
    StoredGUIStyle* m_Ptr;
    int32_t m_AfterDeserializeCount = 0;  // counts InternalOnAfterDeserialize calls
    GUIStyle();
    void Finalize();
    void InternalOnAfterDeserialize() { ++m_AfterDeserializeCount; }
};
}

void LinkScriptFieldStandInStyles();
