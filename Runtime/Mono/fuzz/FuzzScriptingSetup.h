// Fuzz support of the scripting targets: the managed runtime over a new folder that holds the
// given images, and a scripting manager that opened them.
#pragma once

#include <initializer_list>

#include "Runtime/Mono/ScriptingFolderStartup.h"

inline MonoManager* StartFuzzScripting(char* folderTemplate, std::initializer_list<const char*> images)
{
    return StartScriptingInNewFolder(folderTemplate, images);
}
