// The motion and render-time modules on hand-made particle storages: velocity limits, forces,
// wind zones, velocity over lifetime, colour, size and the texture sheet.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Wind/WindManager.h"
#include "Runtime/Particles/Modules/ModuleUpdates.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/ParticleTestSupport.h"

namespace
{
// n particles at the origin, at rest, half way through a 1-second life.
ParticleSystemParticles MakeParticles(size_t n)
{
    ParticleSystemParticles p;
    p.SetParticleCount(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[i] = p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.size[i] = 1.0f;
        p.rotation[i] = 0.0f;
        p.color[i] = Color32(255, 255, 255, 255);
        // Distinct, fixed seeds make the random choices differ between particles yet repeat from
        // run to run.
        p.particleSeed[i] = uint32_t(1000 + i);
        p.startLifetime[i] = 1.0f;
        // Lifetime counts down what is left, so 0.5 of 1 is the middle and a smaller value means
        // an older particle.
        p.lifetime[i] = 0.5f;
    }
    return p;
}

// Makes the curve the same value at any age. BuildPolynomials comes last, once the state and the
// scalar are in place, and its answer has to be stored with the curve.
void Constant(MinMaxCurve& c, float v)
{
    c.minMaxState = kMMCScalar;
    c.scalar = v;
    c.isOptimized = c.BuildPolynomials();
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

// The limit applies to velocity plus moduleVelocity, but only velocity is changed. The update
// takes no time step, so each call damps once.
TEST(ParticleClampVelocity, MagnitudeLimitDampsOncePerStep)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ClampVelocityModule m;
    Constant(m.magnitude, 5.0f);
    ParticleSystemParticles p = MakeParticles(3);
    p.velocity[0] = Vector3f(10, 0, 0);
    p.velocity[1] = Vector3f(3, 0, 0);          // under the limit: kept
    p.moduleVelocity[2] = Vector3f(1e-6f, 0, 0); // at rest with a tiny animated part
    UpdateClampVelocityModule(m, settings, runtime, p, 0, 3);
    ExpectNear(p.velocity[0], Vector3f(5, 0, 0));
    ExpectNear(p.velocity[1], Vector3f(3, 0, 0));
    ExpectNear(p.velocity[2], Vector3f(-1e-6f, 0, 0));

    // With dampen at one half, each call removes half of the excess over the limit of 5: 10
    // becomes 10 - 2.5 = 7.5, and then 7.5 - 1.25 = 6.25.
    m.dampen = 0.5f;
    p.velocity[0] = Vector3f(10, 0, 0);
    UpdateClampVelocityModule(m, settings, runtime, p, 0, 1);
    EXPECT_NEAR(p.velocity[0].x, 7.5f, 1e-4f);
    UpdateClampVelocityModule(m, settings, runtime, p, 0, 1);
    EXPECT_NEAR(p.velocity[0].x, 6.25f, 1e-4f);

    // The whole velocity at rest with an animated part: the total becomes zero.
    ParticleSystemParticles rest = MakeParticles(1);
    rest.moduleVelocity[0] = Vector3f(1, 0, 0);
    Constant(m.magnitude, 0.5f);
    // The parts cancel, so the total is zero and has no direction to scale along. The stored
    // velocity has to stay at -1 to keep cancelling the animated part.
    rest.velocity[0] = Vector3f(-1, 0, 0);
    UpdateClampVelocityModule(m, settings, runtime, rest, 0, 1);
    ExpectNear(rest.velocity[0], Vector3f(-1, 0, 0));
}

TEST(ParticleClampVelocity, SeparateAxesLimitEachComponentInTheModuleSpace)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ClampVelocityModule m;
    m.separateAxis = true;
    Constant(m.x, 2.0f);
    Constant(m.y, 5.0f);
    Constant(m.z, 5.0f);
    ParticleSystemParticles p = MakeParticles(1);
    // The limit works on the size of each component and keeps its sign, so -3 becomes -2, while 1
    // is within the y limit of 5.
    p.velocity[0] = Vector3f(-3, 1, 0);
    UpdateClampVelocityModule(m, settings, runtime, p, 0, 1);
    ExpectNear(p.velocity[0], Vector3f(-2, 1, 0));

