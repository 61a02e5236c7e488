// The turf, cup and hole of a hand-built ground, shared by the play, tutorial and map scenes.
#pragma once

#include "PathTerrain/Loam2DT_TerrainMaterial.h"

class GameObject;
class SceneBuilder;
class Sprite;

// Where each ground's tee point is, and the half width of the untagged pad under it.
constexpr float kTeeX = -5.0f;
constexpr float kTeePadHalfWidth = 0.3f;

// Under root: the left slab of turf from x -10 to the gap at holeX (its top at y -2.5, an edge
// collider along the top, tagged as ground but for the tee pad around kTeeX), the right slab of rightWidth after the gap (a box
// collider, tagged as ground), the dark cup in the gap and the hole's trigger area below it.
void AddTurfAndHole(SceneBuilder& b, GameObject& root, float holeX, float rightWidth, Sprite& grass, Sprite& cup);

namespace groundplans
{
struct GroundPlan;
}
namespace Golf
{
struct GroundInfo;
}
class Texture2D;
namespace Velto
{
class Material;
}

// What the play scene's grounds share: the terrain look (an object with the edge and fill
// materials) and the sprites of the cup, the water, the two zones, the bonus item and the falls.
struct PlayGroundLook
{
    Ref<Loam2DT_TerrainMaterial> terrainLook;
    Sprite* cup;
    Sprite* water;
    Sprite* zoneA;
    Sprite* zoneB;
    Sprite* bonus;
    Sprite* waterfall;
};
PlayGroundLook MakePlayGroundLook(SceneBuilder& b);

// Ground index of the play scene under parent, inactive: its path terrain (outline and fill down
// below the view, colliders built when the ground first becomes active), the cup and hole, the
// two out areas, the tee pad, its points and whatever its plan holds (water, zones, bonus item,
// the falls of a waterfall ground).
Ref<Golf::GroundInfo> AddPlayGround(SceneBuilder& b, GameObject& parent, int index, const groundplans::GroundPlan& plan,
                                    const PlayGroundLook& look);
