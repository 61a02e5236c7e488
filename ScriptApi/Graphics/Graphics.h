// Script API: Graphics (blits, mesh drawing without a renderer, render targets, textures drawn
// in screen pixels) and GL (immediate-mode primitives and the device matrices), with the two
// attributes that mark image-effect methods. Every call draws at once on the current target.
#pragma once

#include "ScriptApi/Material/Material.h"
#include "ScriptApi/Sprite/Sprite.h"

namespace VeltoEngine
{
// Declares static entry points that scripts and engine code call without an instance, together
// with the enum, constants and argument struct they need. Overloads come in families that differ
// by the trailing or middle arguments left out, and end in one full form. Mesh and Camera are only
// named here, which is enough for Ref parameters in declarations; code that looks inside them must
// include their own headers. Immediate-mode drawing sends vertices between GL::Begin and GL::End.
struct Mesh;
struct Camera;

struct ImageEffectTransformsToLDR : System::Attribute {};
struct ImageEffectOpaque : System::Attribute {};

// The numbers are cast to int32_t and sent to the engine as they are, so they must not be
// renumbered. The value 1 is unused.
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// The arguments of Graphics.DrawTexture, passed by reference to the engine.
struct InternalDrawTextureArguments
{
    Rect screenRect;
    // A plain pointer that owns nothing; the caller keeps the texture alive during the call. The
    // same holds for mat.
    Texture* texture;
    Rect sourceRect;
    // The four borders are adjacent int32_t values in the order left, right, top, bottom, which is
    // also the parameter order of DrawTexture.
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    Color32 color;
    Material* mat;
};

struct Graphics : ManagedObject
{
    static void DrawMeshNow(Ref<Mesh> mesh, const Matrix4x4& matrix);
    static void DrawMeshNow(Ref<Mesh> mesh, const Matrix4x4& matrix, int32_t materialIndex);
    static void DrawProceduralIndirect(MeshTopology topology, Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset);
    static void DrawTexture(const Rect& screenRect, Ref<Texture> texture);
    static void DrawTexture(const Rect& screenRect, Ref<Texture> texture, Ref<Material> mat);
    static void DrawTexture(const Rect& screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, Ref<Material> mat);
    static void DrawTexture(const Rect& screenRect, Ref<Texture> texture, const Rect& sourceRect, int32_t leftBorder,
                            int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, const Color& color, Ref<Material> mat);
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest);
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat);
    static void Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass);
    static void BlitMultiTap(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, Ref<System::Array<Vector2>> offsets);
    static void SetRenderTarget(Ref<RenderTexture> rt);
    static void SetRenderTarget(Ref<RenderTexture> rt, int32_t mipLevel, int32_t face);
    static void SetRenderTarget(const RenderBuffer& colorBuffer, const RenderBuffer& depthBuffer);
    static void SetRandomWriteTarget(int32_t index, Ref<ComputeBuffer> uav);
    static void ClearRandomWriteTargets();
};

struct GL : ManagedObject
{
    // These match OpenGL's primitive numbers and are meant for Begin. They are not MeshTopology
    // values: quads are 7 here and 2 there.
    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    // Unpacks the vector and goes through Vertex3, so it needs no internal call of its own.
    static void Vertex(const Vector3& v) { Vertex3(v.x, v.y, v.z); }
    static void TexCoord2(float x, float y);
    static void MultiTexCoord2(int32_t unit, float x, float y);
    static void Begin(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void LoadProjectionMatrix(const Matrix4x4& mat);
    static void LoadIdentity();
    static void PushMatrix();
    static void PopMatrix();
    static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& proj, bool renderIntoTexture);
    static void Clear(bool clearDepth, bool clearColor, const Color& backgroundColor);
    static void Clear(bool clearDepth, bool clearColor, const Color& backgroundColor, float depth);
    static void ClearWithSkybox(bool clearDepth, Ref<Camera> camera);
};
}
