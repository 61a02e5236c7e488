/*
 * Holds one list of flare slots for all cameras and, for each registered camera, a list of
 * visibility values with the same indices. Lights fill the slots through integer handles.
 * RenderFlares moves the current camera's values towards seen or hidden, then writes each visible
 * flare as camera-space quads into the dynamic vertex buffer and draws them. A handle is a slot
 * index, so slots are reused but never removed or shifted, and the visibility lists must grow
 * along with them.
 */
#include "Runtime/Camera/FlaresAndHalos/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/LightHaloFlareHooks.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Position, colour and the first texture coordinate.
constexpr uint32_t kFlareChannels = 13;
// The quads of a chunk are indexed with 16 bits.
constexpr int kMaxElementsPerFlare = 65536 / 4 - 1;

FlareManager* s_FlareManager = nullptr;
PPtr<Velto::Material> s_FlareMaterial;

// Looked for again while the shader is missing, so a manager made before the shaders draws later.
Velto::Material* GetFlareMaterial() { return KeptHiddenShaderMaterial(s_FlareMaterial, "Hidden/Internal-Flare"); }

Flare* FindFlare(int32_t instanceID)
{
    // Resolved at each draw from the stored ID; the class check guards the cast in case the ID
    // belongs to some other object.
    Object* object = PPtr<Object>(instanceID).Get();
    return object && object->IsDerivedFrom(Flare::kClassID) ? static_cast<Flare*>(object) : nullptr;
}

float FrameDeltaTime()
{
    // Outside play mode each frame counts as a full second, so fades end almost at once: a fade
    // speed of 2 or more completes both directions in a single frame.
    if (!IsInPlayMode())
        return 1.0f;
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->activeTime.deltaTime : 1.0f;
}

// Whether nothing on the slot's layers lies between the camera and the light (or, for a
// directional light, along the way towards it); everything counts as seen without physics.
bool IsLightSeen(const Vector3f& from, const FlareSlot& slot)
{
    IRaycast* raycast = GetIRaycast();
    if (raycast == nullptr)
        return true;
    Vector3f direction;
    float length;
    if (slot.directional)
    {
        // For a directional slot, position holds the direction the light shines in, so its
        // negative points towards the light.
        direction = -slot.position;
        length = 10000.0f;
        // A zero vector is left as it is, to avoid dividing by zero.
        const float norm = Magnitude(direction);
        if (norm > 0.0f)
            direction = direction / norm;
    }
    else
    {
        direction = slot.position - from;
        length = Magnitude(direction);
        if (length > 0.0f)
            direction = direction / length;
    }
    RaycastHit hit;
    // The mask is the complement of the ignored layers: with ignoredLayers 4, every layer except
    // layer 2 can block the light. What was hit does not matter, only whether anything was.
    return !raycast->Raycast(Ray(from, direction), length, int(~slot.ignoredLayers), hit);
}

Color32 ToLinear(Color32 c)
{
    ColorRGBA f = c.ToColorRGBA();
    f.r = GammaToLinearSpace(f.r);
    f.g = GammaToLinearSpace(f.g);
    f.b = GammaToLinearSpace(f.b);
    Color32 out = HaloFlareColor32(f);
    // Only the colour channels are converted; alpha keeps its packed value.
    out.a = c.a;
    return out;
}
} // namespace

int32_t FlareManager::AddFlare()
{
    // Takes the first free slot before growing the list. A reused slot is reset to 0 for every
    // camera, so the new flare fades in instead of inheriting the visibility of the old one.
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (!m_Slots[i].used)
        {
            m_Slots[i].used = true;
            for (auto& entry : m_CameraBrightness)
                entry.second[i] = 0.0f;
            return int32_t(i);
        }
    m_Slots.push_back(FlareSlot());
    // Keeps every camera's list as long as m_Slots, which the indexing in the reuse branch above
    // relies on.
    for (auto& entry : m_CameraBrightness)
        entry.second.push_back(0.0f);
    return int32_t(m_Slots.size() - 1);
}

