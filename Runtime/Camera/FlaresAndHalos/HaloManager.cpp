/*
 * Keeps a list of halos and draws them as one triangle strip for the current camera. Lights reach
 * it through hooks that look the manager up in its slot on each call, so they work, without
 * effect, when there is none. Awake enters the manager in the camera registry as a custom
 * renderable. Render then reserves a vertex chunk, has WriteHaloVertices cull the halos and write
 * them in camera space, and draws the chunk with an identity view matrix and the kept halo
 * material.
 */
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"

#include <algorithm>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightHaloFlareHooks.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

VELTO_IMPLEMENT_CLASS(HaloManager)

namespace
{
constexpr int kHaloQueue = 3000;
// Position, colour and the first texture coordinate.
constexpr uint32_t kHaloChannels = 13;

PPtr<Velto::Material> s_HaloMaterial;

// Made on the first render that needs it and kept; looked for again while its shader is missing.
Velto::Material* GetHaloMaterial() { return KeptHiddenShaderMaterial(s_HaloMaterial, "Hidden/Internal-Halo"); }

// Fades all four bytes from full at depth -2 * size to zero at -size. Depth is negative in front
// of the camera: size 2 at depth -3 gives k = 382.5 - 255 + 0.5 = 128, about half.
Color32 DimmedColour(Color32 c, float depth, float size)
{
    // For halos that passed the caller's depth test this also catches a size of zero or less, so
    // the division below sees only positive sizes.
    if (depth <= -2.0f * size)
        return c;
    const int k = std::clamp(int(depth * -255.0f / size - 255.0f + 0.5f), 0, 255);
    // Multiplying by k + 1 and shifting by 8 leaves a byte unchanged at k = 255 and makes it 0 at
    // k = 0.
    for (int i = 0; i < 4; ++i)
        c[i] = uint8_t((int(c[i]) * (k + 1)) >> 8);
    return c;
}

// Only red, green and blue are converted; alpha is copied from the input byte.
Color32 ToLinear(Color32 c)
{
    ColorRGBA f = c.ToColorRGBA();
    f.r = GammaToLinearSpace(f.r);
    f.g = GammaToLinearSpace(f.g);
    f.b = GammaToLinearSpace(f.b);
    Color32 out = HaloFlareColor32(f);
    out.a = c.a;
    return out;
}

// Returns 0 without a manager, a value AddHalo never gives to the first halo of a list, which gets
// 1.
int32_t AddHaloHook()
{
    HaloManager* manager = GetHaloManager();
    return manager ? manager->AddHalo() : 0;
}

void UpdateHaloHook(int32_t handle, Color32 colour, uint32_t layerMask, const Vector3f& position, float size)
{
    if (HaloManager* manager = GetHaloManager())
        manager->UpdateHalo(handle, colour, layerMask, position, size);
}

void DeleteHaloHook(int32_t handle)
{
    if (HaloManager* manager = GetHaloManager())
        manager->DeleteHalo(handle);
}

void InitializeHaloManagerClass()
{
    LightHaloHooks hooks;
    hooks.addHalo = &AddHaloHook;
    hooks.updateHalo = &UpdateHaloHook;
    hooks.deleteHalo = &DeleteHaloHook;
    SetLightHaloHooks(hooks);
}

// An empty table replaces the hooks, so lights no longer call into this class.
void CleanupHaloManagerClass()
{
    SetLightHaloHooks(LightHaloHooks());
}
} // namespace

void HaloManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (CameraRegistry* registry = FindCameraRegistry())
    {
        // Removed first so that a repeated Awake leaves one registration; two would draw the halos
        // twice.
        registry->RemoveCustomRenderable(this);
        registry->AddCustomRenderable(this, kHaloQueue);
    }
}

// The registry holds a plain pointer to this object, so it has to be dropped before the object
// goes.
void HaloManager::CleanupOnDestroy()
{
    if (CameraRegistry* registry = FindCameraRegistry())
        registry->RemoveCustomRenderable(this);
    Super::CleanupOnDestroy();
}

// One more than the last handle keeps the list in ascending order without duplicates. The handle
// of a deleted last halo is given out again, so a caller must forget a handle once it has deleted
// it.
int32_t HaloManager::AddHalo()
{
    const int32_t handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(Halo{Vector3f(0, 0, 0), ColorRGBA(0, 0, 0, 1).ToColorRGBA32(), 1.0f, handle, 1u});
    return handle;
}

void HaloManager::UpdateHalo(int32_t handle, Color32 colour, uint32_t layerMask, const Vector3f& position, float size)
{
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.colour = colour;
            halo.size = size;
            halo.layerMask = layerMask;
            return;
        }
}

// Erasing keeps the order of the rest, which AddHalo depends on, and does nothing for an unknown
// handle.
void HaloManager::DeleteHalo(int32_t handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
        if (it->handle == handle)
        {
            m_Halos.erase(it);
            return;
        }
}

