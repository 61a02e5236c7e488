// The lights one camera sees this frame, grouped by kind, and the per-object light pairs built
// from them. Rebuilt per camera per frame.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Light;
struct ShadowedLight;

// Render mode of a light (Light::m_RenderMode).
enum LightRenderMode { kLightRenderModeAuto = 0, kLightRenderModeImportant = 1, kLightRenderModeNotImportant = 2 };

// Bake type of an active light: 0 realtime, 1 mixed (baked, still lit at run time), 2 baked only.
enum LightBakeType { kLightBakeRealtime = 0, kLightBakeMixed = 1, kLightBakeBaked = 2 };

struct ActiveLight
{
    Light* light = nullptr;
    ShadowedLight* shadowedLight = nullptr;
    bool shadowVisible = false;
    bool onScreen = false;
    int32_t bakeType = kLightBakeRealtime;
    uint32_t cullingMask = 0;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds = AABB::zero;
    // Normalized viewport rectangle the light covers; zero for off-screen lights.
    Rectf screenRect = Rectf(0, 0, 0, 0);
    bool hasCookie = false;
    int32_t renderMode = kLightRenderModeAuto;
    int32_t type = 0;
    // Local lights only: position in the camera's collected local list, cached position, range.
    int32_t index = 0;
    Vector3f position = Vector3f(0, 0, 0);
    float range = 0.0f;
    float importance = 0.0f;
    bool offScreen = false;
    float fade = 1.0f;
};

// Five consecutive groups: directional (main light first when there is one), on-screen spot,
// on-screen point, off-screen spot, off-screen point.
struct ActiveLights
{
    dynamic_array<ActiveLight> lights;
    int32_t numDirLights = 0;
    int32_t numOnScreenSpotLights = 0;
    int32_t numOnScreenPointLights = 0;
    int32_t numOffScreenSpotLights = 0;
    int32_t numOffScreenPointLights = 0;
    bool hasMainLight = false;
    bool hasDirectionalShadows = false;

    void Clear()
    {
        lights.clear();
        numDirLights = numOnScreenSpotLights = numOnScreenPointLights = 0;
        numOffScreenSpotLights = numOffScreenPointLights = 0;
        hasMainLight = hasDirectionalShadows = false;
    }
    int32_t GetOnScreenEnd() const { return numDirLights + numOnScreenSpotLights + numOnScreenPointLights; }
};

// One light reaching one drawn object: its index in ActiveLights and its importance. An object's
// pairs are sorted by importance, largest first.
struct ObjectLight
{
    int32_t lightIndex;
    float importance;
};

// Importance bias of a render mode; a difference of this much or more between two importances
// means they belong to different render-mode classes.
constexpr float kLightRenderModeBias = 1000.0f;
inline float GetLightRenderModeBias(int renderMode)
{
    return renderMode == kLightRenderModeImportant ? kLightRenderModeBias
         : renderMode == kLightRenderModeNotImportant ? -kLightRenderModeBias : 0.0f;
}