    // World-space particles, limits in the local space of a system turned 90 degrees about z:
    // the local x limit applies to world y, and the animated part is kept in world space.
    settings.moveWithTransform = false;
    runtime.localToWorld.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    // The total is 4 + 1 = 5 along world y, which is 5 along local x and is cut to 2. Limits taken
    // along world axes would have compared it with the y limit of 5 and left it alone.
    p.velocity[0] = Vector3f(0, 4, 0);
    p.moduleVelocity[0] = Vector3f(0, 1, 0);
    UpdateClampVelocityModule(m, settings, runtime, p, 0, 1);
    // The sum is checked because moduleVelocity is added again when the particle moves;
    // subtracting it in the wrong space would show here.
    ExpectNear(p.velocity[0] + p.moduleVelocity[0], Vector3f(0, 2, 0));
}

TEST(ParticleForces, ConstantForceAndLocalForceInWorldSimulation)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ForceModule force;
    Constant(force.x, 0.0f);
    Constant(force.y, -10.0f);
    Constant(force.z, 0.0f);
    ParticleSystemParticles p = MakeParticles(2);
    // Velocity gains force times step: -10 * 0.1 = -1. The second particle is checked to show that
    // the whole range is handled.
    UpdateForceModule(force, settings, runtime, p, 0, 2, 0.1f);
    ExpectNear(p.velocity[1], Vector3f(0, -1, 0));

    settings.moveWithTransform = false;
    // The quarter turn carries local x onto world y, so 10 * 0.1 arrives as 1 along y. The offset
    // of 5 must not matter, since a force is a direction and not a point.
    runtime.localToWorld.SetTR(Vector3f(5, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    Constant(force.x, 10.0f);
    Constant(force.y, 0.0f);
    p.velocity[0] = Vector3f(0, 0, 0);
    UpdateForceModule(force, settings, runtime, p, 0, 1, 0.1f);
    ExpectNear(p.velocity[0], Vector3f(0, 1, 0));
}

// Each module owns its generator, and two fresh modules start in the same state. After one call
// each they must agree in both result and state, and a second call on one alone must set them
// apart.
TEST(ParticleForces, RandomPerFrameDrawsNewValuesFromTheModuleGenerator)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ForceModule a, b;
    for (ForceModule* f : {&a, &b})
    {
        f->randomizePerFrame = true;
        for (MinMaxCurve* c : {&f->x, &f->y, &f->z})
        {
            // Two constants give a range to draw from; with a single scalar the drawn numbers
            // wouldn't show in the velocity.
            c->minMaxState = kMMCTwoConstants;
            c->scalar = 1.0f;
            c->isOptimized = c->BuildPolynomials();
        }
    }
    ParticleSystemParticles pa = MakeParticles(1), pb = MakeParticles(1);
    UpdateForceModule(a, settings, runtime, pa, 0, 1, 1.0f);
    const Vector3f first = pa.velocity[0];
    UpdateForceModule(b, settings, runtime, pb, 0, 1, 1.0f);
    ExpectNear(pb.velocity[0], first);
    EXPECT_EQ(a.random.w, b.random.w) << "three values per particle and call";
    UpdateForceModule(a, settings, runtime, pa, 0, 1, 1.0f);
    EXPECT_NE(a.random.w, b.random.w) << "the generator runs on across steps";
}

