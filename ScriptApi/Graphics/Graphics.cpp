// Script API: Graphics and GL, forwarding to their internal calls; the short overloads fill in
// the defaults.
#include "ScriptApi/Graphics/Graphics.h"

#include "ScriptApi/Mesh/Mesh.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Holds one internal-call cell per engine entry point, and the Graphics and GL methods forward to
// these cells. A method turns its Ref arguments into raw pointers with Get(), passes flags as
// int32_t, and calls its cell. The shorter overloads hold no logic: they add defaults and call the
// longest overload of the same name, so behaviour changes belong in that last one. The drawing and
// clearing functions keep no state here. The registration objects at the end describe the
// attribute classes, the topology enum, the argument struct and a few methods to the managed side.
#define VELTO_GRAPHICS_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Graphics::" name)
// The macro joins the class prefix to the name by literal concatenation, so the name has to be a
// string literal. The commas in the function type sit inside parentheses, which lets the
// preprocessor take the whole type as one macro argument. The type and the signature text are not
// checked against each other by the compiler; change both together.
VELTO_GRAPHICS_CALL(s_DrawMeshNow, void (*)(ManagedObject*, const Matrix4x4&, int32_t),
                    "INTERNAL_CALL_Internal_DrawMeshNow2(VeltoEngine.Mesh,VeltoEngine.Matrix4x4&,System.Int32)");
VELTO_GRAPHICS_CALL(s_DrawProceduralIndirect, void (*)(int32_t, ComputeBuffer*, int32_t),
                    "DrawProceduralIndirect(VeltoEngine.MeshTopology,VeltoEngine.ComputeBuffer,System.Int32)");
// The managed signature has a struct by reference, so the cell takes a C++ reference to a struct
// whose fields must be laid out as the engine reads them.
VELTO_GRAPHICS_CALL(s_DrawTexture, void (*)(InternalDrawTextureArguments&),
                    "DrawTexture(VeltoEngine.InternalDrawTextureArguments&)");
VELTO_GRAPHICS_CALL(s_Blit, void (*)(Texture*, RenderTexture*), "Blit(VeltoEngine.Texture,VeltoEngine.RenderTexture)");
// The last parameter is System.Boolean in the signature and int32_t in the function type; flags
// cross this boundary as 0 or 1 in a full integer.
VELTO_GRAPHICS_CALL(s_BlitMaterial, void (*)(Texture*, RenderTexture*, Material*, int32_t, int32_t),
                    "Internal_BlitMaterial(VeltoEngine.Texture,VeltoEngine.RenderTexture,VeltoEngine.Material,System.Int32,"
                    "System.Boolean)");
VELTO_GRAPHICS_CALL(s_BlitMultiTap, void (*)(Texture*, RenderTexture*, Material*, ManagedObject*),
                    "Internal_BlitMultiTap(VeltoEngine.Texture,VeltoEngine.RenderTexture,VeltoEngine.Material,"
                    "VeltoEngine.Vector2[])");
VELTO_GRAPHICS_CALL(s_SetNullRT, void (*)(), "Internal_SetNullRT()");
VELTO_GRAPHICS_CALL(s_SetRTSimple, void (*)(const RenderBuffer&, const RenderBuffer&, int32_t, int32_t),
                    "Internal_SetRTSimple(VeltoEngine.RenderBuffer&,VeltoEngine.RenderBuffer&,System.Int32,System.Int32)");
VELTO_GRAPHICS_CALL(s_SetRandomWriteTarget, void (*)(int32_t, ComputeBuffer*),
                    "Internal_SetRandomWriteTargetBuffer(System.Int32,VeltoEngine.ComputeBuffer)");
VELTO_GRAPHICS_CALL(s_ClearRandomWriteTargets, void (*)(), "ClearRandomWriteTargets()");
#undef VELTO_GRAPHICS_CALL

#define VELTO_GL_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.GL::" name)
VELTO_GL_CALL(s_Vertex3, void (*)(float, float, float), "Vertex3(System.Single,System.Single,System.Single)");
VELTO_GL_CALL(s_TexCoord2, void (*)(float, float), "TexCoord2(System.Single,System.Single)");
VELTO_GL_CALL(s_MultiTexCoord2, void (*)(int32_t, float, float), "MultiTexCoord2(System.Int32,System.Single,System.Single)");
VELTO_GL_CALL(s_Begin, void (*)(int32_t), "Begin(System.Int32)");
VELTO_GL_CALL(s_End, void (*)(), "End()");
VELTO_GL_CALL(s_LoadOrtho, void (*)(), "LoadOrtho()");
VELTO_GL_CALL(s_LoadProjectionMatrix, void (*)(const Matrix4x4&), "INTERNAL_CALL_LoadProjectionMatrix(VeltoEngine.Matrix4x4&)");
VELTO_GL_CALL(s_LoadIdentity, void (*)(), "LoadIdentity()");
VELTO_GL_CALL(s_PushMatrix, void (*)(), "PushMatrix()");
VELTO_GL_CALL(s_PopMatrix, void (*)(), "PopMatrix()");
// The matrix comes back by value, while the input goes in by reference.
VELTO_GL_CALL(s_GetGPUProjectionMatrix, Matrix4x4 (*)(const Matrix4x4&, int32_t),
              "INTERNAL_CALL_GetGPUProjectionMatrix(VeltoEngine.Matrix4x4&,System.Boolean)");
