// Path terrain: every source file ends with VELTO_PATH_TERRAIN_UNIT(<file name>), which defines
// the entry that the build's generated table references, so that the file's class
// registrations are linked into every program that starts the kit.
#pragma once

// The kit's classes live in the game's script image.
#define kPathTerrainImage "Assembly-CSharp.dll"

#define VELTO_PATH_TERRAIN_UNIT(name) \
    void LinkPathTerrain_##name() {}

// References every unit of the library (generated from the list of its sources).
void LinkPathTerrainUnits();
