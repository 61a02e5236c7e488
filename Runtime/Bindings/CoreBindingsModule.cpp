// The engine-core bindings' entry in the module table.
#include "Runtime/Bindings/CoreBindingsModule.h"

#include "Runtime/Filters/Scene/GlobalCallbacks.h"

void InitializeCoreBindings() {}
void CleanupCoreBindings() {}
void CoreBindingsRegistered(ModuleCallbackArrays&) {}

void RegisterModule_CoreBindings(ModuleCallbackArrays& modules)
{
    modules.initialize.Register(&InitializeCoreBindings);
    modules.cleanup.Register(&CleanupCoreBindings);
    modules.afterRegistration.Register(&CoreBindingsRegistered);
}
