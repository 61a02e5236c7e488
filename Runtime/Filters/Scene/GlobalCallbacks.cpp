/*
 * Holds the process-wide callback tables and drives module start-up: registration must come before
 * InitializeModules, which otherwise finds empty slots.
 */
#include "Runtime/Filters/Scene/GlobalCallbacks.h"

#include "Runtime/Foundation/Utilities/StaticSetup.h"

GlobalCallbacks& GlobalCallbacks::Get()
{
    // Zero-filled static storage: registrations may come from static initialisers.
    static GlobalCallbacks table;
    return table;
}

ModuleCallbackArrays& GetModuleCallbackArrays()
{
    static ModuleCallbackArrays table;
    return table;
}

void RegisterModulesOnce(void (*registerLinkedModules)(ModuleCallbackArrays&))
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    if (modules.registered)
        return;
    // Linked modules fill their slots first, so the after-registration functions invoked below
    // include theirs.
    if (registerLinkedModules)
        registerLinkedModules(modules);
    RunStaticSetups();
    modules.afterRegistration.Invoke(modules);
    // Set last, so after-registration functions still see the flag as false.
    modules.registered = true;
}

void InitializeModules()
{
    GetModuleCallbackArrays().initialize.Invoke();
}

void CleanupModules()
{
    GetModuleCallbackArrays().cleanup.Invoke();
}