// The buffer must hold kVerticesPerHalo vertices for each of the first kMaxHalos halos. Visible
// halos are packed without gaps, and the result counts halos, not vertices.
int HaloManager::WriteHaloVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear, HaloVertex* out) const
{
    // The limit is applied before culling, so later halos do not move up when earlier ones are
    // culled.
    const int n = std::min(int(m_Halos.size()), kMaxHalos);
    int written = 0;
    for (int i = 0; i < n; ++i)
    {
        const Halo& halo = m_Halos[size_t(i)];
        const Vector3f q = worldToCamera.MultiplyPoint3(halo.position);
        const float s = halo.size;
        // Culled before any vertex is written: its front reaches the camera plane, or another layer
        // (and a depth or size that is not a number).
        if (!(q.z <= -s) || (cullingMask & halo.layerMask) == 0)
            continue;
        Color32 colour = DimmedColour(halo.colour, q.z, s);
        if (linear)
            colour = ToLinear(colour);
        // The camera looks along -z, so adding a third of the size raises the centre towards it.
        // As q.z is at most -s, the centre stays in front of the camera.
        const HaloVertex c = {Vector3f(q.x, q.y, q.z + s * 0.333f), colour, 0.5f, 0.5f};
        const auto rim = [&](float dx, float dy, float u, float v) {
            return HaloVertex{Vector3f(q.x + dx, q.y + dy, q.z), colour, u, v};
        };
        // C, C, R0, C, R1, ... C, R7, C, R0, C, C: the repeated centre vertices make degenerate
        // triangles that also part one halo from the next.
        HaloVertex* __restrict v = out + size_t(written) * kVerticesPerHalo;
        v[0] = c;
        v[1] = c;
        v[2] = rim(-s, 0.0f, 0.0f, 0.5f);
        v[3] = c;
        v[4] = rim(-s, -s, 0.0f, 0.0f);
        v[5] = c;
        v[6] = rim(0.0f, -s, 0.5f, 0.0f);
        v[7] = c;
        v[8] = rim(s, -s, 1.0f, 0.0f);
        v[9] = c;
        v[10] = rim(s, 0.0f, 1.0f, 0.5f);
        v[11] = c;
        v[12] = rim(s, s, 1.0f, 1.0f);
        v[13] = c;
        v[14] = rim(0.0f, s, 0.5f, 1.0f);
        v[15] = c;
        v[16] = rim(-s, s, 0.0f, 1.0f);
        v[17] = c;
        v[18] = rim(-s, 0.0f, 0.0f, 0.5f); // written again, never read back from the mapped chunk
        v[19] = c;
        v[20] = c;
        ++written;
    }
    return written;
}

void HaloManager::Render(const CameraCullingResults& results)
{
    if (m_Halos.empty() || results.replacementShader != nullptr)
        return;
    Velto::Material* material = GetHaloMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (shader == nullptr || device == nullptr || camera == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    const int n = std::min(int(m_Halos.size()), kMaxHalos);
    DynamicVBO* vbo = GetDynamicVBO(*device);
    void* vertices = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(sizeof(HaloVertex), uint32_t(n * kVerticesPerHalo), 0, kPrimitiveTriangleStrip, &vertices, nullptr))
        return;
    const int written = WriteHaloVertices(camera->GetWorldToCameraMatrix(), camera->GetCullingMask(),
                                          GetActiveColorSpace() == kLinearColorSpace, static_cast<HaloVertex*>(vertices));
    // Culling may leave fewer halos than reserved, so the chunk is cut to the vertices really
    // written.
    vbo->ReleaseChunk(uint32_t(written * kVerticesPerHalo), 0);

    // The vertices are already in camera space, so the view becomes identity for the draw. Both
    // matrices are put back afterwards, also when the pass cannot be set.
    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix();
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    if (const ShaderChannelBindings* bindings = material->SetPassWithShader(0, shader, GetGlobalShaderState(), subShader))
    {
        MeshVertexFormat* format = VertexFormatHandle::Get(kHaloChannels);
        vbo->DrawChunk(*bindings, format ? format->GetVertexDeclaration(bindings->sourceMask, nullptr) : nullptr);
    }
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

HaloManager* GetHaloManager()
{
    GameManager* manager = GetManagerByIndexPtr(kHaloManagerSlot);
    // The slot holds a general manager pointer, so the class is checked before the cast.
    return manager && manager->IsDerivedFrom(HaloManager::kClassID) ? static_cast<HaloManager*>(manager) : nullptr;
}

void ReleaseHaloMaterial()
{
    if (Velto::Material* material = s_HaloMaterial)
        DeleteObject(material);
    // Clearing the reference lets the next render make a new material.
    s_HaloMaterial = PPtr<Velto::Material>();
}

void RegisterClass_HaloManager()
{
    Object::RegisterClassCallbacks(HaloManager::kClassID, &HaloManager::RegisterClass, &InitializeHaloManagerClass,
                                   nullptr, &CleanupHaloManagerClass);
}
