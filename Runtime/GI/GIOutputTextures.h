// The engine textures that receive GI output, created empty, hidden and never saved, and the
// sizing and shader values of the GI debug overlay.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Cubemap;

// Hidden, never saved, without a scene.
constexpr int kGITextureHideFlags = 61;

// No mipmaps, one image, zero-filled and uploaded.
Texture2D* CreateGISystemTexture(int width, int height, int textureFormat, int lightmapFormat, const char* name);
// Six faces of the face size, trilinear, named "Velto GI cubemap", zero-filled and uploaded.
Cubemap* CreateGICubemap(int faceSize, int textureFormat, int lightmapFormat, bool mipmaps);

struct GIDebugTextureRects
{
    RectInt texture;
    RectInt border;
};
// In the corner of the screen, 5 pixels in; with a scale above 0 fitted to that share of the
// screen keeping the texture's aspect.
GIDebugTextureRects ComputeGIDebugTextureRects(int textureWidth, int textureHeight, float scale, const Rectf& screen);

// The debug texture shader's values for a GI texture kind.
struct GIDebugTextureDecode
{
    Vector4f decodeHDR;
    float convertToLinearSpace = 0;
    float staticUV1 = 0;
};
GIDebugTextureDecode GetGIDebugTextureDecode(int kind, bool gammaColorSpace);

class Renderer;
class Texture;
struct ColorRGBA;
struct ShaderChannelBindings;
class AABB;

// Sets both the baked and the realtime lightmap scale-offset built-ins, so a debug shader reads
// either UV set the same way.
void SetGIDebugLightmapST(const Vector4f& st);

// Each applies pass 0 of its process-wide debug material, made on first use from its shader
// found by name; null (nothing applied) when that shader is missing.
const ShaderChannelBindings* GetGIDebugColorMaterial(const ColorRGBA& color);
const ShaderChannelBindings* GetGIDebugTextureMaterial(Texture* texture, int kind, const Vector4f& st);
// Also null for UV set -1.
const ShaderChannelBindings* GetGIDebugUVLayoutMaterial(const ColorRGBA& color, const Vector4f& st, int uvSet);

// Destroys the debug materials; the next use makes them again.
void CleanupGIDebugMaterials();

// The corner overlay of a GI texture, with its border and, with a scale above 0, the mesh
// renderer's lightmap-UV layout over it. Restores the viewport and matrices it changes.
void DrawGIDebugTexture(Texture* texture, int uvSet, Renderer* renderer, int kind, float scale);
// The box grown by 1 % of its extents, as twelve lines in world space.
void DrawGIDebugBounds(const AABB& bounds);
