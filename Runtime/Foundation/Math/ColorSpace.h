// Colour space: the engine-wide query for the active colour space (gamma or linear).
#pragma once

enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// -1 without player settings, otherwise the player settings' active colour space.
int GetActiveColorSpace();

// The player installs the reader of its settings here once the manager table exists;
// until then (or after passing null) the query answers gamma.
typedef int (*ActiveColorSpaceProvider)();
void SetActiveColorSpaceProvider(ActiveColorSpaceProvider provider);
