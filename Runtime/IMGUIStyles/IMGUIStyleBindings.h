// Registration of the immediate-mode GUI's internal calls: GUI, GUIUtility, GUIClip, GUIStyle,
// GUIStyleState, RectOffset and Event.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct GUIContent;

void RegisterBindings_GUI();

// The shared native content filled from a script GUIContent (its text, image and tooltip
// fields); a null content logs "GUIContent is null. Use GUIContent.none." and reads as empty.
GUIContent& GUIContentFromScripting(ScriptingObjectPtr content);