TEST(ParticleForces, SphericalWindZonePullsByDistance)
{
    GameObject& go = CreateGameObjectWithComponents("Wind", "Transform", nullptr);
    WindSource sphere;
    sphere.gameObject = &go;
    sphere.mode = 1;
    sphere.radius = 5.0f;
    sphere.windMain = 4.0f;
    // PrepareWindZones reads the shared source list, so the source has to be linked before the
    // call.
    GetWindSources().PushBack(sphere);
    dynamic_array<ParticleWindZone> zones(MemoryLabel::Default);
    PrepareWindZones(zones, 0.0);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_FLOAT_EQ(zones[0].strength, 4.0f);

    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRuntime runtime;
    // The bounds decide whether a sphere is considered at all, so they are set to enclose the
    // particles used here.
    runtime.boundsMin = Vector3f(-3, -3, -3);
    runtime.boundsMax = Vector3f(3, 3, 3);
    ExternalForcesModule module;
    ParticleSystemParticles p = MakeParticles(2);
    // At half the radius the factor is 1 - (2.5 / 5)^2 = 0.75, and 0.75 * 4 over one second gives
    // 3. A linear falloff would give 2.
    p.position[0] = Vector3f(2.5f, 0, 0);
    UpdateExternalForcesModule(module, settings, runtime, zones, p, 0, 2, 1.0f);
    ExpectNear(p.velocity[0], Vector3f(-3, 0, 0)); // 0.75 of the strength, toward the centre
    ExpectNear(p.velocity[1], Vector3f(0, 0, 0));  // at the centre: no direction

    module.multiplier = 0.0f;
    p.velocity[0] = Vector3f(0, 0, 0);
    UpdateExternalForcesModule(module, settings, runtime, zones, p, 0, 1, 1.0f);
    ExpectNear(p.velocity[0], Vector3f(0, 0, 0));

    // A sphere that misses the system's bounds has no effect.
    module.multiplier = 1.0f;
    // The prepared zone is moved, not the source, so no second preparation is needed. With a
    // radius of 5 it reaches x = 95 at the nearest, far from the bounds that end at 3.
    zones[0].position = Vector3f(100, 0, 0);
    UpdateExternalForcesModule(module, settings, runtime, zones, p, 0, 1, 1.0f);
    ExpectNear(p.velocity[0], Vector3f(0, 0, 0));
    // Unlinked before its game object is destroyed, so the shared list doesn't offer later tests a
    // source whose object is gone.
    sphere.RemoveFromList();
    DestroyGameObjectHierarchy(go);
}

TEST(ParticleForces, ADirectionalWindSourcePushesParticlesAndTreesAlike)
{
    GameObject& go = CreateGameObjectWithComponents("Wind", "Transform", nullptr);
    // The position is carried into the provided source, yet it must not affect the push, which
    // follows the object's forward axis, +z when unrotated.
    go.GetTransform().SetPosition(Vector3f(3, 0, 0));
    WindSource source;
    source.gameObject = &go;
    source.mode = 0;
    source.windMain = 2.0f;
    source.windPulseMagnitude = 0.5f;
    source.windPulseFrequency = 0.25f;
    dynamic_array<ParticleWindZone> zones(MemoryLabel::Default);
    PrepareWindZones(zones, 0.0);
    // This also depends on earlier tests having taken their sources out of the shared list.
    EXPECT_TRUE(zones.empty()) << "no source in the list yet";

    GetWindSources().PushBack(source);
    dynamic_array<ParticleWindZoneSource> provided(MemoryLabel::Default);
    ProvideSceneWindSources(provided);
    ASSERT_EQ(provided.size(), 1u);
    ExpectNear(provided[0].position, Vector3f(3, 0, 0));
    EXPECT_FLOAT_EQ(provided[0].windPulseMagnitude, 0.5f);
    EXPECT_FLOAT_EQ(provided[0].windPulseFrequency, 0.25f);

    // At time 2 the pulse's three cosines sum to cos(pi/2) + cos(3pi/16) + cos(pi/40).
    PrepareWindZones(zones, 2.0);
    ASSERT_EQ(zones.size(), 1u);
    const float theta = 2.0f * 3.1415927f * 0.25f;
    const float pulse = std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta);
    // The three cosines are about 0, 0.831 and 0.997, together 1.828. A third of that, times the
    // pulse magnitude of 0.5, raises the main wind of 2 by some 30 percent to about 2.61.
    const float strength = 2.0f * (1.0f + 0.5f * pulse * 0.333f);
    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRuntime runtime;
    ExternalForcesModule module;
    ParticleSystemParticles p = MakeParticles(1);
    UpdateExternalForcesModule(module, settings, runtime, zones, p, 0, 1, 1.0f);
    ExpectNear(p.velocity[0], Vector3f(0, 0, strength));

    WindManager manager;
    TreeWind tree;
    manager.AddSharedWind(&tree);
    // The shared wind is flagged before UpdateWinds so that this update includes it.
    manager.FlagSharedWind(&tree);
    manager.UpdateWinds(1.0f);
    ExpectNear(tree.GetTargetDirection(), Vector3f(0, 0, 1));
    // Trees get the same direction but the main strength of 2 as it stands, without the pulse that
    // lifted the particles' value to 2.61.
    EXPECT_FLOAT_EQ(tree.GetTargetStrength(), 2.0f);

    source.RemoveFromList();
    DestroyGameObjectHierarchy(go);
}

