// Writes the seed corpus of the stored particle fuzz target: particle systems set up as the game
// uses them, through the engine's own writer, behind the byte that picks the read.
#include <cstdio>
#include <string>

#include "Runtime/Particles/ParticlesStartup.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Selector kind + 3 * object: 0 a particle system, 1 a particle renderer.
void WriteSeeds(const std::string& folder, const char* name, Object& object, int objectKind = 0)
{
    // Writes three seeds of the same object. The kind reaches the writer only through the file
    // name and the leading selector byte.
    for (int kind : {0, 1, 2})
    {
        // The fuzz target undoes this with byte % 3 and (byte / 3) % 2. A renderer for the
        // converting read gives 2 + 3 * 1 = 5, which decodes to kind 2 and object 1.
        const uint8_t selector = uint8_t(kind + 3 * objectKind);
        // Indexed by kind, so the order has to follow the target's: 0 native stream, 1
        // byte-swapped, 2 converting read.
        static const char* const kSuffix[] = {"-stream", "-swapped", "-converted"};
        FuzzWriteSeed(folder + "/" + name + kSuffix[kind], &selector, 1, object);
    }
}

// Climbs from 0 to 2 at time 0.4, then falls to 1 at time 1, so the peak is inside the range and
// not at an end. The keys are listed in time order.
AnimationCurve Ramp()
{
    AnimationCurve curve;
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f), Keyframe(0.4f, 2.0f), Keyframe(1.0f, 1.0f)};
    curve.Assign(keys, keys + 3);
    return curve;
}
} // namespace

