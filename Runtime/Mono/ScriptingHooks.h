// Scripting start-up: installs the bridge's functions into the object model's and the loader's
// hook tables (plug-in messages, run-time creation, driven rect-transform properties, loaded
// script components and their execution order) and the coroutine wrapper's release.
#pragma once

void InstallScriptingHooks();
void RemoveScriptingHooks();
