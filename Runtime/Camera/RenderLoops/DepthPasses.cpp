/*
 * Draws a camera's renderers with shadow caster passes for depth, or with the passes of a
 * replacement shader's matching subshader. Both routes collect one ShaderPassItem per accepted
 * material slot, from culling results or from a prepared queue, then sort the items and draw them.
 * Items hold plain pointers to renderers, materials and transforms, so their sources must stay
 * alive and unchanged until drawing ends. Depth items are batched while their state matches;
 * replacement items are drawn singly, pass by pass.
 */
#include "Runtime/Camera/RenderLoops/DepthPasses.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
enum { kShadowsOnly = 3, kDirectionalLight = 1, kHardShadows = 1 };

// One visible renderer as the passes read it.
struct SourceObject
{
    BaseRenderer* renderer;
    const TransformInfo* transform;
    float lodFade;
};

// The visible renderers of the results: the culled nodes, or the index lists of results filled
// without the scene cull.
template<typename F>
void ForEachVisible(Camera& camera, const CameraCullingResults& results, F&& f)
{
    // Culled nodes take precedence: if there is even one, the index lists below are not read. The
    // transform handed on points into the node itself, so results.visible must not be resized
    // while items refer to it.
    if (!results.visible.empty())
    {
        for (const VisibleNode& node : results.visible)
            if (node.renderer != nullptr)
                f(SourceObject{node.renderer, &node.transform, node.lodFade});
        return;
    }
    RendererScene& scene = GetRendererScene();
    // The index lists carry no fade value, so these renderers go through with 0.
    auto each = [&](BaseRenderer* r) {
        if (r != nullptr)
            f(SourceObject{r, &r->GetTransformInfo(), 0.0f});
    };
    for (int32_t i : results.visibleDynamic)
        each(scene.GetDynamicNodes()[size_t(i)].renderer);
    for (int32_t i : results.visibleSceneIntermediate)
        each(scene.GetIntermediateRenderers().GetNodes()[size_t(i)].renderer);
    for (int32_t i : results.visibleCameraIntermediate)
        each(camera.GetIntermediateRenderers().GetNodes()[size_t(i)].renderer);
}

