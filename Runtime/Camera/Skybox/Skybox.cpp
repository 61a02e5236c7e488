/*
 * Draws the sky around a camera from a material: either as a cube, with one pass for each of six
 * faces, or as a sphere drawn whole by each suitable pass. RenderSkyboxMaterial sets the world and
 * projection matrices, picks between the two and hands over to DrawSkyboxFace or DrawSkyboxSphere.
 * Their vertices are built on the CPU at first use and uploaded to buffers in one shared struct,
 * tied to the device that made them. The sphere's vertex count must be read after its buffer
 * getter has run. The Skybox component merely supplies a material, fetched with
 * GetSkyboxComponentMaterial.
 */
#include "Runtime/Camera/Skybox/Skybox.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

VELTO_IMPLEMENT_CLASS(Skybox)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Skybox)

Velto::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Velto::Material* material)
{
    m_CustomSkybox = material;
}

void RegisterClass_Skybox()
{
    Object::RegisterClassCallbacks(Skybox::kClassID, &Skybox::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
const uint32_t kWhite = 0xFFFFFFFFu;
const int kFaceStride = sizeof(SkyboxFaceVertex);
const int kSphereStride = sizeof(SkyboxSphereVertex);
// The sizes must agree with the offsets in SkyboxFormat: position 12 bytes, colour 4, then two
// floats of texture coordinates for 16 + 8 = 24, or three for 16 + 12 = 28. Padding or a new field
// would shift what the device reads.
static_assert(sizeof(SkyboxFaceVertex) == 24, "face vertices are 24 bytes");
static_assert(sizeof(SkyboxSphereVertex) == 28, "sphere vertices are 28 bytes");

// Corners of each face: top-left, top-right, bottom-right, bottom-left.
const float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Same corner order as kFaceCorners, so one index picks both position and coordinates.
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// The buffers and the count belong to the stored device. The two formats come from the mesh format
// manager and are kept when the device changes.
struct SkyboxMeshes
{
    VertexBuffer* faceBuffer = nullptr;
    VertexBuffer* sphereBuffer = nullptr;
    int sphereVertexCount = 0;
    GfxDevice* device = nullptr;
    MeshVertexFormat* faceFormat = nullptr;
    MeshVertexFormat* sphereFormat = nullptr;
};
SkyboxMeshes g_Meshes;

// Buffers belong to the device that made them; another device starts afresh.
void FollowDevice(GfxDevice* device)
{
    if (g_Meshes.device == device)
        return;
    // The old pointers are dropped, not deleted, because their device is no longer the current
    // one. Deleting is left to ReleaseSkyboxMeshes, called while that device is still current.
    g_Meshes.faceBuffer = g_Meshes.sphereBuffer = nullptr;
    g_Meshes.sphereVertexCount = 0;
    g_Meshes.device = device;
}

MeshVertexFormat* SkyboxFormat(int texCoordDimension)
{
    ChannelInfo channels[kShaderChannelCount] = {};
    channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, uint8_t(texCoordDimension)};
    return GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
}

MeshVertexFormat* FaceFormat()
{
    if (g_Meshes.faceFormat == nullptr)
        g_Meshes.faceFormat = SkyboxFormat(2);
    return g_Meshes.faceFormat;
}

MeshVertexFormat* SphereFormat()
{
    if (g_Meshes.sphereFormat == nullptr)
        g_Meshes.sphereFormat = SkyboxFormat(3);
    return g_Meshes.sphereFormat;
}

// Puts the point on the unit sphere and repeats the direction as a three-part texture coordinate.
// The point must not be the origin, which has no direction.
SkyboxSphereVertex SphereVertex(const Vector3f& p)
{
    const Vector3f n = Normalize(p);
    return SkyboxSphereVertex{n.x, n.y, n.z, kWhite, n.x, n.y, n.z};
}

Vector3f Position(const SkyboxSphereVertex& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Halfway along the chord, then pushed out to the sphere: (0, 1, 0) and (1, 0, 0) give (0.5, 0.5,
// 0), then (0.707, 0.707, 0). Opposite points would meet at the origin and must not be passed.
SkyboxSphereVertex Midpoint(const SkyboxSphereVertex& a, const SkyboxSphereVertex& b)
{
    return SphereVertex((Position(a) + Position(b)) * 0.5f);
}

void Emit(dynamic_array<SkyboxSphereVertex>& out, const SkyboxSphereVertex& a, const SkyboxSphereVertex& b,
          const SkyboxSphereVertex& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Cuts each triangle at its edge midpoints into four that keep its winding. The two arrays must be
// different objects, because out is emptied while in is still to be read.
void Subdivide(const dynamic_array<SkyboxSphereVertex>& in, dynamic_array<SkyboxSphereVertex>& out)
{
    out.resize_uninitialized(0);
    out.reserve(in.size() * 4);
    // Written as i + 2 < size so that an empty array ends at once; size() - 2 would wrap around in
    // unsigned arithmetic.
    for (uint64_t i = 0; i + 2 < in.size(); i += 3)
    {
        const SkyboxSphereVertex &a = in[i], &b = in[i + 1], &c = in[i + 2];
        const SkyboxSphereVertex ab = Midpoint(a, b), ac = Midpoint(a, c), bc = Midpoint(b, c);
        Emit(out, a, ab, ac);
        Emit(out, ab, b, bc);
        Emit(out, bc, ac, ab);
        Emit(out, c, ac, bc);
    }
}

// Splits the triangles near the horizon once more, keeping their most horizontal edge whole.
void RefineHorizon(const dynamic_array<SkyboxSphereVertex>& in, dynamic_array<SkyboxSphereVertex>& out,
                   float threshold)
{
    out.resize_uninitialized(0);
    out.reserve(in.size() * 4);
    for (uint64_t i = 0; i + 2 < in.size(); i += 3)
    {
        const SkyboxSphereVertex &a = in[i], &b = in[i + 1], &c = in[i + 2];
        // The corner farthest from the horizon decides, so a triangle reaching past the threshold
        // is copied unchanged.
        const float maxY = std::max(std::fabs(a.y), std::max(std::fabs(b.y), std::fabs(c.y)));
        if (maxY > threshold)
        {
            Emit(out, a, b, c);
            continue;
        }
        const float ab = std::fabs(a.y - b.y), bc = std::fabs(b.y - c.y), ca = std::fabs(c.y - a.y);
        // Name the corners (A, B, C) in winding order so that BC is the flattest edge.
        const SkyboxSphereVertex *A, *B, *C;
        // Each assignment rotates a, b, c and never swaps two of them, so the winding survives.
        // The comparisons are strict, so a tie for the flattest edge ends in the last branch,
        // where the edge from c to a becomes BC.
        if (ab < bc && ab < ca)
            A = &c, B = &a, C = &b;
        else if (bc < ab && bc < ca)
            A = &a, B = &b, C = &c;
        else
            A = &b, B = &c, C = &a;
        const SkyboxSphereVertex mAB = Midpoint(*A, *B), mAC = Midpoint(*A, *C);
        Emit(out, *A, mAB, mAC);
        // Below the tip a four-cornered piece is left, cut along its shorter diagonal to avoid
        // needlessly thin triangles. Squared lengths compare the same way as lengths and need no
        // square root.
        if (SqrMagnitude(Position(mAC) - Position(*B)) > SqrMagnitude(Position(mAB) - Position(*C)))
        {
            Emit(out, mAB, *B, *C);
            Emit(out, mAC, mAB, *C);
        }
        else
        {
            Emit(out, mAC, mAB, *B);
            Emit(out, mAC, *B, *C);
        }
    }
}

bool IsLitLightMode(int mode)
{
    using namespace Prismor;
    return mode == kLightModeVertex || mode == kLightModeForwardBase || mode == kLightModeForwardAdd ||
           mode == kLightModePrePassBase || mode == kLightModePrePassFinal;
}

// Returns null for a missing shader, missing shader data or an index outside the sub-shader list,
// so callers need a single check; index is written in all these cases.
Prismor::SubShader* ActiveSubShader(Shader* shader, int& index)
{
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    index = shader ? shader->GetActiveSubShaderIndex() : 0;
    if (data == nullptr || index < 0 || index >= int(data->subShaders.size()))
        return nullptr;
    return data->subShaders[size_t(index)];
}

// Sets the pass up and draws the range from the buffer; a pass without channels draws nothing.
void DrawSkyboxPass(Velto::Material& material, Shader* shader, int subShader, int pass, VertexBuffer* buffer,
                    uint32_t stride, MeshVertexFormat* format, uint32_t firstVertex, uint32_t vertexCount)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || buffer == nullptr || format == nullptr)
        return;
    const ShaderChannelBindings* channels =
        material.SetPassWithShader(pass, shader, GetGlobalShaderState(), subShader);
    if (channels == nullptr)
        return;
    VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, firstVertex, vertexCount, 0};
    // Limits the declaration to channels that the pass reads and the format also holds; a pass may
    // ask for one, such as normals, that sky vertices do not have.
    VertexDeclaration* declaration =
        format->GetVertexDeclaration(channels->sourceMask & format->GetAvailableChannels(), nullptr);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *channels);
}

} // namespace

