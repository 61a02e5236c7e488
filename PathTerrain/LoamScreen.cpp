// Path terrain: the screen size the utilities read. Kept apart because the screen's script API
// header and the texture's cannot be included together.
#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Screen/Screen.h"

float LoamScreenWidth() { return static_cast<float>(VeltoEngine::Screen::get_width()); }
float LoamScreenHeight() { return static_cast<float>(VeltoEngine::Screen::get_height()); }

VELTO_PATH_TERRAIN_UNIT(LoamScreen)
