// Path terrain: the kit's one start-up entry.
#include "PathTerrain/Loam2D_Path.h"
#include "PathTerrain/PathTerrainUnit.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"

void RegisterPathTerrainClasses()
{
    // The class registrations are static objects in each unit: referencing every unit keeps
    // them in the program; they run when the managed runtime starts.
    KeepRegistrationsLinked({&LinkPathTerrainUnits});
}

VELTO_PATH_TERRAIN_UNIT(PathTerrainModule)