void FlareManager::UpdateFlare(int32_t handle, Flare* flare, const Vector3f& position, bool directional,
                               const ColorRGBA& colour, uint32_t layerMask, uint32_t ignoredLayers, float brightness,
                               float fadeSpeed)
{
    if (handle < 0 || size_t(handle) >= m_Slots.size())
        return;
    FlareSlot& slot = m_Slots[size_t(handle)];
    // The slot keeps an ID rather than a pointer, so it cannot be left holding the address of a
    // deleted flare.
    slot.flare = flare ? flare->GetInstanceID() : 0;
    slot.position = position;
    slot.directional = directional;
    slot.colour = colour;
    slot.layerMask = layerMask;
    slot.ignoredLayers = ignoredLayers;
    slot.brightness = brightness;
    slot.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t handle)
{
    // Only marks the slot as free. Erasing it would shift later slots and break the handles other
    // lights hold.
    if (handle >= 0 && size_t(handle) < m_Slots.size())
        m_Slots[size_t(handle)].used = false;
}

void FlareManager::AddCamera(const Camera* camera)
{
    std::vector<float>& brightness = m_CameraBrightness[camera ? camera->GetInstanceID() : 0];
    // Adding a camera again also resets its list, so all its flares fade in anew.
    brightness.assign(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera* camera)
{
    RemoveCamera(camera ? camera->GetInstanceID() : 0);
}

void FlareManager::RemoveCamera(int32_t cameraInstanceID)
{
    m_CameraBrightness.erase(cameraInstanceID);
}

const std::vector<float>* FlareManager::GetBrightness(const Camera* camera) const
{
    // Null means that the camera was never added or has been removed; RenderFlares uses this to
    // skip cameras without flares.
    auto found = m_CameraBrightness.find(camera ? camera->GetInstanceID() : 0);
    return found == m_CameraBrightness.end() ? nullptr : &found->second;
}

void FlareManager::UpdateVisibility(const Camera& camera, float deltaTime)
{
    auto found = m_CameraBrightness.find(camera.GetInstanceID());
    if (found == m_CameraBrightness.end() || m_Slots.empty())
        return;
    std::vector<float>& brightness = found->second;
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Slots.size() && i < brightness.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        if (!slot.used)
            continue;
        float& b = brightness[i];
        // Fading out runs at half the speed of fading in. With fadeSpeed 3 and deltaTime 0.1 the
        // steps are 0.3 and 0.15: four frames from 0 to 1, seven frames back.
        const float step = slot.fadeSpeed * deltaTime, fadeOut = step * 0.5f;
        float target = 0.0f;
        // A directional light has no place of its own, so a point offset from the camera against
        // the light's direction is projected instead.
        const Vector3f screen = camera.WorldToViewportPoint(slot.directional ? cameraPosition - slot.position : slot.position);
        // Only positional lights are tested against the far plane. The negated comparison also
        // treats a NaN depth as too far.
        const bool beyondFar = !slot.directional && !(screen.z < camera.GetFar());
        // The ray is cast only for points inside the viewport; anything outside keeps the target 0
        // and fades out.
        if (!beyondFar && screen.x > 0.0f && screen.x < 1.0f && screen.y > 0.0f && screen.y < 1.0f)
            target = IsLightSeen(cameraPosition, slot) ? 1.0f : 0.0f;
        // A remainder below a thousandth of a step counts as done, so that float rounding does
        // not add a frame to the fade.
        if (target > b)
            b = b + step >= 1.0f - step * 1e-3f ? 1.0f : b + step;
        else if (target < b)
            b = b - fadeOut <= fadeOut * 1e-3f ? 0.0f : b - fadeOut;
    }
}