// Both flags are widened to int32_t, and the colour goes by reference, as the & in the signature
// text shows.
VELTO_GL_CALL(s_Clear, void (*)(int32_t, int32_t, const Color&, float),
              "INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,VeltoEngine.Color&,System.Single)");
VELTO_GL_CALL(s_ClearWithSkybox, void (*)(int32_t, ManagedObject*), "ClearWithSkybox(System.Boolean,VeltoEngine.Camera)");
#undef VELTO_GL_CALL
}

// Passes -1 as the material index; this layer gives it no meaning of its own and hands it on
// unchanged.
void Graphics::DrawMeshNow(Ref<Mesh> mesh, const Matrix4x4& matrix) { DrawMeshNow(mesh, matrix, -1); }
void Graphics::DrawMeshNow(Ref<Mesh> mesh, const Matrix4x4& matrix, int32_t materialIndex)
{
    s_DrawMeshNow(mesh.Get(), matrix, materialIndex);
}
void Graphics::DrawProceduralIndirect(MeshTopology topology, Ref<ComputeBuffer> bufferWithArgs, int32_t argsOffset)
{
    // The enum value itself is sent, so the numbers in MeshTopology are part of the contract with
    // the engine.
    s_DrawProceduralIndirect(int32_t(topology), bufferWithArgs.Get(), argsOffset);
}
// First step of a chain: this adds a null material, the next adds four zero borders, the next the
// full source rectangle and a half-grey colour, and the last one makes the call.
void Graphics::DrawTexture(const Rect& screenRect, Ref<Texture> texture) { DrawTexture(screenRect, texture, nullptr); }
void Graphics::DrawTexture(const Rect& screenRect, Ref<Texture> texture, Ref<Material> mat)
{
    DrawTexture(screenRect, texture, 0, 0, 0, 0, mat);
}
void Graphics::DrawTexture(const Rect& screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder,
                           int32_t topBorder, int32_t bottomBorder, Ref<Material> mat)
{
    // Rect(0, 0, 1, 1) selects the whole texture in normalised coordinates. The default tint is
    // 0.5 in all four channels, not white, so a caller who passes an explicit colour should not
    // expect white to look the same as leaving it out.
    DrawTexture(screenRect, texture, Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder,
                Color(0.5f, 0.5f, 0.5f, 0.5f), mat);
}
void Graphics::DrawTexture(const Rect& screenRect, Ref<Texture> texture, const Rect& sourceRect, int32_t leftBorder,
                           int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, const Color& color, Ref<Material> mat)
{
    // The struct lives on the stack and is filled field by field. A field added to it later must
    // be assigned here too, or the engine would read an indeterminate value.
    InternalDrawTextureArguments arguments;
    arguments.screenRect = screenRect;
    // Raw pointers go into the struct; the Ref parameters of this method still hold the objects
    // while the call runs.
    arguments.texture = texture.Get();
    arguments.sourceRect = sourceRect;
    arguments.leftBorder = leftBorder;
    arguments.rightBorder = rightBorder;
    arguments.topBorder = topBorder;
    arguments.bottomBorder = bottomBorder;
    // The float colour is converted to Color32 here, so the engine receives the packed form.
    arguments.color = Color32(color);
    arguments.mat = mat.Get();
    s_DrawTexture(arguments);
}
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest) { s_Blit(source.Get(), dest.Get()); }
// Uses pass -1 for the overload without a pass, and goes through the material call. The
// two-argument Blit above uses a different engine entry point.
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat) { Blit(source, dest, mat, -1); }
void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, int32_t pass)
{
    // The trailing 1 is the System.Boolean argument of Internal_BlitMaterial, fixed to true for
    // blits made through this method.
    s_BlitMaterial(source.Get(), dest.Get(), mat.Get(), pass, 1);
}
void Graphics::BlitMultiTap(Ref<Texture> source, Ref<RenderTexture> dest, Ref<Material> mat, Ref<System::Array<Vector2>> offsets)
{
    // The offsets array is handed over as the managed array object itself, with no copy of its
    // elements made here.
    s_BlitMultiTap(source.Get(), dest.Get(), mat.Get(), offsets.Get());
}
// Mip level 0 and face -1 are the same defaults that the two-buffer overload passes.
void Graphics::SetRenderTarget(Ref<RenderTexture> rt) { SetRenderTarget(rt, 0, -1); }
void Graphics::SetRenderTarget(Ref<RenderTexture> rt, int32_t mipLevel, int32_t face)
{
    // The test goes through op_Implicit, the engine's own truth test for objects, and not through
    // the reference alone. When it fails, the target is reset by the separate call without
    // arguments, and mipLevel and face are ignored. The buffers are read from rt only after the
    // test has passed.
    if (Object::op_Implicit(rt))
        s_SetRTSimple(rt->get_colorBuffer(), rt->get_depthBuffer(), mipLevel, face);
    else
        s_SetNullRT();
}
void Graphics::SetRenderTarget(const RenderBuffer& colorBuffer, const RenderBuffer& depthBuffer)
{
    s_SetRTSimple(colorBuffer, depthBuffer, 0, -1);
}
void Graphics::SetRandomWriteTarget(int32_t index, Ref<ComputeBuffer> uav) { s_SetRandomWriteTarget(index, uav.Get()); }
void Graphics::ClearRandomWriteTargets() { s_ClearRandomWriteTargets(); }

