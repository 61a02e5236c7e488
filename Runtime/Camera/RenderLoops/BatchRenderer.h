// The object every render loop draws its instances through: consecutive instances of one pass and
// one renderer kind are gathered and handed to the renderer's multi-instance draw (which merges
// them into dynamic batches), and per-draw shader values wait here until the next draw.
#pragma once

#include <cstdint>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

class GfxDevice;
class BuiltinShaderParamValues;
struct ShaderChannelBindings;

// Pass flags given to BatchRenderer::Add: bit 0 lets the pass's instances join a queue.
enum : uint32_t
{
    kBatchPassCanBatch = 1u,
};

// What Add asks of an instance's renderer, when the caller knows it already (a render queue
// entry's copy): its kind, whether it can join a dynamic batch, and the values its multi-instance
// draw reads (null when the draw reads them from the renderer).
struct BatchInstanceInfo
{
    uint8_t rendererType = 0;
    bool canJoinDynamicBatch = false;
    const RenderInstanceValues* values = nullptr;
};

class BatchRenderer
{
public:
    // Binds the current device and its built-in value table.
    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Queues the instance, or draws it at once when it cannot join a queue. node gives the world
    // matrix and transform type; passFlags are the pass's batching flags (kBatchPassCanBatch).
    void Add(BaseRenderer* renderer, const TransformInfo& node, int subsetIndex, const ShaderChannelBindings* channels,
             uint32_t passFlags = kBatchPassCanBatch);
    void Add(BaseRenderer* renderer, const BatchInstanceInfo& info, const TransformInfo& node, int subsetIndex,
             const ShaderChannelBindings* channels, uint32_t passFlags = kBatchPassCanBatch);
    // Room for count queued instances, so a loop that knows its instance count queues without
    // growing the queue.
    void Reserve(size_t count) { m_Instances.reserve(count); }
    // Draws at once, leaving the queue as it is.
    void RenderSingle(BaseRenderer* renderer, const TransformInfo& node, int subsetIndex,
                      const ShaderChannelBindings& channels);
    // Draws the queued instances; the current channels and renderer kind stay.
    void Flush();
    // Sends the pending per-draw values to the device and forgets them.
    void ApplyPendingProperties();

    // Per-draw values: close the queue, write built-in values into the device table, and keep
    // the value pending for the next draw.
    void SetVectorProperty(FastPropertyName name, const Vector4f& value);
    void SetMatrixProperty(FastPropertyName name, const Matrix4x4f& value);
    void SetTextureProperty(FastPropertyName name, int dimension, TextureID texture);

    // Off: queues still go to the multi-instance draw, but without merging.
    void SetDynamicBatchingAllowed(bool allowed) { m_DynamicBatchingAllowed = allowed; }
    bool IsDynamicBatchingAllowed() const { return m_DynamicBatchingAllowed; }

    bool HasPendingProperties() const { return m_PendingProperties.GetEntries().size() != 0; }
    int GetQueuedCount() const { return int(m_Instances.size()); }
    const ShaderChannelBindings* GetCurrentChannels() const { return m_CurrentChannels; }
    uint8_t GetCurrentRendererType() const { return m_CurrentRendererType; }
    GfxDevice* GetDevice() const { return m_Device; }

private:
    void FlushIfQueued()
    {
        if (!m_Instances.empty())
            Flush();
    }
    void SetDeviceWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);

    ShaderPropertyBlock m_PendingProperties;
    BuiltinShaderParamValues* m_DeviceValues = nullptr;
    GfxDevice* m_Device = nullptr;
    // The queued instances, in the form the multi-instance draws read.
    dynamic_array<RenderNode> m_Instances;
    const ShaderChannelBindings* m_CurrentChannels = nullptr;
    uint8_t m_CurrentRendererType = 0;
    bool m_DynamicBatchingAllowed = true;
};