TEST(ParticleVelocityModule, ConstantsAddToModuleVelocityRotatedIntoWorldSimulation)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    VelocityModule m;
    Constant(m.x, 1.0f);
    Constant(m.y, 2.0f);
    Constant(m.z, 3.0f);
    ParticleSystemParticles p = MakeParticles(1);
    // The module adds to moduleVelocity and not to velocity, which is why the later cases reset it
    // to zero before each call.
    UpdateVelocityModule(m, settings, runtime, p, 0, 1);
    ExpectNear(p.moduleVelocity[0], Vector3f(1, 2, 3));

    settings.moveWithTransform = false;
    runtime.localToWorld.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
    Constant(m.y, 0.0f);
    Constant(m.z, 0.0f);
    p.moduleVelocity[0] = Vector3f(0, 0, 0);
    UpdateVelocityModule(m, settings, runtime, p, 0, 1);
    // Local x turned by 90 degrees about z is world y. With inWorldSpace set, the same curve
    // values skip the turn and stay on x.
    ExpectNear(p.moduleVelocity[0], Vector3f(0, 1, 0));
    m.inWorldSpace = true;
    p.moduleVelocity[0] = Vector3f(0, 0, 0);
    UpdateVelocityModule(m, settings, runtime, p, 0, 1);
    ExpectNear(p.moduleVelocity[0], Vector3f(1, 0, 0));
}

TEST(ParticleRotationModules, AngularVelocityOnlyWithItsArray)
{
    RotationModule m;
    Constant(m.curve, 2.0f);
    ParticleSystemParticles p = MakeParticles(1);
    // Without the array there is nowhere to store the value, so the module must neither write nor
    // create it.
    UpdateRotationModule(m, p, 0, 1);
    EXPECT_TRUE(p.angularVelocity.empty());
    p.EnableAngularVelocity();
    // Cleared first because enabling the array says nothing here about its contents, and the
    // module's 2 has to be measured from zero.
    p.angularVelocity[0] = 0.0f;
    UpdateRotationModule(m, p, 0, 1);
    EXPECT_FLOAT_EQ(p.angularVelocity[0], 2.0f);
}

TEST(ParticleColorModules, GradientTintsInEightBitsAndLeavesStoredColours)
{
    ColorModule m;
    m.gradient.minMaxState = kMMGGradient;
    Gradient& g = m.gradient.maxGradient;
    g.SetKey(0, Color32(255, 255, 255, 255));
    g.SetKey(1, Color32(0, 0, 0, 255));
    g.SetColorTime(0, 0);
    // Key times are 16-bit fractions of the life, so 65535 is its end. Half way from white to
    // black is 127.5, and the check below allows 2 either way for rounding in bytes.
    g.SetColorTime(1, 65535);
    g.SetAlphaTime(0, 0);
    g.SetAlphaTime(1, 65535);
    g.SetNumColorKeys(2);
    g.SetNumAlphaKeys(2);
    ParticleSystemParticles p = MakeParticles(2);
    p.color[1] = Color32(255, 255, 255, 0);
    // The module tints this separate array in place, so it starts as a copy of the stored colours.
    // Tinting the stored ones would darken them further each frame.
    Color32 colors[2] = {p.color[0], p.color[1]};
    UpdateColorModule(m, p, colors, 0, 2);
    EXPECT_NEAR(colors[0].r, 128, 2);
    EXPECT_EQ(colors[0].a, 255);
    EXPECT_EQ(colors[1].a, 0) << "alpha 0 stays 0";
    EXPECT_EQ(p.color[0].r, 255) << "the stored colour is untouched";

    // Random between two colours: a fixed grey per particle for its whole life.
    m.gradient.minMaxState = kMMGRandomBetweenTwoColors;
    m.gradient.minColor = Color32(0, 0, 0, 255);
    m.gradient.maxColor = Color32(255, 255, 255, 255);
    Color32 once[1] = {p.color[0]}, again[1] = {p.color[0]};
    UpdateColorModule(m, p, once, 0, 1);
    // Only the age changes between the two calls. Equal results show that the blend comes from the
    // seed and not from the lifetime.
    p.lifetime[0] = 0.1f;
    UpdateColorModule(m, p, again, 0, 1);
    EXPECT_EQ(once[0].GetUInt32(), again[0].GetUInt32());
    // 128 tinted by 127 must be 64; dividing the product by 255 and truncating would give 63.
    EXPECT_EQ(TintColor32(Color32(255, 128, 0, 255), Color32(127, 127, 127, 127)).GetUInt32(),
              Color32(127, 64, 0, 127).GetUInt32());
}

