/*
 * Keeps the 2D world's settings within usable ranges and hands the live ones to Box2D. Transfer
 * moves the raw stored fields, CheckConsistency replaces or clamps what the solver could not use,
 * and Awake then pushes gravity and the velocity threshold into the world. FillLayerMatrix runs on
 * construction, reset, check, read and write of a layer pair, so the collision matrix returns to
 * 32 rows at each of these points. Class initialisation also creates the world and class cleanup
 * destroys it, so the world's lifetime follows this class.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <cmath>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Physics2D/Box2DLayer.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Physics2DSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

namespace
{
const Vector2f kDefaultGravity(0.0f, -9.81f);
// Lower bound of all the tolerances, so a stored zero or negative number still ends up positive.
constexpr float kToleranceMin = 0.0001f;
constexpr float kToleranceMax = 1000000.0f;
} // namespace

Physics2DSettings::Physics2DSettings(MemoryLabel label)
    : GlobalGameManager(label), m_LayerCollisionMatrix(MemoryLabel::Physics2D)
{
    SetDefaults();
    FillLayerMatrix();
}

// Leaves the default material and the layer matrix alone. CheckConsistency repeats the tolerance
// numbers as its NaN fallbacks, so a default changed here has to change there too.
void Physics2DSettings::SetDefaults()
{
    m_Gravity = kDefaultGravity;
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_RaycastsStartInColliders = true;
    m_ChangeStopsCallbacks = false;
}

// Missing entries read as all bits set (layers collide); extra ones are dropped.
void Physics2DSettings::FillLayerMatrix()
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    SetDefaults();
    ApplySolverSettings();
    FillLayerMatrix();
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not numbers would spread through every body of the world.
    bool replaced = false;
    // One bad component discards the whole vector: (NaN, 3) becomes (0, -9.81), not (0, 3).
    // Infinity counts as bad here, unlike for the tolerances below.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
    {
        m_Gravity = kDefaultGravity;
        replaced = true;
    }
    // Clamped to 1..1000 without an error: 0 becomes 1 and 2000000000 becomes 1000.
    m_VelocityIterations = m_VelocityIterations < 1 ? 1 : (m_VelocityIterations > kMaxIterations ? kMaxIterations : m_VelocityIterations);
    m_PositionIterations = m_PositionIterations < 1 ? 1 : (m_PositionIterations > kMaxIterations ? kMaxIterations : m_PositionIterations);
    struct Tolerance
    {
        float* value;
        float fallback;
        float upper;
    };
    // The penetration has an upper bound of 1; the others share the wide one.
    const Tolerance tolerances[] = {
        {&m_VelocityThreshold, 1.0f, kToleranceMax},      {&m_MaxLinearCorrection, 0.2f, kToleranceMax},
        {&m_MaxAngularCorrection, 8.0f, kToleranceMax},   {&m_MaxTranslationSpeed, 100.0f, kToleranceMax},
        {&m_MaxRotationSpeed, 360.0f, kToleranceMax},     {&m_MinPenetrationForPenalty, 0.01f, 1.0f},
        {&m_BaumgarteScale, 0.2f, kToleranceMax},         {&m_BaumgarteTimeOfImpactScale, 0.75f, kToleranceMax},
        {&m_TimeToSleep, 0.5f, kToleranceMax},            {&m_LinearSleepTolerance, 0.01f, kToleranceMax},
        {&m_AngularSleepTolerance, 2.0f, kToleranceMax},
    };
    for (const Tolerance& t : tolerances)
    {
        // Tested before the clamp overwrites the value, or the NaN would go unreported. An
        // infinity is not reported: it simply clamps to the upper bound.
        replaced |= std::isnan(*t.value);
        *t.value = ClampFinite(*t.value, kToleranceMin, t.upper, t.fallback);
    }
    // One message per call, however many values were replaced.
    if (replaced)
        ErrorStringObject("Physics2DSettings: stored values that are not finite numbers were replaced by their defaults",
                          GetInstanceID());
    FillLayerMatrix();
}

void Physics2DSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ApplyGravity();
    ApplySolverSettings();
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetBox2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(Box2D::ToB2(m_Gravity));
    // Setting gravity in Box2D does not wake sleeping bodies, hence the loop below. Without
    // gravity nothing would pull a resting body, so all of them may sleep on.
    if (m_Gravity == Vector2f::zero)
        return;
    // Resting bodies start falling under the new gravity.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
}

void Physics2DSettings::ApplySolverSettings()
{
    Box2D::SetVelocityThreshold(GetBox2DWorld(), m_VelocityThreshold);
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    // Has to precede the lookup: a negative layer would index out of bounds, and shifting a 32-bit
    // value by 32 or more is undefined.
    if (layerA < 0 || layerB < 0 || layerA > kLayerCount - 1 || layerB > kLayerCount - 1)
    {
        ErrorString(FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                                 kLayerCount - 1));
        return false;
    }
    // The matrix is a public field and can be short until the next fill. A missing row answers
    // "collides", the same as the fill would make it.
    if (uint64_t(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the layers collide, so the test is inverted: with row 1 at 0xFFFFFFFE, the
    // pair (1, 0) is ignored. Only layerA's row is read, so both argument orders agree only while
    // the matrix is symmetric.
    return (m_LayerCollisionMatrix[uint64_t(layerA)] & (1u << layerB)) == 0;
}

void Physics2DSettings::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerB < 0 || layerA > kLayerCount - 1 || layerB > kLayerCount - 1)
    {
        ErrorString(FormatString("Failed SetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                                 kLayerCount - 1));
        return;
    }
    // Done before the references are taken, since a resize can move the storage and leave them
    // dangling.
    FillLayerMatrix();
    uint32_t& a = m_LayerCollisionMatrix[uint64_t(layerA)];
    uint32_t& b = m_LayerCollisionMatrix[uint64_t(layerB)];
    // Both rows are written to keep the matrix symmetric: ignoring 3 and 8 clears bit 8 of row 3
    // and bit 3 of row 8. With equal layers both references name the same row, and the second
    // write repeats the first.
    if (ignore)
    {
        a &= ~(1u << layerB);
        b &= ~(1u << layerA);
    }
    else
    {
        a |= 1u << layerB;
        b |= 1u << layerA;
    }
}

// The order of the calls is the order of the stored fields, so moving one changes the binary
// layout.
template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass is concerned with object references only, and the default material is the only
    // one this class adds.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_RaycastsStartInColliders, "m_RaycastsStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The three switches before this can leave the stream unaligned; the padding puts the matrix
    // back on a boundary, for reading and writing alike.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    // A short stored matrix must not be read past its end.
    if (transfer.IsReading())
        FillLayerMatrix();
}

void Physics2DSettings::InitializeClass()
{
    // The stored data's former name of m_ChangeStopsCallbacks is in the engine's renamed-field table.
    GlobalCallbacks::Get().didUnloadScene.Register(&Physics2DWorld::RecreateIfEmpty);
    Physics2DWorld::Create();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the world goes, so that a later scene unload does not call into a
    // destroyed world.
    GlobalCallbacks::Get().didUnloadScene.Unregister(&Physics2DWorld::RecreateIfEmpty);
    Physics2DWorld::Destroy();
}

Physics2DSettings& GetPhysics2DSettings()
{
    // Dereferences without a check, so the manager must already be in its slot; callers that may
    // run earlier use the pointer form.
    return *GetPhysics2DSettingsPtr();
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    // The cast is unchecked and relies on this slot holding nothing but a Physics2DSettings.
    return static_cast<Physics2DSettings*>(GetManagerByIndexPtr(kPhysics2DSettingsSlot));
}

void RegisterClass_Physics2DSettings()
{
    Object::RegisterClassCallbacks(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                                   &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
}
