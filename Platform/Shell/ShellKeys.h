// Keys of a hardware keyboard on their way to the engine, named as the engine's key input names
// them ("a", "escape", "left shift", "[5]"); "none" stands for a key it has no name for. The
// window back end delivers them; the player installs the sink that sets the engine's key state.
#pragma once

typedef void (*ShellKeySink)(const char* name, bool down);

void ShellSetKeySink(ShellKeySink sink);
ShellKeySink ShellGetKeySink();
// Hands the key to the sink; nothing happens without one.
void ShellDeliverKey(const char* name, bool down);