const SkyboxFaceVertex* GetSkyboxFaceVertices()
{
    static SkyboxFaceVertex s_Vertices[36];
    static bool s_Filled = false;
    if (!s_Filled)
    {
        // Each face: (top-left, top-right, bottom-right) and (top-left, bottom-right, bottom-left).
        const int kCornerOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int face = 0; face < 6; ++face)
            for (int k = 0; k < 6; ++k)
            {
                const int corner = kCornerOrder[k];
                const float* p = kFaceCorners[face][corner];
                // Face f owns vertices 6f to 6f + 5, which DrawSkyboxFace counts on: face 2 starts
                // at 12.
                s_Vertices[face * 6 + k] = {p[0], p[1], p[2], kWhite, kCornerUV[corner][0], kCornerUV[corner][1]};
            }
        s_Filled = true;
    }
    return s_Vertices;
}

// Starts from an octahedron of 8 triangles; three rounds of four-way splitting make 512, or 1536
// vertices, before the horizon is refined. Whatever out held before is replaced.
void BuildSkyboxSphereVertices(dynamic_array<SkyboxSphereVertex>& out, int horizonSteps)
{
    static const float kOctahedron[8][3][3] = {
        {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},   {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}},
    };
    dynamic_array<SkyboxSphereVertex> current, next;
    current.reserve(24);
    for (const auto& triangle : kOctahedron)
        for (const auto& p : triangle)
            current.push_back(SphereVertex(Vector3f(p[0], p[1], p[2])));
    for (int step = 0; step < 3; ++step)
    {
        Subdivide(current, next);
        current.swap(next);
    }
    // The band narrows with each step: |y| up to 0.5, then up to 0.25. Zero or negative steps skip
    // the refinement, and more than 2 count as 2.
    for (int step = 1; step <= std::min(horizonSteps, 2); ++step)
    {
        RefineHorizon(current, next, std::pow(0.5f, float(step)));
        current.swap(next);
    }
    out.swap(current);
}

