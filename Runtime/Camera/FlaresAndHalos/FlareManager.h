// FlareManager: one slot per light that carries a lens flare, one brightness per slot for every
// camera with a flare layer (fading in while the light is seen, out while hidden), and the drawing
// of the current camera's flares after its scene.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Flare;
struct ShaderChannelBindings;

struct FlareSlot
{
    ColorRGBA colour = ColorRGBA(0, 0, 0, 0);
    // The world position, or for a directional light its forward axis.
    Vector3f position = Vector3f(0, 0, 0);
    int32_t flare = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoredLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// Camera space position, colour, texture coordinate: 24 bytes.
struct FlareVertex
{
    Vector3f position;
    Color32 colour;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "the flare vertex is 24 bytes");

class FlareManager
{
public:
    int32_t AddFlare();
    void UpdateFlare(int32_t handle, Flare* flare, const Vector3f& position, bool directional, const ColorRGBA& colour,
                     uint32_t layerMask, uint32_t ignoredLayers, float brightness, float fadeSpeed);
    void DeleteFlare(int32_t handle);
    // Null is allowed: a flare layer without a camera has an entry that nothing draws.
    void AddCamera(const Camera* camera);
    void RemoveCamera(const Camera* camera);
    // By the instance ID the camera had when it was added (0 for none).
    void RemoveCamera(int32_t cameraInstanceID);

    // Draws the current camera's flares.
    void RenderFlares();
    // Fades the camera's brightness of every used slot towards whether its light is seen.
    void UpdateVisibility(const Camera& camera, float deltaTime);

    // Null when the camera has no entry.
    const std::vector<float>* GetBrightness(const Camera* camera) const;
    const std::vector<FlareSlot>& GetSlots() const { return m_Slots; }
    size_t GetCameraCount() const { return m_CameraBrightness.size(); }

private:
    // Keyed by instance ID: a camera that goes without its flare layer leaves nothing to misread.
    std::map<int32_t, std::vector<float>> m_CameraBrightness;
    std::vector<FlareSlot> m_Slots;
};

FlareManager& GetFlareManager();
// Null before the first GetFlareManager and after DestroyFlareManager.
FlareManager* FindFlareManager();
void DestroyFlareManager();

// The quads of one flare at camera-space position p with brightness x into out (room for four
// vertices and six indices per element, indices from vertex 0); returns the elements written.
// Elements without an image (negative layout or index) are left out.
int WriteFlareVertices(Flare& flare, const Vector3f& p, const ColorRGBA& slotColour, float x, bool linear,
                       FlareVertex* out, uint16_t* indices);
// One flare in its own chunk, with the pass already set; nothing when the chunk cannot be had.
void DrawFlare(Flare& flare, const Vector3f& p, const FlareSlot& slot, const ShaderChannelBindings& pass, float brightness);
// The flare material goes (tests, before their shaders do).
void ReleaseFlareMaterial();