// Applies only the third row of the view matrix to the centre of the world bounds. The result
// keeps its sign, which matters to the bit-based sort key.
float ViewZ(const Matrix4x4f& view, const TransformInfo& transform)
{
    const Vector3f c = transform.worldAABB.m_Center;
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// A renderer without a property block hashes to 0, so such renderers can share a batch as far as
// this value goes.
uint32_t PropertyHashOf(const BaseRenderer& renderer)
{
    const ShaderPropertyBlock* block = renderer.GetCustomProperties();
    return block ? block->GetHash() : 0u;
}

// Appends the depth item of one slot, or nothing when the slot casts into no depth texture.
void AddDepthItem(std::vector<ShaderPassItem>& items, Velto::Material* material, BaseRenderer* renderer,
                  const TransformInfo* transform, float lodFade, int slot, int subset, float distance,
                  Shader* replacement, int32_t tag)
{
    // A null material is skipped here, whereas AddReplacementItem falls back to the default one.
    // Queues above kOpaqueQueueEnd add no depth.
    if (material == nullptr || material->GetActualRenderQueue() > kOpaqueQueueEnd)
        return;
    Shader* shader = material->GetShader();
    int subShader;
    // With a replacement, the material only helps to choose the subshader; the pass itself then
    // comes from the replacement shader.
    if (replacement != nullptr)
    {
        subShader = FindReplacementSubShader(*material, *replacement, tag);
        shader = replacement;
    }
    else
        subShader = shader ? shader->GetActiveSubShaderIndex() : -1;
    // The subshader index is tested before it is used to look up the pass. A subshader without a
    // shadow caster pass produces no item, so the draw loop need not expect one.
    if (shader == nullptr || subShader < 0 || shader->GetShadowCasterPassToUse(subShader).first == nullptr)
        return;
    ShaderPassItem& item = items.emplace_back();
    item.sortKey = ShaderPassItem::MakeKey(subShader, renderer->GetStaticBatchKey(), distance, material->GetInstanceID());
    item.subShaderIndex = subShader;
    item.material = material;
    item.renderer = renderer;
    item.transform = transform;
    item.lodFade = lodFade;
    item.shader = shader;
    item.materialSlot = slot;
    item.subsetIndex = subset;
    item.sortingLayerKey = renderer->GetSortingKey();
}

void AddReplacementItem(std::vector<ShaderPassItem>& items, Velto::Material* material, BaseRenderer* renderer,
                        const TransformInfo* transform, float lodFade, int slot, int subset, float distance,
                        Shader& replacement, int32_t tag)
{
    // An empty slot is still drawn, using the default material; the slot is dropped only when that
    // is null too or no subshader matches.
    if (material == nullptr)
        material = Velto::Material::GetDefault();
    if (material == nullptr)
        return;
    const int subShader = FindReplacementSubShader(*material, replacement, tag);
    if (subShader < 0)
        return;
    ShaderPassItem& item = items.emplace_back();
    item.sortKey = ShaderPassItem::MakeKey(subShader, renderer->GetStaticBatchKey(), distance, material->GetInstanceID());
    item.subShaderIndex = subShader;
    item.material = material;
    item.renderer = renderer;
    item.transform = transform;
    item.lodFade = lodFade;
    item.shader = &replacement;
    item.materialSlot = slot;
    item.subsetIndex = subset;
    item.sortingLayerKey = renderer->GetSortingKey();
    item.rendererSortingValue = renderer->GetRendererSortingValue();
}

// An empty name becomes -1, which FindReplacementSubShader reads as "do not match on a tag".
int32_t TagID(const std::string& name) { return name.empty() ? -1 : Prismor::GetTagID(name); }

void DrawDepthItems(Camera& camera, std::vector<ShaderPassItem>& items, bool flushPerObject,
                    const GlobalShaderState& global)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // Sorting places items with equal keys side by side, which lengthens the runs that can share
    // one pass setup.
    SortDepthPassItems(items);
    device->SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
    // Set once ahead of the loop, so each pass chosen below is set up under the same directional,
    // hard-shadow keywords.
    SetShadowKeywords(kDirectionalLight, kHardShadows, false, false);

    BatchRenderer batch;
    batch.Reserve(items.size());
    struct State
    {
        float lodFade;
        const Velto::Material* material;
        const Shader* shader;
        int subShader;
        uint32_t propertyHash;
    } previous{};
    // Keeps the zeroed previous state from being compared, so the first item always sets up its
    // pass.
    bool havePrevious = false;
    const ShaderChannelBindings* channels = nullptr;
    for (const ShaderPassItem& item : items)
    {
        const State state{item.lodFade, item.material, item.shader, item.subShaderIndex, PropertyHashOf(*item.renderer)};
        // previous changes only when a new run starts, so each item is compared with the first of
        // its run and small fade differences cannot add up along it.
        const bool same = havePrevious && SameLODFadeState(state.lodFade, previous.lodFade) &&
                          state.material == previous.material && state.shader == previous.shader &&
                          state.subShader == previous.subShader && state.propertyHash == previous.propertyHash;
        if (!same)
        {
            // The gathered renderers belong to the old state, so they must go out before the fade
            // and the pass change.
            batch.Flush();
            previous = state;
            havePrevious = true;
            SetObjectLODFade(*device, item.lodFade);
            channels = item.material->SetShadowCasterPassWithShader(item.shader, global, item.subShaderIndex);
        }
        else if (flushPerObject && item.renderer->GetStaticBatchKey() == 0)
            batch.Flush();
        // If the pass could not be set, channels stays null for the rest of the run and all its
        // items are skipped, without trying again for each.
        if (channels != nullptr)
            batch.Add(item.renderer, *item.transform, item.subsetIndex, channels);
    }
    // Sends the last run, which no later state change would flush.
    batch.Flush();
}

