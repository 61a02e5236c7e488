// The raycast service of the 3D physics module as the particle collision asks it: batches of
// segments in, the nearest hit of each segment out (IRaycast::Intersect). The physics module
// publishes its implementation in the raycast slot of the module-interface table.
#pragma once

#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IRaycast.h"