void GL::Vertex3(float x, float y, float z) { s_Vertex3(x, y, z); }
void GL::TexCoord2(float x, float y) { s_TexCoord2(x, y); }
void GL::MultiTexCoord2(int32_t unit, float x, float y) { s_MultiTexCoord2(unit, x, y); }
void GL::Begin(int32_t mode) { s_Begin(mode); }
void GL::End() { s_End(); }
void GL::LoadOrtho() { s_LoadOrtho(); }
void GL::LoadProjectionMatrix(const Matrix4x4& mat) { s_LoadProjectionMatrix(mat); }
void GL::LoadIdentity() { s_LoadIdentity(); }
void GL::PushMatrix() { s_PushMatrix(); }
void GL::PopMatrix() { s_PopMatrix(); }
Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& proj, bool renderIntoTexture)
{
    return s_GetGPUProjectionMatrix(proj, renderIntoTexture);
}
// Depth is cleared to 1.0 unless the caller gives another value.
void GL::Clear(bool clearDepth, bool clearColor, const Color& backgroundColor) { Clear(clearDepth, clearColor, backgroundColor, 1.0f); }
void GL::Clear(bool clearDepth, bool clearColor, const Color& backgroundColor, float depth)
{
    s_Clear(clearDepth, clearColor, backgroundColor, depth);
}
void GL::ClearWithSkybox(bool clearDepth, Ref<Camera> camera)
{
    // Camera is only forward-declared in Graphics.h, hence the reinterpret_cast. It does not
    // adjust the pointer, so it relies on the ManagedObject part lying at the start of a Camera.
    s_ClearWithSkybox(clearDepth, reinterpret_cast<ManagedObject*>(camera.Get()));
}

namespace
{
// The null builder means that no members are registered; the attribute serves as a plain marker.
ManagedClassRegistration<ImageEffectTransformsToLDR, System::Attribute> s_ToLDR(kManagedEngineImageName, "VeltoEngine",
                                                                               "ImageEffectTransformsToLDR", nullptr);
ManagedClassRegistration<ImageEffectOpaque, System::Attribute> s_Opaque(kManagedEngineImageName, "VeltoEngine",
                                                                       "ImageEffectOpaque", nullptr);
ManagedEnumRegistration<MeshTopology> s_MeshTopology(kManagedEngineImageName, "VeltoEngine", "MeshTopology");
ManagedValueTypeRegistration<InternalDrawTextureArguments> s_DrawTextureArguments(
    kManagedEngineImageName, "VeltoEngine", "InternalDrawTextureArguments", [](ManagedClassBuilder<InternalDrawTextureArguments>& c) {
        // The strings are the managed field names, paired with the C++ members by member pointer.
        // The order follows the struct declaration; a field added there needs an entry here as
        // well.
        c.Field("screenRect", &InternalDrawTextureArguments::screenRect)
            .Field("texture", &InternalDrawTextureArguments::texture)
            .Field("sourceRect", &InternalDrawTextureArguments::sourceRect)
            .Field("leftBorder", &InternalDrawTextureArguments::leftBorder)
            .Field("rightBorder", &InternalDrawTextureArguments::rightBorder)
            .Field("topBorder", &InternalDrawTextureArguments::topBorder)
            .Field("bottomBorder", &InternalDrawTextureArguments::bottomBorder)
            .Field("color", &InternalDrawTextureArguments::color)
            .Field("mat", &InternalDrawTextureArguments::mat);
    });
ManagedClassRegistration<Graphics> s_Graphics(kManagedEngineImageName, "VeltoEngine", "Graphics", [](ManagedClassBuilder<Graphics>& c) {
    // This method has one overload, so its address can be taken directly. An overloaded name such
    // as Blit would need a cast to choose the signature.
    c.Method("ClearRandomWriteTargets", &Graphics::ClearRandomWriteTargets);
});
ManagedClassRegistration<GL> s_GL(kManagedEngineImageName, "VeltoEngine", "GL", [](ManagedClassBuilder<GL>& c) {
    // The seven names listed here each have a single overload in GL, unlike Clear, so no cast is
    // needed to take their addresses.
    c.Method("Vertex3", &GL::Vertex3)
        .Method("TexCoord2", &GL::TexCoord2)
        .Method("Begin", &GL::Begin)
        .Method("End", &GL::End)
        .Method("LoadOrtho", &GL::LoadOrtho)
        .Method("PushMatrix", &GL::PushMatrix)
        .Method("PopMatrix", &GL::PopMatrix);
});
}
}

VELTO_SCRIPT_API_UNIT(Graphics)
