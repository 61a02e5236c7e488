// Renderers: the sprite renderer: bounds from the sprite, the tint, the single draw through a
// dynamic-buffer chunk and the batched draw through the device's dynamic batcher.
#include "Runtime/Filters/Renderer/SpriteRenderer.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Renderer/MeshBatchRendering.h"
#include "Runtime/Filters/Renderer/TransformVertices.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

VELTO_IMPLEMENT_CLASS(SpriteRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)

static_assert(sizeof(SpriteVertex) == sizeof(SpriteBatchVertex), "sprite vertices go to the device as they are");

namespace
{
int32_t s_DefaultMaterialID = 0;
SpriteRenderer::DefaultMaterialLookup s_DefaultMaterialLookup = nullptr;

void LoadDefaultSpriteMaterial()
{
    if (s_DefaultMaterialLookup == nullptr)
        return;
    if (Velto::Material* material = s_DefaultMaterialLookup())
        s_DefaultMaterialID = material->GetInstanceID();
}
std::vector<uint32_t> s_LastBatches;

const uint32_t kNormalBit = 1u << kShaderChannelNormal;
const uint32_t kTangentBit = 1u << kShaderChannelTangent;

bool IsDrawable(const Sprite* sprite)
{
    return sprite && !sprite->GetRenderData().vertices.empty() && !sprite->GetRenderData().indices.empty();
}

} // namespace

bool FindSpriteForRectTransform(GameObject& gameObject, RectTransformSpriteInfo& info)
{
    SpriteRenderer* renderer =
        static_cast<SpriteRenderer*>(gameObject.FindComponentDerivedFrom(SpriteRenderer::kClassID));
    if (!renderer)
        return false;
    Sprite* sprite = renderer->GetSprite();
    info.hasSprite = sprite != nullptr;
    if (sprite)
    {
        info.rectWidth = sprite->GetRect().width;
        info.rectHeight = sprite->GetRect().height;
        info.pixelsToUnits = sprite->GetPixelsToUnits();
        const AABB b = sprite->GetBounds();
        info.boundsCenter = b.GetCenter();
        info.boundsExtents = b.GetExtent();
    }
    return true;
}

namespace
{
VertexDeclaration* DeclarationFor(uint32_t mask, uint32_t sourceMask)
{
    MeshVertexFormat* format = VertexFormatHandle::Get(mask);
    return format ? format->GetVertexDeclaration(sourceMask, nullptr) : nullptr;
}

// sprites[i] is the resolved sprite of nodes[i] (null when it does not resolve), items[i] what the
// device writes for it, with no vertices and no indices when the sprite is not drawable.
void DrawBatch(GfxDevice& device, const RenderNode* nodes, Sprite* const* sprites, const SpriteBatchItem* items,
               int count, uint32_t indexTotal, uint32_t vertexTotal, const ShaderChannelBindings& channels)
{
    if (vertexTotal == 0 || indexTotal == 0)
        return;
    const SpriteRenderer* first = static_cast<const SpriteRenderer*>(static_cast<Renderer*>(nodes[0].renderer));
    if (first->GetCustomProperties())
        device.SetShaderProperties(*first->GetCustomProperties());
    const uint32_t mask = SpriteRenderer::GetChannelMask(channels.sourceMask);
    const uint32_t stride = SpriteVertexStride((mask & kNormalBit) != 0, (mask & kTangentBit) != 0);
    const uint64_t fence = device.GetNextCPUFence();
    device.BeginDynamicBatching(channels, mask, stride, DeclarationFor(mask, channels.sourceMask), vertexTotal,
                                indexTotal, kPrimitiveTriangles);
    for (int i = 0; i < count; ++i)
        if (items[i].vertexCount != 0)
            sprites[i]->SetRenderFence(fence);
    // The run goes to the device in one call rather than a virtual call for each sprite.
    device.DynamicBatchSprites(items, count);
    device.EndDynamicBatching(0);
    device.InsertCPUFence();
    s_LastBatches.push_back(indexTotal);
}
} // namespace

SpriteRenderer::SpriteRenderer(MemoryLabel label) : Renderer(kRendererSprite, label)
{
    m_CastShadows = 0;
    m_ReceiveShadows = false;
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::InitializeClass()
{
    SetFindSpriteForRectFunction(&FindSpriteForRectTransform);
    // The built-in resources are there once engine graphics are up. Out first, so a second
    // start-up in one process keeps one entry.
    CallbackArray<GlobalCallback>& graphicsUp = GlobalCallbacks::Get().initializedEngineGraphics;
    graphicsUp.Unregister(&LoadDefaultSpriteMaterial);
    graphicsUp.Register(&LoadDefaultSpriteMaterial);
    // Clips may swap the sprite frame by frame.
    RegisterSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&LoadDefaultSpriteMaterial);
    s_DefaultMaterialID = 0;
    SetFindSpriteForRectFunction(nullptr);
}