// Works without batching: fade, pass and world matrix are set again for each item, so neighbouring
// items need not share any state.
void DrawReplacementItems(Camera& camera, std::vector<ShaderPassItem>& items, const GlobalShaderState& global)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    SortReplacementPassItems(items);
    device->SetViewMatrix(camera.GetWorldToCameraMatrix().GetPtr());
    for (const ShaderPassItem& item : items)
    {
        SetObjectLODFade(*device, item.lodFade);
        const Prismor::ShaderData* data = item.shader->GetShaderData();
        // The cast turns a negative index into a huge one, so this single test rejects both ends
        // of the range before the lookup below.
        if (data == nullptr || size_t(item.subShaderIndex) >= data->subShaders.size())
            continue;
        const size_t passCount = data->subShaders[size_t(item.subShaderIndex)]->passes.size();
        // All passes of one item are drawn before the next item starts; a pass that cannot be set
        // is skipped and the others still run.
        for (size_t p = 0; p < passCount; ++p)
        {
            const ShaderChannelBindings* channels =
                item.material->SetPassWithShader(int(p), item.shader, global, item.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetDeviceWorldMatrixAndType(*device, item.transform->worldMatrix, item.transform->transformType);
            item.renderer->Render(item.subsetIndex, *channels);
        }
    }
}
} // namespace

// Packs the key from the top: 5 bits of subshader, 8 of static batch key, 10 of distance, 5 of
// material ID, and 4 left zero. The distance part is the sign, the exponent and one mantissa bit:
// -5 gives 770 and -10 gives 772, so among negative depths the one closer to zero sorts first.
// Masked fields can wrap, as subshader 32 does to 0, but that affects only the order, since the
// item stores the full index.
uint32_t ShaderPassItem::MakeKey(int subShader, uint32_t staticBatchKey, float distance, int32_t materialID)
{
    return (uint32_t(subShader & 0x1F) << 27) | ((staticBatchKey & 0xFFu) << 19) |
           (((FloatAsBits(distance) >> 22) & 0x3FFu) << 9) | (((uint32_t(materialID) >> 1) & 0x1Fu) << 4);
}

int FindReplacementSubShader(const Velto::Material& material, const Shader& replacement, int32_t tag)
{
    // Without a tag the first subshader is taken whatever the material, or -1 if the replacement
    // has none.
    if (tag < 0)
        return replacement.GetShaderData() && !replacement.GetShaderData()->subShaders.empty() ? 0 : -1;
    // The material's own tag value wins; its shader's value is consulted only when the material
    // has none. If neither has one, the result is -1 and the callers drop the slot.
    int32_t value = material.GetTag(tag);
    const Shader* shader = material.GetShader();
    if (value < 0 && shader != nullptr && shader->GetShaderData() != nullptr)
        value = shader->GetShaderData()->GetTag(tag, true);
    return value < 0 ? -1 : replacement.FindSubShaderWithTagValue(tag, value);
}

// Decides whether two fades may share one batch. Zero counts as non-negative, so it never matches
// a negative fade.
bool SameLODFadeState(float a, float b)
{
    if ((a < 0.0f) != (b < 0.0f))
        return false;
    // Negative fades must agree almost exactly, as they are not rounded to steps.
    if (a < 0.0f)
        return std::fabs(a - b) <= 1e-6f;
    // Non-negative fades are compared in sixteenths: 0.50 and 0.55 both fall in step 8 and match,
    // while 0.57 falls in step 9 and does not.
    return std::floor(16.0f * a) == std::floor(16.0f * b);
}

std::vector<ShaderPassItem> CollectDepthPassItems(Camera& camera, const CameraCullingResults& results,
                                                  Shader* replacement, int32_t tag)
{
    std::vector<ShaderPassItem> items;
    items.reserve(results.visible.size() / 2);
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    ForEachVisible(camera, results, [&](const SourceObject& o) {
        // Renderers that exist only to cast shadows are left out before any of their slots is
        // looked at.
        if (o.renderer->m_CastShadows == kShadowsOnly)
            return;
        // Computed once per renderer, so all its slots share the same distance in their keys.
        const float distance = ViewZ(view, *o.transform);
        for (int slot = 0; slot < o.renderer->GetMaterialCount(); ++slot)
            AddDepthItem(items, PPtr<Velto::Material>(o.renderer->GetMaterialID(slot)).Get(), o.renderer, o.transform,
                         o.lodFade, slot, o.renderer->GetSubsetIndex(slot), distance, replacement, tag);
    });
    return items;
}

// Takes distance, slot and subset as stored in the queue entries, so no camera is needed. Entries
// lacking a renderer or transform are skipped, because the items are dereferenced later without a
// check.
std::vector<ShaderPassItem> CollectDepthPassItems(const std::vector<RenderQueueEntry>& list, Shader* replacement,
                                                  int32_t tag)
{
    std::vector<ShaderPassItem> items;
    items.reserve(list.size() / 2);
    for (const RenderQueueEntry& e : list)
        if (e.renderer != nullptr && e.transform != nullptr)
            AddDepthItem(items, e.material, e.renderer, e.transform, e.lodFade, e.materialSlot, e.subsetIndex,
                         e.sortDistance, replacement, tag);
    return items;
}

