// Small per-object and per-pass helpers every render loop calls between draws: the world matrix
// on the device, lightmap keywords and textures, the soft-vegetation pass filter, the sub-shader a
// replacement shader draws an object with.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
// GetLightRenderModeBias, the importance bias of a light's render mode, lives with the active lights.
#include "Runtime/Lighting/ActiveLights.h"

class GfxDevice;
class LightmapSettings;
class Shader;
namespace Velto { class Material; }

// Also sets the front-face winding from the odd-negative-scale bit (bit 2) of the transform type.
void SetDeviceWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& worldMatrix, uint32_t transformType);

// The current quality level's softVegetation; false without quality settings.
bool GetQualitySoftVegetation();

// A pass that needs soft vegetation is usable only while the quality level has it on.
bool IsPassAllowedByQuality(int passIndex, const Velto::Material& material);

// The sub-shader of the replacement shader that draws an object of the given shader; -1 when the
// object is not drawn. Without a replacement, the shader's own active sub-shader.
int GetReplacementSubShaderIndex(const Shader* shader, const Shader* replacement, int32_t tagKey, int32_t tagValue);

// Lightmap keywords (one of each group) and lightmap textures of a renderer's static and dynamic
// lightmap indices (0xFFFE and 0xFFFF mean none).
void SetupObjectLightmaps(GfxDevice& device, const LightmapSettings& settings, uint16_t staticIndex,
                          uint16_t dynamicIndex);

// "velto_Lightmap_HDR" and "velto_DynamicLightmap_HDR" from the settings' decode values.
void SetLightmapDecodeValues(GfxDevice& device, const LightmapSettings& settings);
