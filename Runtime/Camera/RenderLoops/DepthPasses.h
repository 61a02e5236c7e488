// The two simple ways a camera draws its objects besides its rendering path: the depth pass (each
// opaque object with its shader's shadow caster pass, for the camera depth texture) and the
// replacement pass (each object with the sub-shader of a replacement shader whose tag value matches
// the object's shader's). Both take the visible renderers or a render queue list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

class BaseRenderer;
class Camera;
class Shader;
struct CameraCullingResults;
struct GlobalShaderState;
struct TransformInfo;
namespace Velto { class Material; }

// One object × material slot. Key bits 27-31 sub-shader, 19-26 the low byte of the static batch
// key, 9-18 bits 22-31 of the distance's float pattern (nearer is smaller), 4-8 bits 1-5 of the
// material's instance ID, 0-3 zero.
struct ShaderPassItem
{
    uint32_t sortKey = 0;
    int32_t subShaderIndex = 0;
    Velto::Material* material = nullptr;
    BaseRenderer* renderer = nullptr;
    const TransformInfo* transform = nullptr;
    float lodFade = 0.0f;
    Shader* shader = nullptr;
    int32_t materialSlot = 0;
    int32_t subsetIndex = 0;
    uint32_t sortingLayerKey = 0x80008000u;
    uint16_t rendererSortingValue = 0;

    static uint32_t MakeKey(int subShader, uint32_t staticBatchKey, float distance, int32_t materialID);
};

// The replacement's sub-shader for a material: by the material's value for the tag, or its
// shader's; sub-shader 0 without a tag; -1 when none matches.
int FindReplacementSubShader(const Velto::Material& material, const Shader& replacement, int32_t tag);

// Both LOD fades fall in the same sixteenth (non-negative) or within 1e-6 (negative).
bool SameLODFadeState(float a, float b);

// Depth pass over the camera's visible renderers, or over a list; opaque materials only, each with
// the shadow caster pass of its (replacement) sub-shader.
void RenderDepthPass(Camera& camera, const CameraCullingResults& results, Shader* replacement, int32_t replacementTag,
                     bool flushPerObject, const GlobalShaderState& global);
void RenderDepthPassForQueue(Camera& camera, const std::vector<RenderQueueEntry>& list, Shader* replacement,
                             int32_t replacementTag, bool flushPerObject, const GlobalShaderState& global);

// Replacement pass: every pass of the matching sub-shader, nothing batched. An empty tag name
// draws sub-shader 0 of the replacement.
void RenderReplacementPass(Camera& camera, const CameraCullingResults& results, Shader& replacement,
                           const std::string& tagName, const GlobalShaderState& global);
void RenderReplacementPassForQueue(Camera& camera, const std::vector<RenderQueueEntry>& list, Shader& replacement,
                                   const std::string& tagName, const GlobalShaderState& global);

// The collected and sorted items of each pass, for tests.
std::vector<ShaderPassItem> CollectDepthPassItems(Camera& camera, const CameraCullingResults& results,
                                                  Shader* replacement, int32_t replacementTag);
std::vector<ShaderPassItem> CollectDepthPassItems(const std::vector<RenderQueueEntry>& list, Shader* replacement,
                                                  int32_t replacementTag);
std::vector<ShaderPassItem> CollectReplacementPassItems(const std::vector<RenderQueueEntry>& list,
                                                        Shader& replacement, int32_t tag);
void SortDepthPassItems(std::vector<ShaderPassItem>& items);
void SortReplacementPassItems(std::vector<ShaderPassItem>& items);