void SpriteRenderer::SetDefaultSpriteMaterialLookup(DefaultMaterialLookup lookup)
{
    s_DefaultMaterialLookup = lookup;
}

void SpriteRenderer::SetDefaultSpriteMaterial(PPtr<Velto::Material> material)
{
    s_DefaultMaterialID = material.GetInstanceID();
}

PPtr<Velto::Material> SpriteRenderer::GetDefaultSpriteMaterial() { return PPtr<Velto::Material>(s_DefaultMaterialID); }

void SpriteRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    BoundsChanged();
    UpdateTextureProperties();
}

void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    SetMaterial(s_DefaultMaterialID, 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    UpdateTextureProperties();
}

void SpriteRenderer::UpdateTextureProperties()
{
    Sprite* sprite = m_Sprite;
    if (!sprite)
        return;
    ShaderPropertyBlock& block = GetOrCreatePropertyBlock();
    static const FastPropertyName mainTex("_MainTex"), texelSize("_MainTex_TexelSize");
    Texture2D* texture = sprite->GetRenderData().texture;
    block.SetTexture(mainTex, kTexDim2D, texture ? texture->GetUnscaledTextureID() : 0);
    float size[4] = {0, 0, 0, 0};
    if (texture)
    {
        size[0] = texture->GetTexelSizeX();
        size[1] = texture->GetTexelSizeY();
        size[2] = float(texture->GetDataWidth());
        size[3] = float(texture->GetDataHeight());
    }
    block.SetVector(texelSize, size);
    block.ComputeHash();
}

void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = m_Sprite;
    m_TransformInfo.localAABB = sprite ? sprite->GetBounds() : AABB::zero;
}

void SpriteRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        const int type = int(GetGameObject().GetTransform().CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
        // A sprite never flips its front face.
        m_TransformInfo.transformType = (type & ~7) | 2;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABBByCorners(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

namespace
{
// Inline: it runs once for every sprite of a batched draw.
inline __attribute__((always_inline)) uint32_t DeviceColor(ColorRGBA c, bool linear)
{
    if (linear)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    // A stored tint is outside data: NaN would make the byte conversion undefined, so it becomes
    // 0; the four channels are clamped and rounded side by side with the same steps as one.
#if defined(__SSE2__)
    __m128 v = _mm_setr_ps(c.r, c.g, c.b, c.a);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)); // max(NaN, 0) is 0
    const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    for (float* f : {&c.r, &c.g, &c.b, &c.a})
        if (std::isnan(*f))
            *f = 0.0f;
    return c.ToColorRGBA32().GetUInt32();
#endif
}
// The sprite's instance ID and the device colour, in the colour space given.
RenderInstanceValues InstanceValuesOf(const SpriteRenderer& renderer, bool linear)
{
    RenderInstanceValues values;
    values.objectID = renderer.GetSprite().GetInstanceID();
    values.value = DeviceColor(renderer.GetColor(), linear);
    return values;
}
} // namespace

uint32_t SpriteRenderer::GetDeviceColor() const
{
    return DeviceColor(m_Color, GetActiveColorSpace() == kLinearColorSpace);
}

bool SpriteRenderer::GetRenderInstanceValues(RenderInstanceValues& out) const
{
    out = InstanceValuesOf(*this, GetActiveColorSpace() == kLinearColorSpace);
    return true;
}

uint32_t SpriteRenderer::GetChannelMask(uint32_t sourceMask)
{
    uint32_t mask = (sourceMask & (kNormalBit | kTangentBit)) |
                    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // The vertex writer puts tangents only beside normals; keep the layout and the mask in step.
    if (!(mask & kNormalBit))
        mask &= ~kTangentBit;
    return mask;
}

const std::vector<uint32_t>& SpriteRenderer::GetLastBatchIndexTotals() { return s_LastBatches; }

