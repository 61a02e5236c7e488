// The engine-core bindings as a module of the module table: registered before the linked optional
// modules; it needs neither set-up nor clean-up, so its three callbacks are empty.
#pragma once

struct ModuleCallbackArrays;

void RegisterModule_CoreBindings(ModuleCallbackArrays& modules);