int main(int argc, char** argv)
{
    // Leaves before the engine is started, so there is nothing to shut down on this path.
    if (argc < 2)
        return 1;
    // Has to come before the first Produce, which needs the classes registered.
    StartParticleClassSystem();
    const std::string folder = argv[1];

    ParticleSystem* plain = Object::Produce<ParticleSystem>();
    WriteSeeds(folder, "default", *plain);

    // Emission driven by distance, with particles that do not follow the emitter's transform. The
    // start values cover three different states: two constants, a curve and two colours.
    ParticleSystem* trail = Object::Produce<ParticleSystem>();
    trail->GetSettings().moveWithTransform = false;
    trail->GetEmissionModule().type = EmissionModule::kEmissionTypeDistance;
    trail->GetEmissionModule().rate.scalar = 8.0f;
    trail->GetInitialModule().startLifetime.minMaxState = kMMCTwoConstants;
    trail->GetInitialModule().startSize.minMaxState = kMMCCurve;
    trail->GetInitialModule().startSize.maxCurve = Ramp();
    trail->GetInitialModule().startColor.minMaxState = kMMGRandomBetweenTwoColors;
    trail->GetShapeModule().type = kShapeSphereShell;
    WriteSeeds(folder, "trail", *trail);

    ParticleSystem* splash = Object::Produce<ParticleSystem>();
    splash->GetSettings().looping = false;
    splash->GetSettings().lengthInSec = 1.0f;
    splash->GetSettings().startDelay = 0.05f;
    // With no steady rate, particles come from the two bursts alone. Burst 0 gets a count and
    // keeps its default time; burst 1 gets a time and keeps its default count.
    splash->GetEmissionModule().rate.scalar = 0.0f;
    splash->GetEmissionModule().burstCount = 2;
    splash->GetEmissionModule().burstParticleCount[0] = 40;
    splash->GetEmissionModule().burstTime[1] = 0.5f;
    splash->GetInitialModule().gravityModifier = 1.0f;
    splash->GetInitialModule().maxNumParticles = 60;
    splash->GetShapeModule().type = kShapeHemisphere;
    splash->GetShapeModule().randomDirection = true;
    WriteSeeds(folder, "splash", *splash);

    // The broadest seed: the thirteen modules enabled below, together with initial, shape and
    // emission, make up all sixteen, so each module's block is stored switched on.
    ParticleSystem* confetti = Object::Produce<ParticleSystem>();
    confetti->GetSettings().prewarm = true;
    confetti->GetSettings().randomSeed = 7;
    confetti->GetEmissionModule().rate.scalar = 30.0f;
    confetti->GetEmissionModule().rate.minMaxState = kMMCCurve;
    confetti->GetEmissionModule().rate.maxCurve = Ramp();
    confetti->GetShapeModule().type = kShapeBox;
    confetti->GetSizeModule().enabled = true;
    confetti->GetRotationModule().enabled = true;
    confetti->GetColorModule().enabled = true;
    confetti->GetColorModule().gradient.minMaxState = kMMGGradient;
    confetti->GetUVModule().enabled = true;
    confetti->GetUVModule().tilesX = 4;
    confetti->GetVelocityModule().enabled = true;
    confetti->GetForceModule().enabled = true;
    confetti->GetExternalForcesModule().enabled = true;
    confetti->GetClampVelocityModule().enabled = true;
    confetti->GetSizeBySpeedModule().enabled = true;
    confetti->GetRotationBySpeedModule().enabled = true;
    confetti->GetColorBySpeedModule().enabled = true;
    confetti->GetCollisionModule().enabled = true;
    // In the fuzz target, world collision is answered by its floor at y = 0.
    confetti->GetCollisionModule().type = CollisionModule::kTypeWorld;
    confetti->GetCollisionModule().quality = 1;
    confetti->GetSubModule().enabled = true;
    WriteSeeds(folder, "confetti", *confetti);

    ParticleSystem* cone = Object::Produce<ParticleSystem>();
    cone->GetShapeModule().type = kShapeMesh;
    // The same placement the shape test uses to pick triangles by area. No mesh is assigned here,
    // so this seed covers a mesh shape that was given none.
    cone->GetShapeModule().placementMode = 2;
    cone->GetEmissionModule().rate.scalar = 50.0f;
    WriteSeeds(folder, "meshshape", *cone);

    ParticleSystem* sheet = Object::Produce<ParticleSystem>();
    sheet->GetEmissionModule().rate.scalar = 20.0f;
    sheet->GetUVModule().enabled = true;
    sheet->GetUVModule().tilesX = 8;
    sheet->GetUVModule().tilesY = 8;
    sheet->GetUVModule().animationType = 1;
    // Turning the random row off makes rowIndex count; 3 lies within the 8 rows set above.
    sheet->GetUVModule().randomRow = false;
    sheet->GetUVModule().rowIndex = 3;
    sheet->GetColorBySpeedModule().enabled = true;
    sheet->GetColorBySpeedModule().gradient.minMaxState = kMMGRandomBetweenTwoGradients;
    // The seed names no collision plane. The fuzz target puts the holder's transform in plane 0
    // whenever collision is enabled, so there is one to collide with.
    sheet->GetCollisionModule().enabled = true;
    sheet->GetCollisionModule().dampen = 0.5f;
    sheet->GetCollisionModule().minKillSpeed = 0.5f;
    sheet->GetClampVelocityModule().enabled = true;
    sheet->GetClampVelocityModule().separateAxis = true;
    WriteSeeds(folder, "sheet", *sheet);

    ParticleSystemRenderer* billboard = Object::Produce<ParticleSystemRenderer>();
    // Renderers are reset right after they are produced, so the settings not changed below are
    // written with their reset values.
    billboard->Reset();
    // The final 1 selects the renderer half of the selector range, bytes 3 to 5; left at its
    // default of 0, the target would read these bytes as a particle system.
    WriteSeeds(folder, "renderer-billboard", *billboard, 1);
    ParticleSystemRenderer* stretch = Object::Produce<ParticleSystemRenderer>();
    stretch->Reset();
    stretch->SetRenderMode(kParticleRenderStretch);
    stretch->SetSortMode(kParticleSortDistance);
    stretch->SetVelocityScale(0.2f);
    stretch->SetLengthScale(3.0f);
    stretch->SetCameraVelocityScale(0.5f);
    stretch->SetMaxParticleSize(0.25f);
    WriteSeeds(folder, "renderer-stretch", *stretch, 1);
    ParticleSystemRenderer* meshes = Object::Produce<ParticleSystemRenderer>();
    meshes->Reset();
    meshes->SetRenderMode(kParticleRenderMesh);
    meshes->SetSortMode(kParticleSortYoungestInFront);
    meshes->SetNormalDirection(0.5f);
    meshes->SetMesh(1, PPtr<Mesh>(plain->GetInstanceID()));
    WriteSeeds(folder, "renderer-mesh", *meshes, 1);

    // The objects are deleted while their classes are still registered; StopParticleClassSystem
    // cleans the classes up afterwards.
    for (ParticleSystem* system : {plain, trail, splash, confetti, cone, sheet})
        DeleteObject(system);
    for (ParticleSystemRenderer* r : {billboard, stretch, meshes})
        DeleteObject(r);
    StopParticleClassSystem();
    return 0;
}
