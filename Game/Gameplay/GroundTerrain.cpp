/*
 * Awake leads to Build, which walks the path terrains under the object a single time and makes
 * each one's mesh before its collider.
 */
#include "Game/Gameplay/GroundTerrain.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace Golf;

void GroundTerrain::Build()
{
    if (built)
        return;
    // Set before the walk, so a further call to Build returns at once even while the walk is still
    // running.
    built = true;
    // The true argument takes in terrains on inactive children as well.
    Ref<System::Array<Ref<Loam2DT_PathTerrain>>> terrains =
        get_gameObject()->GetComponentsInChildren<Loam2DT_PathTerrain>(true);
    for (int32_t i = 0; terrains && i < terrains->get_Length(); ++i)
    {
        Ref<Loam2DT_PathTerrain> terrain = (*terrains)[i];
        terrain->BuildMesh(true);
        terrain->UpdateCollider2D();
    }
}

namespace
{
ManagedClassRegistration<GroundTerrain, VeltoEngine::MonoBehaviour> s_GroundTerrain(
    GameLiterals::kGameImage, "", "GroundTerrain", [](ManagedClassBuilder<GroundTerrain>& c) {
        c.Field("built", &GroundTerrain::built).Method("Awake", &GroundTerrain::Awake).Method("Build", &GroundTerrain::Build);
    });
} // namespace

VELTO_GAME_UNIT(GroundTerrain)
