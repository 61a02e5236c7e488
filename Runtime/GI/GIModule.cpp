// The GI module's place in the engine's start-up and shutdown.
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/GI/GIRuntimeManager.h"

void RegisterModule_GI()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&GIRuntimeManager::Initialize);
    modules.cleanup.RegisterOnce(&GIRuntimeManager::Shutdown);
}
