// Fuzz support of the scripting targets: the managed runtime over a new folder that holds the
// given images, and a scripting manager that opened them.
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingFolderStartup.h"

inline MonoManager* StartFuzzScripting(char* folderTemplate, std::initializer_list<const char*> images)
{
    MonoManager* manager = StartScriptingInNewFolder(folderTemplate, images);
    // The runtime is shut down at exit, so the native halves of script objects that only the
    // collected heap still holds (text generators, GUI events and styles) are released, not leaked.
    std::atexit([] { CleanupScriptingRuntime(); });
    return manager;
}
