// Script API bindings of Graphics and GL: the engine entry that native plug-ins reach through the
// platform layer's bridge.
#pragma once

// Saves the device matrices on the GL matrix stacks, drops the device's cached render state and
// puts the matrices back, so the device rebuilds its state after a plug-in drew on its own.
void ResetGfxStateForPlugins();
