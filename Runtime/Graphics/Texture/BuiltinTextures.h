// The engine's built-in textures, created in code once: plain colours for unset texture
// properties, a flat normal map, lookup tables, halos, a random-rotation texture and dither masks.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Cubemap;

// Creates every built-in texture once per process and registers them as the device's built-in
// texture slots; later calls return at once.
void InitializeBuiltinTextures();
// Forgets the created textures (for tests that tear down the object system).
void ResetBuiltinTexturesForTests();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
TextureID GetDefaultTextureIDForDimension(int dimension);

// The built-in texture of a given name ("VeltoWhite", "VeltoHalo" ...), or null.
class Texture;
Texture* FindBuiltinTexture(const char* name);

// 1 / (1 + 25u), faded to 0 between u = 0.64 and 1.
float LightAttenuationNormalized(float u);

// The soft round falloff that spot lights without a cookie of their own project: 1 at the centre
// (radius 0) down to 0 at the rim (radius 1) and beyond.
float SoftCookieFalloff(float radius);
// A new, clamped size x size RGBA32 texture named "Soft" holding that falloff in every channel;
// the data-folder writer stores it in the built-in resource file. The caller owns it.
Texture2D* CreateSoftCookieTexture(int size);