// Writes up to four vertices and six indices per element and returns the number of quads. Here p
// is the light in camera space and x the final brightness. The caller must provide room for all
// elements up to kMaxElementsPerFlare, though elements without a valid image rectangle are
// skipped.
int WriteFlareVertices(Flare& flare, const Vector3f& p, const ColorRGBA& slotColour, float x, bool linear,
                       FlareVertex* out, uint16_t* indices)
{
    const Vector2f halfTexel = flare.GetHalfTexel();
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // Close to the view axis the direction is undefined, so rotated elements fall back to the x
    // axis there.
    Vector2f d(1.0f, 0.0f);
    if (lengthSquared > 1e-5f)
    {
        const float length = std::sqrt(lengthSquared);
        d = Vector2f(p.x / length, p.y / length);
    }
    const float g = x > 0.0f ? LinearToGammaSpace(x) : 0.0f;
    // With at most 16383 elements the highest vertex index is 65531, which still fits in 16 bits.
    const int count = std::min(int(flare.m_Elements.size()), kMaxElementsPerFlare);
    int written = 0;
    for (int e = 0; e < count; ++e)
    {
        const FlareElement& element = flare.m_Elements[size_t(e)];
        FlareImageRect uv;
        if (!Flare::GetImageRect(flare.m_TextureLayout, element.m_ImageIndex, halfTexel, uv))
            continue;
        // Scaling with depth cancels the perspective division, so an element keeps its size on
        // screen however far away the light is.
        float s = element.m_Size * p.z * 0.01f;
        if (element.m_Zoom)
            s *= x;
        // The corners are the centre plus (a, b) turned in quarter turns. Unrotated, that is an
        // axis-aligned square with half side s. Rotated, one corner points along d, and 1.4, about
        // the square root of 2, keeps the size: for d at 45 degrees a and b are both about 0.99 s.
        const float a = element.m_Rotate ? d.x * s * 1.4f : s, b = element.m_Rotate ? d.y * s * 1.4f : s;
        // Elements lie on the line from the light through the view axis. With p.x = 4, position 0
        // gives 4 (on the light), 1 gives 0 (the centre) and 2 gives -4 (mirrored).
        const float cx = (1.0f - element.m_Position) * p.x, cy = (1.0f - element.m_Position) * p.y;
        ColorRGBA colour = element.m_Color;
        // Elements that take the light's colour dim with brightness only if m_Fade is set; the
        // others always dim.
        if (element.m_UseLightColor)
        {
            colour = colour * slotColour;
            if (element.m_Fade)
                colour = colour * g;
        }
        else
            colour = colour * g;
        Color32 packed = HaloFlareColor32(colour);
        if (linear)
            packed = ToLinear(packed);
        FlareVertex* v = out + size_t(written) * 4;
        v[0] = {Vector3f(cx - a, cy - b, p.z), packed, uv.u1, 1.0f - uv.y0};
        v[1] = {Vector3f(cx + b, cy - a, p.z), packed, uv.u0, 1.0f - uv.y0};
        v[2] = {Vector3f(cx + a, cy + b, p.z), packed, uv.u0, 1.0f - uv.y1};
        v[3] = {Vector3f(cx - b, cy + a, p.z), packed, uv.u1, 1.0f - uv.y1};
        // Counted from the quads written, not from e, so skipped elements leave no gaps in the
        // buffer.
        const uint16_t base = uint16_t(written * 4);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        std::copy(quad, quad + 6, indices + size_t(written) * 6);
        ++written;
    }
    return written;
}