std::vector<ShaderPassItem> CollectReplacementPassItems(const std::vector<RenderQueueEntry>& list,
                                                        Shader& replacement, int32_t tag)
{
    std::vector<ShaderPassItem> items;
    items.reserve(list.size() / 4);
    for (const RenderQueueEntry& e : list)
        if (e.renderer != nullptr && e.transform != nullptr)
        {
            // AddReplacementItem may append nothing. Without this size check, back() would
            // overwrite the previous entry's item, or be called on an empty vector.
            const size_t before = items.size();
            AddReplacementItem(items, e.material, e.renderer, e.transform, e.lodFade, e.materialSlot, e.subsetIndex,
                               e.sortDistance, replacement, tag);
            // The entry carries the values read when the queue was built.
            if (items.size() > before)
            {
                items.back().sortingLayerKey = e.sortingLayerKey;
                items.back().rendererSortingValue = e.rendererSortingValue;
            }
        }
    return items;
}

// Stable sorting keeps items with equal keys in the order they were collected, so ties do not
// reshuffle between identical inputs.
void SortDepthPassItems(std::vector<ShaderPassItem>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const ShaderPassItem& a, const ShaderPassItem& b) { return a.sortKey < b.sortKey; });
}

void SortReplacementPassItems(std::vector<ShaderPassItem>& items)
{
    // The sorting layer outranks the packed key, so state grouping happens only within a layer. At
    // equal keys the higher rendererSortingValue goes first, and remaining ties keep collection
    // order.
    std::stable_sort(items.begin(), items.end(), [](const ShaderPassItem& a, const ShaderPassItem& b) {
        if (a.sortingLayerKey != b.sortingLayerKey)
            return a.sortingLayerKey < b.sortingLayerKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.rendererSortingValue > b.rendererSortingValue;
    });
}

// The tag matters only when a replacement is given; with a null replacement each material's active
// subshader is used. flushPerObject keeps renderers with a zero static batch key from being merged
// with the items before them.
void RenderDepthPass(Camera& camera, const CameraCullingResults& results, Shader* replacement, int32_t tag,
                     bool flushPerObject, const GlobalShaderState& global)
{
    std::vector<ShaderPassItem> items = CollectDepthPassItems(camera, results, replacement, tag);
    DrawDepthItems(camera, items, flushPerObject, global);
}

void RenderDepthPassForQueue(Camera& camera, const std::vector<RenderQueueEntry>& list, Shader* replacement,
                             int32_t tag, bool flushPerObject, const GlobalShaderState& global)
{
    std::vector<ShaderPassItem> items = CollectDepthPassItems(list, replacement, tag);
    DrawDepthItems(camera, items, flushPerObject, global);
}

void RenderReplacementPass(Camera& camera, const CameraCullingResults& results, Shader& replacement,
                           const std::string& tagName, const GlobalShaderState& global)
{
    // Resolved once here, so the name lookup is not repeated for every slot.
    const int32_t tag = TagID(tagName);
    std::vector<ShaderPassItem> items;
    items.reserve(results.visible.size() / 4);
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    ForEachVisible(camera, results, [&](const SourceObject& o) {
        const float distance = ViewZ(view, *o.transform);
        for (int slot = 0; slot < o.renderer->GetMaterialCount(); ++slot)
            AddReplacementItem(items, PPtr<Velto::Material>(o.renderer->GetMaterialID(slot)).Get(), o.renderer,
                               o.transform, o.lodFade, slot, o.renderer->GetSubsetIndex(slot), distance, replacement, tag);
    });
    DrawReplacementItems(camera, items, global);
}

// The queue is only read: sorting happens on the collected items, so the caller's list keeps its
// order.
void RenderReplacementPassForQueue(Camera& camera, const std::vector<RenderQueueEntry>& list, Shader& replacement,
                                   const std::string& tagName, const GlobalShaderState& global)
{
    std::vector<ShaderPassItem> items = CollectReplacementPassItems(list, replacement, TagID(tagName));
    DrawReplacementItems(camera, items, global);
}
