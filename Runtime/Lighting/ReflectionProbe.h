// ReflectionProbe (class 215): a box of the scene whose reflections one cubemap (or, planar, one
// 2D view) gives. It keeps the probe record the reflection probe manager reads while it is enabled
// and active; its stored form is our own (docs/ReflectionProbe.md).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Serialize/MathTransfers.h"

// Stands for any texture class (named apart from the other libraries' own).
struct ProbeTextureReference
{
    static const char* GetClassStringStatic() { return "Texture"; }
    static int GetClassIDStatic() { return 27; }
};

class ReflectionProbe : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(ReflectionProbe, 215, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kMinResolution = 16, kMaxResolution = 2048 };

    explicit ReflectionProbe(MemoryLabel label) : Behaviour(label) {}
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void Awake(int awakeMode) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void TransformChanged();

    // Queue an update of the probe's texture (or of target, a render texture's instance ID); the
    // frame it was asked in.
    int32_t RenderProbe(int32_t targetTexture = 0);
    // The texture the probe shows now.
    int32_t GetTexture() const { return m_Info.GetTexture(); }
    const ReflectionProbeInfo& GetInfo() const { return m_Info; }
    ReflectionProbeInfo& GetInfo() { return m_Info; }

    int32_t m_Type = 0;
    int32_t m_Mode = 0;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_Importance = 1;
    Vector3f m_BoxSize = Vector3f(10, 10, 10);
    Vector3f m_BoxOffset = Vector3f(0, 0, 0);
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    LightBitField m_CullingMask;
    int32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor = ColorRGBA(0.192157f, 0.301961f, 0.474510f, 0.0f);
    float m_IntensityMultiplier = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_UseOcclusionCulling = true;
    PPtr<ProbeTextureReference> m_BakedTexture;
    PPtr<ProbeTextureReference> m_CustomBakedTexture;

private:
    // The record from the stored settings and the transform.
    void SyncInfo();

    ReflectionProbeInfo m_Info;
    bool m_InManager = false;
};

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
}

void RegisterClass_ReflectionProbe();
