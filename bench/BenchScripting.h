// Start-up shared by the benchmarks that run script code: the class system with its message table
// and destroy rules, every script class and binding unit linked, and the scripting runtime over a
// new folder holding the given images.
#pragma once

#include <initializer_list>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingFolderStartup.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

// folderTemplate ends in "XXXXXX" and outlives the run. Call once per program.
inline MonoManager* StartBenchScripting(char* folderTemplate,
                                        std::initializer_list<const char*> images = {kManagedEngineImageName})
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    return StartScriptingInNewFolder(folderTemplate, images);
}
