/*
 * Turns a run of single draws into fewer renderer calls without changing their order: an instance
 * waits in a queue while shader channels and renderer kind stay the same and it may batch, and any
 * other draw passed to Add first sends out what is waiting. The queue and the pending values are
 * never both filled, since the setters empty the queue and Add sends the values before it queues.
 * Queued entries hold raw pointers, so renderers and channels must outlive the next Flush.
 * Destruction draws nothing, so a loop has to end with Flush.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Settings/BuildSettings.h"

namespace
{
bool BuildAllowsDynamicBatching()
{
    // Without build settings (tools, tests) the built default holds: on.
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings == nullptr || settings->enableDynamicBatching;
}
} // namespace

BatchRenderer::BatchRenderer()
{
    // May be null; draws still reach the renderers then, but matrices and pending values are
    // dropped.
    m_Device = GetUncheckedGfxDevice();
    if (m_Device)
        m_DeviceValues = &m_Device->GetBuiltinParamValues();
    m_Instances.reserve(128);
}

void BatchRenderer::SetDeviceWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    if (m_Device)
        ::SetDeviceWorldMatrixAndType(*m_Device, matrix, transformType);
}

void BatchRenderer::ApplyPendingProperties()
{
    if (m_Device)
        m_Device->SetShaderProperties(m_PendingProperties);
    // Cleared even without a device, so that HasPendingProperties turns false and the values do
    // not reach a later draw.
    m_PendingProperties.Clear();
}

// Asks the renderer itself for kind and batchability, so null has to be rejected before the other
// overload gets to check it. info.values stays null, so queued nodes carry no instance values.
void BatchRenderer::Add(BaseRenderer* renderer, const TransformInfo& node, int subsetIndex,
                        const ShaderChannelBindings* channels, uint32_t passFlags)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    BatchInstanceInfo info;
    info.rendererType = uint8_t(renderer->GetRendererType());
    info.canJoinDynamicBatch = renderer->CanJoinDynamicBatch();
    Add(renderer, info, node, subsetIndex, channels, passFlags);
}

void BatchRenderer::Add(BaseRenderer* renderer, const BatchInstanceInfo& info, const TransformInfo& node,
                        int subsetIndex, const ShaderChannelBindings* channels, uint32_t passFlags)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    // Values set since the last draw belong to this instance; nothing is queued at this point,
    // since every setter closes the queue first.
    if (HasPendingProperties())
        ApplyPendingProperties();
    const bool batchable = (passFlags & kBatchPassCanBatch) != 0 && info.canJoinDynamicBatch;
    const uint8_t type = info.rendererType;
    // A draw that cannot batch closes the queue even within the same pass and kind, so it lands
    // after the draws added before it. With meshes A and B and then a sprite in one pass, the
    // sprite's kind differs: A and B go out as a pair and the sprite starts a new queue.
    if (channels != m_CurrentChannels || type != m_CurrentRendererType || !batchable)
    {
        Flush();
        m_CurrentChannels = channels;
        m_CurrentRendererType = type;
    }
    if (batchable)
    {
        // Every field written once, in place: no default node built and copied first.
        RenderNode& instance = m_Instances.push_back_uninitialized();
        instance.worldMatrix = node.worldMatrix;
        instance.transformType = int32_t(node.transformType);
        instance.renderer = renderer;
        instance.subMeshIndex = uint32_t(subsetIndex);
        // The slot is uninitialised memory, so instance gets defaults when there are no values,
        // and the flag tells the draw which case it has.
        instance.flags = info.values != nullptr ? uint32_t(kRenderNodeHasInstanceValues) : 0u;
        instance.instance = info.values != nullptr ? *info.values : RenderInstanceValues();
        return;
    }
    SetDeviceWorldMatrixAndType(node.worldMatrix, node.transformType);
    renderer->Render(subsetIndex, *channels);
}

void BatchRenderer::RenderSingle(BaseRenderer* renderer, const TransformInfo& node, int subsetIndex,
                                 const ShaderChannelBindings& channels)
{
    if (renderer == nullptr)
        return;
    if (HasPendingProperties())
        ApplyPendingProperties();
    SetDeviceWorldMatrixAndType(node.worldMatrix, node.transformType);
    renderer->Render(subsetIndex, channels);
}

void BatchRenderer::Flush()
{
    const size_t count = m_Instances.size();
    if (count == 0)
        return;
    // A lone instance needs its world matrix set here, because Render is given none;
    // RenderMultiple finds the placement in each node.
    if (count == 1)
    {
        const RenderNode& one = m_Instances[0];
        SetDeviceWorldMatrixAndType(one.worldMatrix, uint32_t(one.transformType));
        one.renderer->Render(int(one.subMeshIndex), *m_CurrentChannels);
    }
    else
    {
        // The multi-instance draws take no merge switch: a node marked unbatchable is drawn alone.
        if (!(m_DynamicBatchingAllowed && BuildAllowsDynamicBatching()))
            for (RenderNode& instance : m_Instances)
                instance.flags |= kRenderNodeNoBatching;
        // One kind per queue is what lets the first renderer draw the nodes of all the others.
        m_Instances[0].renderer->RenderMultiple(m_Instances.data(), int(count), *m_CurrentChannels);
    }
    m_Instances.clear();
}

void BatchRenderer::SetVectorProperty(FastPropertyName name, const Vector4f& value)
{
    // Has to come before the device table is written: the queued draws were added under the old
    // value and would otherwise be drawn with the new one.
    FlushIfQueued();
    if (m_DeviceValues && name.IsBuiltinVector() && name.BuiltinIndex() < kBuiltinVectorCount)
        m_DeviceValues->SetVectorParam(name.BuiltinIndex(), value);
    m_PendingProperties.SetVector(name, value.GetPtr());
}

void BatchRenderer::SetMatrixProperty(FastPropertyName name, const Matrix4x4f& value)
{
    FlushIfQueued();
    if (m_DeviceValues && name.IsBuiltinMatrix() && name.BuiltinIndex() < kBuiltinMatrixCount)
        m_DeviceValues->SetMatrixParam(name.BuiltinIndex(), value);
    // Set twice before a draw, the later entry is applied last and wins.
    m_PendingProperties.AddProperty(name, value.GetPtr(), 4, 4, 1);
}

void BatchRenderer::SetTextureProperty(FastPropertyName name, int dimension, TextureID texture)
{
    FlushIfQueued();
    if (m_DeviceValues && name.IsBuiltinTexEnv() && name.BuiltinIndex() < kBuiltinTexEnvCount)
    {
        BuiltinTexEnvSlot& slot = m_DeviceValues->GetWritableTexEnvParam(name.BuiltinIndex());
        slot.texture = texture;
        slot.dimension = dimension;
    }
    m_PendingProperties.SetTexture(name, dimension, texture);
}
