// The start-up list of internal calls: every binding unit's registration, run once as the first
// step of starting the scripting runtime, before any script code runs.
#pragma once

// Registers the script components' calls, then each binding unit linked into the program, in
// the order of the script classes they bind, then the units of the linked optional modules.
// A unit is linked when it defines void RegisterBindings_<Unit>() (docs/ARCHITECTURE.md,
// "Script API bindings"); one that is not built into the program is skipped.
void RegisterInternalCalls();
