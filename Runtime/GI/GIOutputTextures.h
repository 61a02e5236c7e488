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
