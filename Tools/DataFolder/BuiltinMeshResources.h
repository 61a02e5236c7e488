// The light volumes of the deferred light pass in the built-in resource file: "icosahedron.fbx"
// and "icosphere.fbx" (a coarse and a finer sphere whose faces all lie on or outside the unit
// sphere, so a light's range is never cut) and "pyramid.fbx" (apex at the origin, square base at
// z = 1 with corners (+-1, +-1, 1)), under the identifiers the built-in resource table reserves.
#pragma once

#include <vector>

class Object;
class SerializedFileWriter;

void AddBuiltinMeshResources(SerializedFileWriter& writer, std::vector<Object*>& made);