VertexBuffer* GetSkyboxFaceVertexBuffer()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Has to run before the null test, or a buffer of an earlier device would pass for this one's.
    FollowDevice(device);
    if (g_Meshes.faceBuffer == nullptr)
    {
        g_Meshes.faceBuffer = device->CreateVertexBuffer();
        if (g_Meshes.faceBuffer)
            device->UpdateVertexBuffer(g_Meshes.faceBuffer, 0, 0, 36 * kFaceStride, GetSkyboxFaceVertices(), 0);
    }
    return g_Meshes.faceBuffer;
}

VertexBuffer* GetSkyboxSphereVertexBuffer()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    FollowDevice(device);
    if (g_Meshes.sphereBuffer == nullptr)
    {
        dynamic_array<SkyboxSphereVertex> vertices;
        BuildSkyboxSphereVertices(vertices);
        g_Meshes.sphereBuffer = device->CreateVertexBuffer();
        if (g_Meshes.sphereBuffer)
        {
            device->UpdateVertexBuffer(g_Meshes.sphereBuffer, 0, 0, uint32_t(vertices.size() * kSphereStride),
                                       vertices.data(), 0);
            // Set along with the upload, so a failed creation leaves the count at 0 and the next
            // call tries again.
            g_Meshes.sphereVertexCount = int(vertices.size());
        }
    }
    return g_Meshes.sphereBuffer;
}