void SpriteRenderer::Render(int, const ShaderChannelBindings& channels)
{
    Sprite* sprite = m_Sprite;
    GfxDevice* device = GetGfxDevice();
    if (!IsDrawable(sprite) || !device)
        return;
    const SpriteRenderData& rd = sprite->GetRenderData();
    const uint32_t mask = GetChannelMask(channels.sourceMask);
    const bool normal = (mask & kNormalBit) != 0, tangent = (mask & kTangentBit) != 0;
    const uint32_t stride = SpriteVertexStride(normal, tangent);
    DynamicVBO* vbo = GetDynamicVBO(*device);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t vertexCount = uint32_t(rd.vertices.size()), indexCount = uint32_t(rd.indices.size());
    if (!vbo || !vbo->GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    Matrix4x4f identity;
    TransformSpriteVertices(static_cast<uint8_t*>(vertices), identity, rd.vertices.size() * sizeof(SpriteVertex),
                            reinterpret_cast<const uint8_t*>(rd.vertices.data()), GetDeviceColor(), normal, tangent);
    memcpy(indices, rd.indices.data(), indexCount * sizeof(uint16_t));
    vbo->ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device->SetShaderProperties(*m_CustomProperties);
    vbo->DrawChunk(channels, DeclarationFor(mask, channels.sourceMask));
}

void SpriteRenderer::RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels)
{
    s_LastBatches.clear();
    GfxDevice* device = GetGfxDevice();
    if (!device)
        return;
    // Each sprite reference is resolved once for the whole run, and a run of nodes naming the same
    // sprite resolves it once: nothing between two nodes (the batches' draws included) can destroy
    // it. Nodes queued by a render loop carry the sprite and the colour; others are read from their
    // renderers. A node is resolved as the batching reaches it, so a batch's nodes are still in the
    // caches when it is drawn.
    static std::vector<Sprite*> s_Sprites;
    static std::vector<SpriteBatchItem> s_Items;
    s_Sprites.resize(size_t(count));
    s_Items.resize(size_t(count));
    Sprite** const sprites = s_Sprites.data();
    SpriteBatchItem* const items = s_Items.data();
    int32_t resolvedID = 0;
    Sprite* resolved = nullptr;
    // The resolved sprite's geometry, no vertices and no indices when it is not drawable.
    const SpriteBatchVertex* resolvedVertices = nullptr;
    const uint16_t* resolvedIndices = nullptr;
    uint32_t resolvedVertexCount = 0, resolvedIndexCount = 0;
    int resolvedCount = 0;
    // What GetRenderInstanceValues answers, read here without a call for each node; the colour
    // space stays as it is through a draw.
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    constexpr int kRendererPrefetchDistance = 16;
    const auto rendererOf = [nodes](int n) {
        return static_cast<const SpriteRenderer*>(static_cast<Renderer*>(nodes[n].renderer));
    };
    int start = 0;
    uint32_t indexTotal = 0, vertexTotal = 0;
    for (int i = 0; i < count;)
    {
        // A node that closed a batch is looked at again for the next one, but resolved once.
        if (i == resolvedCount)
        {
            // The renderers lie apart in memory and their reads stall the run: the sprite and the
            // colour of a renderer some nodes ahead are fetched while this one is worked on.
            if (i + kRendererPrefetchDistance < count &&
                (nodes[i + kRendererPrefetchDistance].flags & kRenderNodeHasInstanceValues) == 0)
            {
                const ColorRGBA& ahead = rendererOf(i + kRendererPrefetchDistance)->GetColor();
                __builtin_prefetch(&ahead.r);
                __builtin_prefetch(&ahead.a);
            }
            const RenderInstanceValues values = (nodes[i].flags & kRenderNodeHasInstanceValues) == 0
                                                    ? InstanceValuesOf(*rendererOf(i), linear)
                                                    : nodes[i].instance;
            if (values.objectID != resolvedID || i == 0)
            {
                resolvedID = values.objectID;
                resolved = PPtr<Sprite>(resolvedID);
                const bool drawable = IsDrawable(resolved);
                const SpriteRenderData* rd = drawable ? &resolved->GetRenderData() : nullptr;
                resolvedVertices = drawable ? reinterpret_cast<const SpriteBatchVertex*>(rd->vertices.data()) : nullptr;
                resolvedIndices = drawable ? rd->indices.data() : nullptr;
                resolvedVertexCount = drawable ? uint32_t(rd->vertices.size()) : 0;
                resolvedIndexCount = drawable ? uint32_t(rd->indices.size()) : 0;
            }
            sprites[i] = resolved;
            items[i] = SpriteBatchItem{&nodes[i].worldMatrix, resolvedVertices,    resolvedIndices,
                                       resolvedVertexCount,   resolvedIndexCount, values.value};
            ++resolvedCount;
        }
        if (items[i].vertexCount == 0)
        {
            ++i;
            continue;
        }
        const uint32_t v = items[i].vertexCount;
        const uint32_t n = items[i].indexCount;
        const bool alone = (nodes[i].flags & kRenderNodeNoBatching) != 0;
        if (!alone && indexTotal + n <= kSpriteBatchMaxIndices)
        {
            indexTotal += n;
            vertexTotal += v;
            ++i;
            continue;
        }
        if (indexTotal == 0)
        {
            // A sprite above the limit, or one that may not merge, goes alone.
            DrawBatch(*device, nodes + i, sprites + i, items + i, 1, n, v, channels);
            start = ++i;
            continue;
        }
        DrawBatch(*device, nodes + start, sprites + start, items + start, i - start, indexTotal, vertexTotal, channels);
        start = i;
        indexTotal = vertexTotal = 0;
    }
    if (indexTotal > 0)
        DrawBatch(*device, nodes + start, sprites + start, items + start, count - start, indexTotal, vertexTotal,
                  channels);
}

void RegisterClass_SpriteRenderer()
{
    Object::RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass,
                                   &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
}
