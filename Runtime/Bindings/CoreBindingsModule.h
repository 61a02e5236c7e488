// The engine-core bindings as a module of the module table: registered before the linked optional
// modules; it needs neither set-up nor clean-up, so its three callbacks are empty.
#pragma once

struct ModuleCallbackArrays;

void RegisterModule_CoreBindings(ModuleCallbackArrays& modules);

// The three empty callbacks, named so that the table's order can be checked.
void InitializeCoreBindings();
void CleanupCoreBindings();
void CoreBindingsRegistered(ModuleCallbackArrays& modules);
