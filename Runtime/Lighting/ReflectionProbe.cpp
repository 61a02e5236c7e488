/*
 * Keeps a reflection probe's settings valid and copies them, together with the transform, into
 * m_Info, the record that the ReflectionProbeManager is given. CheckConsistency repairs the
 * serialized values and SyncInfo does the copying. AddToManager passes the address of m_Info, and
 * RemoveFromManager must pass the same one. While the probe is added, Awake, transform messages
 * and render requests copy again so that the record follows the component.
 */
#include "Runtime/Lighting/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(ReflectionProbe)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ReflectionProbe)

void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = 0;
    m_Mode = 0;
    m_RefreshMode = 0;
    m_TimeSlicingMode = 0;
    m_Resolution = 128;
    m_Importance = 1;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    // All 32 bits are set, so no layer is masked out.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBA(0.192157f, 0.301961f, 0.474510f, 0.0f);
    m_IntensityMultiplier = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_UseOcclusionCulling = true;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    m_Type = std::clamp(m_Type, 0, 1);
    // Probe textures are square powers of two the device can render; anything else is the
    // nearest such size not above it.
    int size = kMinResolution;
    // Despite its name this tells whether the resolution lies within the supported limits. The
    // loop then doubles from the minimum while the next size still fits: with a power-of-two
    // minimum of 128 or less, 200 ends at 128. The clamp keeps a huge stored value from pushing
    // size past the maximum.
    const bool finite = m_Resolution >= kMinResolution && m_Resolution <= kMaxResolution;
    while (size * 2 <= std::clamp(m_Resolution, (int32_t)kMinResolution, (int32_t)kMaxResolution))
        size *= 2;
    if (!finite || size != m_Resolution)
    {
        WarningStringObject(
            FormatString("Reflection probe resolution %d is not supported; using %d", m_Resolution, size),
            GetInstanceID());
        m_Resolution = size;
    }
    // A huge near plane would swallow the step to the far one.
    if (!(m_NearClip > 0.0f) || !std::isfinite(m_NearClip))
        m_NearClip = 0.01f;
    m_NearClip = std::min(m_NearClip, 1.0e6f);
    // Needs the near plane already repaired, since the new far plane is built from it. A near
    // plane of 0.3 gives 0.6, while 0.001 gives 0.011, because there the added 0.01 is the larger
    // step.
    if (!(m_FarClip > m_NearClip) || !std::isfinite(m_FarClip))
        m_FarClip = std::max(m_NearClip * 2.0f, m_NearClip + 0.01f);
    // The negated test replaces NaN as well as negative values; the intensity check below works
    // the same way.
    if (!(m_ShadowDistance >= 0.0f))
        m_ShadowDistance = 0.0f;
    if (!(m_IntensityMultiplier >= 0.0f))
        m_IntensityMultiplier = 0.0f;
}

void ReflectionProbe::SyncInfo()
{
    ReflectionProbeInfo& i = m_Info;
    i.type = m_Type;
    i.mode = m_Mode;
    i.refreshMode = m_RefreshMode;
    i.timeSlicingMode = m_TimeSlicingMode;
    i.resolution = m_Resolution;
    i.importance = m_Importance;
    i.boxSize = m_BoxSize;
    i.boxOffset = m_BoxOffset;
    i.nearClip = m_NearClip;
    i.farClip = m_FarClip;
    i.shadowDistance = m_ShadowDistance;
    i.cullingMask = m_CullingMask.m_Bits;
    i.clearFlags = m_ClearFlags;
    i.backgroundColor = m_BackGroundColor;
    i.intensity = m_IntensityMultiplier;
    i.hdr = m_HDR;
    i.boxProjection = m_BoxProjection;
    i.occlusionCulling = m_UseOcclusionCulling;
    // Textures go into the record as instance IDs, not as pointers.
    i.bakedTexture = m_BakedTexture.GetInstanceID();
    i.customTexture = m_CustomBakedTexture.GetInstanceID();
    i.name = GetName();
    GameObject* go = GetGameObjectPtr();
    // Without a game object or transform, the position, rotation and scale from the last copy stay
    // in the record.
    if (Transform* t = go ? go->FindTransform() : nullptr)
    {
        i.position = t->GetPosition();
        i.rotation = t->GetRotation();
        i.lossyScale = t->GetWorldScaleLossy();
    }
}

void ReflectionProbe::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // The settings may have changed on a probe that is already added, so the record is refreshed
    // before the manager rebuilds its data.
    SyncInfo();
    if (m_InManager)
        GetReflectionProbeManager().RebuildProbeData();
}

void ReflectionProbe::AddToManager()
{
    // The record must be filled before the manager receives its address and rebuilds from it.
    SyncInfo();
    GetReflectionProbeManager().AddProbe(&m_Info);
    m_InManager = true;
    GetReflectionProbeManager().RebuildProbeData();
}

void ReflectionProbe::RemoveFromManager()
{
    // Makes a repeated call harmless, which CleanupOnDestroy relies on when the probe was removed
    // earlier or never added.
    if (!m_InManager)
        return;
    m_InManager = false;
    ReflectionProbeManager& manager = GetReflectionProbeManager();
    manager.RemoveProbe(&m_Info);
    manager.RebuildProbeData();
}

void ReflectionProbe::CleanupOnDestroy()
{
    RemoveFromManager();
    // Runs whether or not the probe was still added, and after the removal, so the manager has
    // already been told to drop the record.
    GetReflectionProbeManager().DestroyRealtimeTexture(m_Info);
    Super::CleanupOnDestroy();
}

void ReflectionProbe::TransformChanged()
{
    // A probe that is not added can wait, because AddToManager copies the transform itself.
    if (m_InManager)
        SyncInfo();
}

int32_t ReflectionProbe::RenderProbe(int32_t targetTexture)
{
    // A probe outside the manager schedules nothing, and the caller gets 0.
    if (!m_InManager)
        return 0;
    SyncInfo();
    return GetReflectionProbeManager().ScheduleUpdate(m_Info, m_TimeSlicingMode, targetTexture, 0);
}

namespace
{
void OnProbeTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast holds because the handler is registered under this class's own ID.
    static_cast<ReflectionProbe*>(receiver)->TransformChanged();
}
} // namespace

void ReflectionProbe::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnProbeTransformChanged, kMessageDataInt);
}

void RegisterClass_ReflectionProbe()
{
    Object::RegisterClassCallbacks(ReflectionProbe::kClassID, &ReflectionProbe::RegisterClass,
                                   &ReflectionProbe::InitializeClass, nullptr, nullptr);
}
