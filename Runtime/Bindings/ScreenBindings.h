// Script API bindings of VeltoEngine.Screen and Display, and the call that hands the script side
// the list of connected displays.
#pragma once

// Rebuilds the script side's display list from the connected displays and tells its listeners;
// at start-up and whenever the displays change. Does nothing before the scripting manager is up.
void UpdateScriptDisplayList();

// The native handle of the main display as the script side holds it.
void* GetMainDisplayHandle();