int GetSkyboxSphereVertexCount()
{
    return g_Meshes.sphereVertexCount;
}

// Deletes the buffers just when the current device is the one that made them. The pointers are
// forgotten in either case, so the next getter call builds new ones.
void ReleaseSkyboxMeshes()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device == g_Meshes.device)
    {
        if (g_Meshes.faceBuffer)
            device->DeleteVertexBuffer(g_Meshes.faceBuffer);
        if (g_Meshes.sphereBuffer)
            device->DeleteVertexBuffer(g_Meshes.sphereBuffer);
    }
    g_Meshes.faceBuffer = g_Meshes.sphereBuffer = nullptr;
    g_Meshes.sphereVertexCount = 0;
    g_Meshes.device = nullptr;
}

// Looks through all sub-shaders, not just the active one; a shader without data counts as unlit.
bool ShaderHasLitPass(const Shader& shader)
{
    const Prismor::ShaderData* data = shader.GetShaderData();
    if (data == nullptr)
        return false;
    for (const Prismor::SubShader* subShader : data->subShaders)
        for (const Prismor::Pass* pass : subShader->passes)
            if (pass && IsLitLightMode(pass->state.lightMode))
                return true;
    return false;
}

void MakeSkyboxProjection(Matrix4x4f& projection, float nearClip)
{
    // The far plane at infinity: nothing of the sky is clipped away.
    projection.Get(2, 2) = -0.999998987f;
    projection.Get(3, 2) = -1.0f;
    // In a perspective matrix these entries give a point at depth d clip z = 0.999999 d - 1.999999
    // n and w = d, n being the near distance. At d = n the quotient is -1, the near plane; as d
    // grows it approaches 0.999999 and never reaches 1, so no distance is cut off.
    projection.Get(2, 3) = -1.999999f * nearClip;
}

// With a far distance of 1000, stereo gives 1000 * 0.99 * 0.577 = 571.6, which puts a cube corner
// at 571.6 * 1.732 = 990, just inside; otherwise the scale is 10000. Centring on the camera keeps
// the sky from shifting as the camera moves.
Matrix4x4f GetSkyboxWorldMatrix(const Camera& camera, bool stereo)
{
    // Stereo: inside the far plane (the cube's corners included); otherwise far beyond it, with
    // the projection reaching infinity.
    const float scale = stereo ? camera.GetFar() * 0.99f * 0.57735026f : camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetTranslate(camera.GetPosition());
    world.Scale(Vector3f(scale, scale, scale));
    return world;
}

// Null can mean no game object, no Skybox component, a disabled one or one without a material; the
// caller cannot tell these apart.
Velto::Material* GetSkyboxComponentMaterial(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    Skybox* skybox = go ? static_cast<Skybox*>(go->FindComponentDerivedFrom(Skybox::kClassID)) : nullptr;
    if (skybox == nullptr || !skybox->GetEnabled())
        return nullptr;
    return skybox->GetMaterial();
}