TEST(ParticleSizeModules, NegativeCurveDrawsSizeZeroAndFactorsMultiply)
{
    SizeModule size;
    Constant(size.curve, -1.0f);
    ParticleSystemParticles p = MakeParticles(1);
    float sizes[1] = {2.0f};
    // The product 2 * -1 is -2, and it is held at 0 so that a negative curve can't turn the
    // particle inside out.
    EvaluateSizeModule(size, p, sizes, 0, 1);
    EXPECT_EQ(sizes[0], 0.0f);

    Constant(size.curve, 0.5f);
    SizeBySpeedModule bySpeed;
    Constant(bySpeed.curve, 2.0f);
    sizes[0] = 3.0f;
    // Both modules multiply into the same array, giving 3 * 0.5 * 2 = 3. The curves are constant,
    // so neither the particle's age nor its zero speed matters.
    EvaluateSizeModule(size, p, sizes, 0, 1);
    EvaluateSizeBySpeedModule(bySpeed, p, sizes, 0, 1);
    EXPECT_FLOAT_EQ(sizes[0], 3.0f);
}

TEST(ParticleModuleConsistency, StoredRangesAndSheetsAreMadeUsable)
{
    ColorBySpeedModule color;
    // Equal ends would make a range of zero width, and placing a speed within it would divide by
    // zero. An end is therefore moved by 0.001: these checks look at the lower end for colour and
    // size and at the upper end for rotation.
    color.range = Vector2f(5, 5);
    color.CheckConsistency();
    EXPECT_FLOAT_EQ(color.range.x, 4.999f);
    RotationBySpeedModule rotation;
    rotation.range = Vector2f(2, 2);
    rotation.CheckConsistency();
    EXPECT_FLOAT_EQ(rotation.range.y, 2.001f);
    SizeBySpeedModule size;
    size.range = Vector2f(2, 2);
    size.CheckConsistency();
    EXPECT_FLOAT_EQ(size.range.x, 1.999f);

    UVModule uv;
    // No columns becomes one. Of the three rows the last is number 2, so row 5 is pulled back to
    // it, the unknown animation type becomes 1, and fewer than one cycle becomes one.
    uv.tilesX = 0;
    uv.tilesY = 3;
    uv.rowIndex = 5;
    uv.animationType = 7;
    uv.cycles = 0.4f;
    uv.CheckConsistency();
    EXPECT_EQ(uv.tilesX, 1);
    EXPECT_EQ(uv.rowIndex, 2);
    EXPECT_EQ(uv.animationType, 1);
    EXPECT_EQ(uv.cycles, 1.0f);
}

TEST(ParticleTextureSheet, FramesOverTheSheetOrOneRow)
{
    UVModule uv;
    Constant(uv.frameOverTime, 0.5f);
    ParticleSystemParticles p = MakeParticles(4);
    float frames[4] = {};
    UpdateUVModule(uv, p, frames, 0, 4);
    EXPECT_FLOAT_EQ(frames[0], 0.5f);
    // Two cycles double the frame to 1.0, and only the fraction is kept, so the animation is back
    // at its start.
    uv.cycles = 2.0f;
    UpdateUVModule(uv, p, frames, 0, 4);
    EXPECT_FLOAT_EQ(frames[0], 0.0f);

    uv.cycles = 1.0f;
    uv.animationType = 1;
    uv.tilesX = 4;
    uv.tilesY = 2;
    // Row 1 of 2 covers the second half of the sheet, so every frame has to lie from 0.5 up to but
    // not including 1.
    uv.rowIndex = 1;
    uv.randomRow = false;
    for (float age : {0.0f, 0.3f, 0.99f})
    {
        for (size_t i = 0; i < 4; ++i)
            p.lifetime[i] = 1.0f - age;
        UpdateUVModule(uv, p, frames, 0, 4);
        for (float f : frames)
        {
            EXPECT_GE(f, 0.5f);
            EXPECT_LT(f, 1.0f);
        }
    }
    // A random row stays the particle's for its whole life.
    uv.randomRow = true;
    // At curve value 0 the result is just the start of the row, so the two calls can differ only
    // if the row itself changes with age.
    Constant(uv.frameOverTime, 0.0f);
    UpdateUVModule(uv, p, frames, 0, 1);
    const float row = frames[0];
    p.lifetime[0] = 0.9f;
    UpdateUVModule(uv, p, frames, 0, 1);
    EXPECT_EQ(frames[0], row);
}

