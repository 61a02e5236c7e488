// The registry of reflection probes and the choice of at most two probes (and their blend) for
// each renderer, with the default reflection for renderers that no probe covers.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BaseRenderer;
class RenderTexture;
class Texture;
class Transform;
struct CubemapPair;

// What the manager reads of one probe; the probe component keeps it current and registers it.
struct ReflectionProbeInfo
{
    int32_t type = 0;  // 0 cube, 1 planar
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f boxSize = Vector3f(10, 10, 10);
    Vector3f boxOffset = Vector3f(0, 0, 0);
    int32_t importance = 1;
    bool boxProjection = false;
    int32_t mode = 0;  // 0 baked, 1 realtime, 2 custom
    int32_t bakedTexture = 0;
    int32_t customTexture = 0;
    int32_t realtimeTexture = 0;
    bool hasRealtimeTexture = false;
    float intensity = 1.0f;
    int64_t probeIndex = -1;

    // What a realtime update reads: the probe camera's settings and the update bookkeeping.
    std::string name;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f lossyScale = Vector3f(1, 1, 1);
    int32_t refreshMode = 0;      // 1 re-renders every frame
    int32_t timeSlicingMode = 0;  // 0 all faces in one step, 1 one face per step, 2 unsliced
    int32_t resolution = 128;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t clearFlags = 1;
    ColorRGBA backgroundColor = ColorRGBA(0.192157f, 0.301961f, 0.474510f, 0.0f);
    bool hdr = true;
    bool occlusionCulling = true;
    bool updatePending = false;
    bool needsUpdate = false;
    int32_t lastUpdateFrame = 0;
    int32_t renderId = 0;
    CubemapPair* currentPair = nullptr;
    int32_t targetTexture = 0;  // instance ID of the next update's destination, 0 none

    // The texture shown now, by mode; a realtime probe without a finished result shows black.
    int32_t GetTexture() const;
};

struct ProbeBinding
{
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    TextureID texture = 0;
    Vector4f decodeValues = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;
};

struct ReflectionProbeData
{
    ProbeBinding bindings[2];
    float blendWeight = 0.0f;
};

// A pooled pair of probe textures: the first receives the faces and ends up filtered, the second
// is the blur scratch. Pairs are reused by a key of everything that shapes their format.
struct CubemapPair
{
    uint64_t key[2] = {0, 0};
    bool free = false;
    int32_t first = 0, second = 0;  // instance IDs of the two render textures
};

enum ProbeCommandType
{
    kProbeCommandRender = 0,
    kProbeCommandConvolve = 1,
    kProbeCommandFinish = 2,
    kProbeCommandFull = 3,
};

struct ProbeUpdateCommand
{
    ReflectionProbeInfo* probe;
    int32_t faceMask;
    int32_t type;
};

// The steps of a realtime update that need the cameras and filter shaders of the camera library
// above. Empty (the default): nothing is rendered, filtered or blended, and frame numbers are 0.
struct ReflectionProbeUpdateHooks
{
    // The faces in mask (bit f = face f) of a cube probe, or a planar probe's one view, into target.
    void (*render)(const ReflectionProbeInfo& probe, RenderTexture& target, int faceMask) = nullptr;
    // The blur and mip chain of the first texture with the second as scratch; -1 when it cannot run.
    int (*convolve)(RenderTexture* source, RenderTexture* scratch, int flags, int faceMask, int firstLevel,
                    int lastLevel, bool final) = nullptr;
    // a and b mixed by weight into every mip and face of destination; false without the shader.
    bool (*blend)(Texture* a, Texture* b, RenderTexture* destination, float weight) = nullptr;
    int (*frameCount)() = nullptr;
};
void SetReflectionProbeUpdateHooks(const ReflectionProbeUpdateHooks& hooks);
const ReflectionProbeUpdateHooks& GetReflectionProbeUpdateHooks();

// Probe cubemap renders in progress; the skybox reads it.
extern int g_ReflectionProbeRenderDepth;

class ReflectionProbeManager
{
public:
    ReflectionProbeManager() = default;
    ~ReflectionProbeManager();
    ReflectionProbeManager(const ReflectionProbeManager&) = delete;
    ReflectionProbeManager& operator=(const ReflectionProbeManager&) = delete;