void DrawSkyboxFace(Velto::Material* material, int face)
{
    if (material == nullptr || face < 0 || face >= 6)
        return;
    VertexBuffer* buffer = GetSkyboxFaceVertexBuffer();
    Shader* shader = material->GetShader();
    int subShaderIndex = 0;
    Prismor::SubShader* subShader = ActiveSubShader(shader, subShaderIndex);
    if (buffer == nullptr || subShader == nullptr || face >= int(subShader->passes.size()))
        return;
    const Prismor::Pass* pass = subShader->passes[size_t(face)];
    if (pass == nullptr || pass->type != Prismor::kPassTypeNormal)
        return;
    // The face number is also the pass number, so pass 3 draws vertices 18 to 23.
    DrawSkyboxPass(*material, shader, subShaderIndex, face, buffer, kFaceStride, FaceFormat(), uint32_t(6 * face), 6);
}

void DrawSkyboxSphere(Velto::Material* material)
{
    if (material == nullptr)
        return;
    VertexBuffer* buffer = GetSkyboxSphereVertexBuffer();
    const int vertexCount = GetSkyboxSphereVertexCount();
    Shader* shader = material->GetShader();
    int subShaderIndex = 0;
    Prismor::SubShader* subShader = ActiveSubShader(shader, subShaderIndex);
    if (buffer == nullptr || subShader == nullptr)
        return;
    for (int i = 0; i < int(subShader->passes.size()); ++i)
    {
        const Prismor::Pass* pass = subShader->passes[size_t(i)];
        if (pass == nullptr || pass->type != Prismor::kPassTypeNormal)
            continue;
        const int mode = pass->state.lightMode;
        // Each pass with one of these modes draws the whole sphere, in pass order; others, such as
        // ForwardAdd, are skipped.
        if (mode != Prismor::kLightModeAlways && mode != Prismor::kLightModeVertex &&
            mode != Prismor::kLightModeForwardBase)
            continue;
        DrawSkyboxPass(*material, shader, subShaderIndex, i, buffer, kSphereStride, SphereFormat(), 0,
                       uint32_t(vertexCount));
    }
}

void RenderSkyboxMaterial(Velto::Material* material, const Camera& camera)
{
    RenderSkyboxMaterial(material, camera, false);
}

void RenderSkyboxMaterial(Velto::Material* material, const Camera& camera, bool stereo)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    // Taken before the first matrix is changed, so the camera's own matrices are the ones saved.
    SavedDeviceMatrices saved(*device);
    device->SetWorldMatrix(GetSkyboxWorldMatrix(camera, stereo).GetPtr());
    // A stereo eye keeps the view and projection of the eye.
    if (!stereo)
    {
        const float nearClip = camera.GetNear() * 0.01f;
        Matrix4x4f projection;
        // Parallel rays would all see the same point of the sky, so an orthographic camera starts
        // from identity and MakeSkyboxProjection makes that a perspective: clip w becomes 1 - z of
        // the view position instead of 1.
        if (camera.GetOrthographic())
            projection.SetIdentity();
        else
            projection = camera.GetProjectionWithNearFar(nearClip, camera.GetFar());
        MakeSkyboxProjection(projection, nearClip);
        device->SetProjectionMatrix(projection);
    }
    SetupSkyboxLighting(*device);
    Shader* shader = material->GetShader();
    // Exactly six passes and no lit mode in any sub-shader select the faces, where pass and face
    // numbers match. Six passes with a lit one among them go to the sphere, which picks passes by
    // light mode.
    if (material->GetPassCount() == 6 && shader != nullptr && !ShaderHasLitPass(*shader))
        for (int face = 0; face < 6; ++face)
            DrawSkyboxFace(material, face);
    else
        DrawSkyboxSphere(material);
}
