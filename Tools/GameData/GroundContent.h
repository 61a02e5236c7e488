// The grounds of the play, tutorial and map scenes: one look (the turf's edge and fill on the
// path-terrain kit, the cup, water, zones, bonus item and falls) and one turf maker.
#pragma once

#include "PathTerrain/Loam2DT_TerrainMaterial.h"

class GameObject;
class SceneBuilder;
class Sprite;

// Where each ground's tee point is, and the half width of the untagged pad under it.
constexpr float kTeeX = -5.0f;
constexpr float kTeePadHalfWidth = 0.3f;

namespace groundplans
{
struct GroundPlan;
}
namespace Golf
{
struct GroundInfo;
}

// What the grounds share: the terrain look (an object with the edge and fill materials) and the
// sprites of the cup, the water, the two zones, the bonus item and the falls.
struct GroundLook
{
    Ref<Loam2DT_TerrainMaterial> terrainLook;
    Sprite* cup;
    Sprite* water;
    Sprite* zoneA;
    Sprite* zoneB;
    Sprite* bonus;
    Sprite* waterfall;
};
GroundLook MakeGroundLook(SceneBuilder& b);

// Under root, from the plan: the turf on its path terrain (the outline, the fill down below the
// view, meshes and colliders built when the ground first becomes active), tagged as ground; the
// cup in its notch and the hole's area at its floor; the untagged pad under the tee; the pond's
// water when the plan has one.
void AddGroundTurf(SceneBuilder& b, GameObject& root, const groundplans::GroundPlan& plan, const GroundLook& look);

// Ground index of the play scene under parent, inactive: its turf, the two out areas, its points
// and whatever its plan holds (zones, bonus item, the falls of a waterfall ground).
Ref<Golf::GroundInfo> AddPlayGround(SceneBuilder& b, GameObject& parent, int index, const groundplans::GroundPlan& plan,
                                    const GroundLook& look);
