// Script field serialization tests: wrappers registered as the managed RectOffset and GUIStyle that
// hold the stored forms themselves, for programs without the GUI's script classes (whose C++
// classes have those names). Linking this file (through LinkScriptFieldStandInStyles) also
// installs the copying hooks those wrappers need.
#pragma once

#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

namespace VeltoEngine
{
struct StandInRectOffset : ManagedObject
{
    StoredRectOffset* m_Ptr;
    StandInRectOffset();
    void Finalize();
};
struct StandInGUIStyle : ManagedObject
{
    StoredGUIStyle* m_Ptr;
    int32_t m_AfterDeserializeCount = 0;  // counts InternalOnAfterDeserialize calls
    StandInGUIStyle();
    void Finalize();
    void InternalOnAfterDeserialize() { ++m_AfterDeserializeCount; }
};
}

void LinkScriptFieldStandInStyles();
