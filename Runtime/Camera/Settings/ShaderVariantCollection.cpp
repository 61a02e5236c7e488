/*
 * Gets the GPU programs of listed shader variants made early by drawing the same all-zero triangle
 * with each usable one. WarmUp does its work at most once per collection: it opens a frame if none
 * is open, fills a single vertex chunk and passes the buffer to ApplyAndDrawVariants. That method
 * puts each variant's keywords into the global shader state, applies the matching pass and draws
 * the chunk again. The global keywords and device matrices are put back afterwards.
 */
#include "Runtime/Camera/Settings/ShaderVariantCollection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
const uint32_t kWarmUpStride = 60;
const uint32_t kWarmUpVertices = 3;
// The channels that fit the 60-byte vertex in their default formats; a declaration for more
// would read past the chunk.
const uint32_t kWarmUpChannels = kChannelMaskVertex | kChannelMaskNormal | kChannelMaskColor |
                                 kChannelMaskTexCoord0 | kChannelMaskTexCoord1 | kChannelMaskTangent;

// The first pass of that light mode in the first sub-shader within the LOD limit that has one.
Prismor::Pass* FindPassForLightMode(const Prismor::ShaderData& data, int lightMode, int& passIndex)
{
    const int maximumLOD = Shader::GetGlobalMaximumLOD();
    for (const Prismor::SubShader* sub : data.subShaders)
    {
        if (sub->lod > maximumLOD || sub->passCount == 0)
            continue;
        // The smaller of the two counts bounds the loop, so it never runs past the vector or past
        // passCount.
        const int count = std::min(int(sub->passes.size()), int(sub->passCount));
        for (int i = 0; i < count; ++i)
            if (sub->passes[size_t(i)]->state.lightMode == lightMode)
            {
                passIndex = i;
                return sub->passes[size_t(i)];
            }
    }
    return nullptr;
}
} // namespace

ShaderVariantCollection* ShaderVariantCollection::Create()
{
    // The object is built in place in labelled memory, and the constructor gets the same label. A
    // failed allocation returns null.
    void* memory = AllocateWithLabel(sizeof(ShaderVariantCollection), 16, MemoryLabel::Shader, 0, "", __LINE__);
    if (!memory)
        return nullptr;
    return static_cast<ShaderVariantCollection*>(
        Object::AllocateInstanceID(new (memory) ShaderVariantCollection(MemoryLabel::Shader)));
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the early returns, so an empty collection, a missing device or an invalid device
    // state also counts as done and is not tried again.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // Only a frame begun here is ended here; a frame the caller already opened stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return;
        }
    }
    DynamicVBO* vbo = device->GetRenderer() == kGfxRendererNull ? nullptr : GetDynamicVBO(*device);
    void* vertices = nullptr;
    if (vbo && vbo->GetChunk(kWarmUpStride, kWarmUpVertices, 0, kPrimitiveTriangleStrip, &vertices, nullptr))
    {
        // With all three vertices at zero the triangle has no area and covers no pixels, yet the
        // draw still goes through the device.
        std::memset(vertices, 0, kWarmUpStride * kWarmUpVertices);
        vbo->ReleaseChunk(kWarmUpVertices, 0);
        SavedDeviceMatrices savedMatrices(*device);
        LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
        ApplyAndDrawVariants(*vbo);
    }
    if (beganFrame)
        device->EndFrame();
}

void ShaderVariantCollection::ApplyAndDrawVariants(DynamicVBO& vbo)
{
    GlobalShaderState& global = GetGlobalShaderState();
    const ShaderKeywordSet savedKeywords = global.globalKeywords;
    for (const auto& entry : m_Shaders)
    {
        Shader* shader = entry.first;
        Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
        if (data == nullptr)
            continue;
        for (const ShaderVariant& variant : entry.second)
        {
            if (variant.passType < 0 || variant.passType >= Prismor::kLightModeCount)
                continue;
            int passIndex = 0;
            Prismor::Pass* pass = FindPassForLightMode(*data, variant.passType, passIndex);
            if (pass == nullptr || pass->type != Prismor::kPassTypeNormal)
                continue;
            // The variant's keywords replace the global ones instead of adding to them. This must
            // come before the state key is computed and the pass applied, since both read the
            // global state.
            global.globalKeywords = variant.keywords;
            const Prismor::PropertySheet* sheet = data->defaultProperties;
            const int32_t key = Prismor::PassState::ComputeStateKey(data->statePropertyNames, sheet, global);
            const ShaderChannelBindings* channels = pass->ApplyPass(key, sheet, global, shader, passIndex);
            if (channels == nullptr)
                continue;
            // Channels outside the warm-up vertex are dropped from the mask, so the declaration
            // describes only data the chunk holds.
            const uint32_t mask = channels->sourceMask & kWarmUpChannels;
            MeshVertexFormat* format = VertexFormatHandle::Get(mask);
            vbo.DrawChunk(*channels, format ? format->GetVertexDeclaration(mask, nullptr) : nullptr);
        }
    }
    global.globalKeywords = savedKeywords;
}
