// The turf of a play-scene ground: a path terrain (edge strip on top, fill below, colliders) whose
// meshes and colliders are built when the ground first becomes active, that is when the stage
// places it on the field. Its stored form is the outline alone.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace Golf
{
struct GroundTerrain : VeltoEngine::MonoBehaviour
{
    // Set once the terrains under this object are built; a second activation builds nothing.
    bool built = false;

    void Awake() { Build(); }
    // Builds the meshes and the 2D colliders of every path terrain at or under this object.
    void Build();
};
} // namespace Golf
