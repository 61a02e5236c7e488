// A mesh that engine code owns (a canvas's batched mesh, billboard imposters): made and woken
// here, with no script object bound to it.
#pragma once

#include "Runtime/Foundation/Memory/MemoryLabel.h"

class Mesh;

// Produces an empty mesh (one empty sub-mesh) with a fresh instance identifier, resets it and
// wakes it with awakeMode (kInstantiateOrCreateFromCodeAwake for a newly created object).
Mesh* CreateEngineMesh(int awakeMode, MemoryLabel label);
