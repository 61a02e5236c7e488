// The sky behind the scene: a camera's skybox material drawn as a six-faced cube (one face per
// pass) or as a subdivided unit sphere, centred on the camera and at infinite depth; and the Skybox
// component (class 45) that gives a camera a sky of its own.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace Velto
{
class Material;
}
class Camera;
class GfxDevice;
class Light;
class Shader;
struct VertexBuffer;

class Skybox : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Skybox, 45, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Skybox(MemoryLabel label) : Behaviour(label) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}
    Velto::Material* GetMaterial() const;
    void SetMaterial(Velto::Material* material);

    PPtr<Velto::Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

void RegisterClass_Skybox();

// The material of the game object's enabled skybox component, or null.
Velto::Material* GetSkyboxComponentMaterial(const Camera& camera);

// Draws the skybox for the camera; nothing for a null material. A stereo eye keeps its own
// projection and gets a sphere just inside the far plane.
void RenderSkyboxMaterial(Velto::Material* material, const Camera& camera);
void RenderSkyboxMaterial(Velto::Material* material, const Camera& camera, bool stereo);
// The light the skybox passes see: the sun's direction and colour, or (0, 0, -1) and black.
void SetupSkyboxLighting(GfxDevice& device);
void DrawSkyboxFace(Velto::Material* material, int face);
void DrawSkyboxSphere(Velto::Material* material);

// Whether any sub-shader of the shader has a lit pass (vertex, forward or prepass light modes).
bool ShaderHasLitPass(const Shader& shader);
// Centred on the camera: scaled to 10 x far, or for a stereo eye to 0.99 x far / sqrt(3).
Matrix4x4f GetSkyboxWorldMatrix(const Camera& camera, bool stereo);
// The far-at-infinity skybox projection from a projection with near plane nearClip.
void MakeSkyboxProjection(Matrix4x4f& projection, float nearClip);

// Built on first use, kept in device vertex buffers.
VertexBuffer* GetSkyboxFaceVertexBuffer();
VertexBuffer* GetSkyboxSphereVertexBuffer();
int GetSkyboxSphereVertexCount();
// Engine shutdown: deletes both buffers when a device exists, and forgets them.
void ReleaseSkyboxMeshes();

// 28-byte sphere vertex: position, colour (all bits set), texture coordinate = position.
struct SkyboxSphereVertex
{
    float x, y, z;
    uint32_t color;
    float u, v, w;
};
// 24-byte face vertex: position, colour, texture coordinate.
struct SkyboxFaceVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// The sphere's vertices (three uniform subdivisions of an octahedron, then two refinements near
// the horizon; horizonSteps limits those) and the 36 cube face vertices.
void BuildSkyboxSphereVertices(dynamic_array<SkyboxSphereVertex>& out, int horizonSteps = 2);
const SkyboxFaceVertex* GetSkyboxFaceVertices();
