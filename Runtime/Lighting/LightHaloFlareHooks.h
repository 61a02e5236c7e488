// The door through which lights reach the halo and flare managers of the camera library above.
// Empty (the default) means no halos or flares are kept: a light's handles stay unset.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Flare;

struct LightHaloHooks
{
    // 0 when no halo can be made.
    int32_t (*addHalo)() = nullptr;
    void (*updateHalo)(int32_t handle, Color32 colour, uint32_t layerMask, const Vector3f& position, float size) = nullptr;
    void (*deleteHalo)(int32_t handle) = nullptr;
};

struct FlareUpdate
{
    Flare* flare;
    Vector3f position;
    bool directional;
    ColorRGBA colour;
    uint32_t layerMask;
    uint32_t ignoredLayers;
    float brightness;
    float fadeSpeed;
};

struct LightFlareHooks
{
    // -1 when no flare can be made.
    int32_t (*addFlare)() = nullptr;
    void (*updateFlare)(int32_t handle, const FlareUpdate& update) = nullptr;
    void (*deleteFlare)(int32_t handle) = nullptr;
};

// The four bytes of a halo or flare colour (ColorRGBA::ToColorRGBA32), with a channel that is not a
// number (stored data can hold one) as 0.
inline Color32 HaloFlareColor32(ColorRGBA c)
{
    for (int i = 0; i < 4; ++i)
        if (c[i] != c[i])
            c[i] = 0.0f;
    return c.ToColorRGBA32();
}

void SetLightHaloHooks(const LightHaloHooks& hooks);
void SetLightFlareHooks(const LightFlareHooks& hooks);
const LightHaloHooks& GetLightHaloHooks();
const LightFlareHooks& GetLightFlareHooks();