    void AddProbe(ReflectionProbeInfo* probe);
    // Also drops the probe's queued commands and frees the cubemap pair it holds, so nothing
    // keeps a pointer to a probe that goes away.
    void RemoveProbe(ReflectionProbeInfo* probe);
    bool HasProbe(const ReflectionProbeInfo* probe) const;
    void SetDefaultTexture(int32_t instanceID, float intensity);
    void RebuildProbeData();
    // One cube probe's box and shading at index i (which the probe takes); -1 does nothing.
    void UpdateProbeData(ReflectionProbeInfo& probe, int64_t index);
    // The probe's shading shows the black cube until its next update.
    void ClearProbeTexture(const ReflectionProbeInfo& probe);
    const ReflectionProbeData& GetDefaultProbeData() const { return m_DefaultData; }
    // Usage 0 copies the default data; 1 blends probes, 2 blends with the default reflection,
    // 3 takes one probe. An anchor's world position replaces the bounds' centre.
    void CalculateRendererProbes(const AABB& bounds, const Vector3f* anchorPosition, int usage,
                                 ReflectionProbeData& out) const;
    void SetupRendererProbes(const BaseRenderer& renderer, const AABB& bounds, const Vector3f* anchorPosition,
                             ReflectionProbeData& out) const;

    // Once per frame after the off-screen cameras: schedule every-frame probes, rebuild the
    // arrays, run the queues. True when a finish step ran.
    bool UpdateRealtimeProbes();
    void ScheduleEveryFrameProbes();
    // Queue one update (slicing mode 2 unsliced, 1 a face per step, else all faces in one step);
    // bit 0 of flags schedules again while one is pending. The update's render id (a frame).
    int32_t ScheduleUpdate(ReflectionProbeInfo& probe, int slicingMode, int32_t targetTexture, int flags);
    void ScheduleImmediateUpdate(ReflectionProbeInfo& probe);
    void EnqueueUpdate(int type, ReflectionProbeInfo& probe, int faceMask);
    // Every immediate command, then the front sliced one; false without realtime probes in the
    // quality level (the queues keep their commands). True when a finish ran.
    bool ProcessUpdateQueue();
    CubemapPair* AcquireCubemapPair(const ReflectionProbeInfo& probe);
    // A new probe texture of the probe's size and format, created on the device.
    RenderTexture* CreateProbeTexture(const ReflectionProbeInfo& probe, bool mipMaps) const;
    // The probe's own realtime result is destroyed (its component goes).
    void DestroyRealtimeTexture(ReflectionProbeInfo& probe);
    // The cubemap pairs' textures and the queued commands go (engine clean-up).
    void ReleaseRealtimeResources();

    const std::vector<ProbeUpdateCommand>& GetImmediateCommands() const { return m_ImmediateCommands; }
    const std::deque<ProbeUpdateCommand>& GetSlicedCommands() const { return m_SlicedCommands; }
    const std::vector<CubemapPair*>& GetCubemapPairs() const { return m_CubemapPairs; }

private:
    void RunUpdateCommand(const ProbeUpdateCommand& command);
    void RenderProbeFaces(ReflectionProbeInfo& probe, int faceMask);
    void ConvolveProbe(ReflectionProbeInfo& probe, bool final);
    void FinishProbeUpdate(ReflectionProbeInfo& probe);

    struct ProbeBox
    {
        Vector3f center, extents;
    };
    struct ProbeShading
    {
        TextureID texture;
        Vector4f decode;
        Vector3f position;
        float boxProjection;
        int32_t importance;
    };
    std::vector<ReflectionProbeInfo*> m_Probes;
    std::vector<ProbeBox> m_CubeBoxes;
    std::vector<ProbeShading> m_CubeShading;
    int32_t m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    ReflectionProbeData m_DefaultData;
    int32_t m_RealtimeFlag = -1;
    std::vector<CubemapPair*> m_CubemapPairs;
    std::vector<ProbeUpdateCommand> m_ImmediateCommands;
    std::deque<ProbeUpdateCommand> m_SlicedCommands;
};

// The source mip level that output level o of a probe of edge size reads in the final remap:
// rougher levels reach further down the blurred chain; the 1 x 1 level reads level 7.
float ProbeRemapSourceLevel(int size, int outputLevel);

ReflectionProbeManager& GetReflectionProbeManager();