void DrawFlare(Flare& flare, const Vector3f& p, const FlareSlot& slot, const ShaderChannelBindings& pass, float brightness)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    DynamicVBO* vbo = device ? GetDynamicVBO(*device) : nullptr;
    if (vbo == nullptr)
        return;
    flare.GetHalfTexel();
    // Fog lowers the brightness before the vertices are written: a factor of 0.25 leaves 0.75 of
    // it. Elements with m_Zoom therefore shrink in fog as well.
    if (flare.m_UseFog)
        if (RenderSettings* settings = GetRenderSettings())
            brightness *= 1.0f - settings->CalcFogFactor(p.z);
    // Space is reserved for every element, since it is not yet known which ones will be skipped.
    const uint32_t elements = uint32_t(std::min(int(flare.m_Elements.size()), kMaxElementsPerFlare));
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Each element a quad of two indexed triangles: quads are not a primitive on every device.
    if (!vbo->GetChunk(sizeof(FlareVertex), elements * 4, elements * 6, kPrimitiveTriangles, &vertices, &indices) ||
        indices == nullptr)
        return;
    const int written = WriteFlareVertices(flare, p, slot.colour, brightness, GetActiveColorSpace() == kLinearColorSpace,
                                           static_cast<FlareVertex*>(vertices), indices);
    // Passes on the counts really written, which may be smaller than those reserved. This must
    // come before the chunk is drawn.
    vbo->ReleaseChunk(uint32_t(written * 4), uint32_t(written * 6));
    MeshVertexFormat* format = VertexFormatHandle::Get(kFlareChannels);
    vbo->DrawChunk(pass, format ? format->GetVertexDeclaration(pass.sourceMask, nullptr) : nullptr);
}

void FlareManager::RenderFlares()
{
    Velto::Material* material = GetFlareMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    CameraRegistry* registry = FindCameraRegistry();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    // All exits come before any device state is changed, so nothing has to be restored here.
    if (shader == nullptr || camera == nullptr || device == nullptr || GetBrightness(camera) == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    // Each call advances the fades by a whole frame time, so rendering the same camera twice in a
    // frame fades its flares twice as fast.
    UpdateVisibility(*camera, FrameDeltaTime());
    const std::vector<float>& brightness = *GetBrightness(camera);

    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix();
    // The quads are already in camera space, so the view transform must not be applied again.
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const float nearClip = camera->GetNear();
    static const FastPropertyName kFlareTexture("_FlareTexture");
    Texture* previousTexture = nullptr;
    const ShaderChannelBindings* pass = nullptr;
    for (size_t i = 0; i < m_Slots.size() && i < brightness.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        const float b = brightness[i];
        if (!slot.used || b <= 0.0f)
            continue;
        Flare* flare = FindFlare(slot.flare);
        Texture* texture = flare ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        // A directional flare is placed towards the light at twice the near distance, for example
        // 0.6 units for a unit direction and a near plane of 0.3. The size follows p.z, so this
        // short distance does not make it look larger.
        const Vector3f p = slot.directional ? worldToCamera.MultiplyVector3(slot.position) * (-2.0f * nearClip)
                                            : worldToCamera.MultiplyPoint3(slot.position);
        // The pass is set again only when the texture changes, and after the global texture is
        // stored, so that it picks up the new one. If setting it fails, the following flares with
        // that texture are skipped too.
        if (texture != previousTexture)
        {
            if (Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties)
                globals->SetTexture(kFlareTexture, texture);
            pass = material->SetPassWithShader(0, shader, GetGlobalShaderState(), subShader);
            previousTexture = texture;
        }
        // The camera's visibility value is multiplied by the brightness the light gave its slot.
        if (pass != nullptr)
            DrawFlare(*flare, p, slot, *pass, b * slot.brightness);
    }
    // Puts back the matrices saved above, so later drawing does not inherit the identity view.
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

FlareManager& GetFlareManager()
{
    // Creates the manager on first use; callers that must not create one use FindFlareManager and
    // check for null.
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

FlareManager* FindFlareManager()
{
    return s_FlareManager;
}

void DestroyFlareManager()
{
    delete s_FlareManager;
    // Cleared so that FindFlareManager reports null and a later GetFlareManager starts afresh.
    s_FlareManager = nullptr;
}

void ReleaseFlareMaterial()
{
    // The material has its own lifetime, and destroying the manager does not release it. The
    // reference is reset even if the material is already gone.
    if (Velto::Material* material = s_FlareMaterial)
        DeleteObject(material);
    s_FlareMaterial = PPtr<Velto::Material>();
}