// The closed forms take no time step: they work out the whole motion from birth to the current
// age, here 2 seconds out of 4, and add it to what the particle holds.
TEST(ParticleClosedForms, VelocityForceAndRotationSinceBirth)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    ParticleSystemParticles p = MakeParticles(1);
    p.startLifetime[0] = 4.0f;
    p.lifetime[0] = 2.0f; // half way
    VelocityModule velocity;
    Constant(velocity.x, 2.0f);
    Constant(velocity.y, 0.0f);
    Constant(velocity.z, 0.0f);
    UpdateVelocityModuleClosedForm(velocity, settings, runtime, p);
    EXPECT_NEAR(p.position[0].x, 4.0f, 1e-4f) << "2 per second for half of 4 seconds";
    EXPECT_NEAR(p.moduleVelocity[0].x, 2.0f, 1e-4f);

    ForceModule force;
    Constant(force.x, 0.0f);
    Constant(force.y, -1.0f);
    Constant(force.z, 0.0f);
    // Put back to the origin, because the displacement of 4 from the velocity check is still
    // stored and the force adds its own on top.
    p.position[0] = Vector3f(0, 0, 0);
    UpdateForceModuleClosedForm(force, settings, runtime, p);
    // One unit of deceleration over 2 seconds gives a velocity of -1 * 2 and a displacement of -1
    // * 4 / 2, so both come to -2.
    EXPECT_NEAR(p.velocity[0].y, -2.0f, 1e-4f) << "a = -1 for 2 seconds";
    EXPECT_NEAR(p.position[0].y, -2.0f, 1e-4f) << "a t^2 / 2";

    RotationModule rotation;
    Constant(rotation.curve, 1.5f);
    UpdateRotationModuleClosedForm(rotation, p);
    // Starting from an angle of 0, 1.5 radians per second for 2 seconds make 3.
    EXPECT_NEAR(p.rotation[0], 3.0f, 1e-4f);

    // The displacement box of the velocity over the whole life.
    MinMaxCurve* const curves[3] = {&velocity.x, &velocity.y, &velocity.z};
    Vector3f lo, hi;
    // Bounds cover the full life of 4 seconds and not the current age: 2 * 4 = 8 on x. The lower
    // end stays at 0, since the box includes the starting point.
    CalculateAxesProceduralBounds(curves, false, false, runtime.localToWorld, 4.0f, lo, hi);
    EXPECT_NEAR(hi.x, 8.0f, 0.1f); // the integrated extremes reach a little past the end of life
    EXPECT_NEAR(lo.x, 0.0f, 1e-4f);
}

TEST_F(ParticleTest, HugeSpeedSimulatesAtMostOneHundredSecondsPerFrame)
{
    ParticleSystem& system = MakeSystem();
    // At this speed a frame of 0.1 seconds asks for 3e37 seconds of simulation. Stepping through
    // that would never finish, so the update has to cap it; the product itself still fits in a
    // float.
    system.GetSettings().speed = 3.0e38f;
    system.Play();
    ParticleSystem::Update(system, system.GetParticles(), false, false, 0, 0.1f);
    EXPECT_TRUE(std::isfinite(system.GetRuntime().time));
    EXPECT_LT(system.GetRuntime().accumulatedTime, 0.03f) << "every sub-step of the capped frame ran";
    system.Stop();
    system.Clear();
}
