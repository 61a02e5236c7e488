// Script API bindings of VeltoEngine.Graphics and VeltoEngine.GL: direct drawing at once on the
// device's current target, matrices and pass.
#include "Runtime/Bindings/GraphicsBindings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Lighting/MatrixStack.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
using Velto::Material;

// Graphics

void DrawMeshNowBody(ScriptingObjectPtr meshObject, const Matrix4x4f& matrix, int32_t subMesh)
{
    Mesh& mesh = ScriptingObjectToNative<Mesh>(meshObject);
    const ShaderChannelBindings* channels = GetScriptCurrentPassChannels();
    if (!channels)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    if (subMesh != -1 && subMesh >= mesh.GetSubMeshCount())
        subMesh = mesh.GetSubMeshCount() - 1;
    DrawMeshNow(*channels, mesh, matrix, subMesh);
}

ComputeBuffer* BufferOf(ScriptingObjectPtr buffer)
{
    return buffer ? *reinterpret_cast<ComputeBuffer**>(reinterpret_cast<char*>(buffer) + kManagedObjectHeaderSize) : nullptr;
}

void DrawProceduralIndirectBody(int32_t topology, ScriptingObjectPtr buffer, int32_t argsOffset)
{
    ComputeBuffer* native = BufferOf(buffer);
    if (!native)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    DrawProceduralIndirectChecked(topology, native->GetBufferHandle(), uint32_t(argsOffset));
}

struct DrawTextureArguments
{
    Rectf screenRect;
    ScriptingObjectPtr texture;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    ColorRGBA32 color;
    ScriptingObjectPtr material;
};

void DrawTextureBody(DrawTextureArguments& arguments)
{
    DrawGUITexture(arguments.screenRect, ScriptingObjectToNativeOrNull<Texture>(arguments.texture), arguments.sourceRect,
                   arguments.leftBorder, arguments.rightBorder, arguments.topBorder, arguments.bottomBorder, arguments.color,
                   ScriptingObjectToNativeOrNull<Material>(arguments.material));
}

void BlitMaterialBody(ScriptingObjectPtr sourceObject, ScriptingObjectPtr destObject, ScriptingObjectPtr materialObject,
                      int32_t pass, ScriptingBool setRT)
{
    Material* material = ScriptingObjectToNativeOrNull<Material>(materialObject);
    if (!material)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    GraphicsBlit(ScriptingObjectToNativeOrNull<Texture>(sourceObject), ScriptingObjectToNativeOrNull<RenderTexture>(destObject),
                 *material, pass, setRT, -1);
}

void BlitBody(ScriptingObjectPtr sourceObject, ScriptingObjectPtr destObject)
{
    CopyToTarget(ScriptingObjectToNativeOrNull<Texture>(sourceObject), ScriptingObjectToNativeOrNull<RenderTexture>(destObject));
}

void BlitMultiTapBody(ScriptingObjectPtr sourceObject, ScriptingObjectPtr destObject, ScriptingObjectPtr materialObject,
                      ScriptingArrayPtr offsets)
{
    Material* material = ScriptingObjectToNativeOrNull<Material>(materialObject);
    if (!material)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    if (!offsets)
    {
        ErrorString("Graphics.BlitMultiTap: offsets is null");
        return;
    }
    const int tapCount = int(std::min<uint64_t>(ManagedArrayGetLength(offsets), 8));
    const Vector2f* taps = tapCount ? static_cast<const Vector2f*>(ManagedArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    GraphicsBlitMultiTap(ScriptingObjectToNativeOrNull<Texture>(sourceObject),
                         ScriptingObjectToNativeOrNull<RenderTexture>(destObject), *material, tapCount, taps, -1);
}

void SetNullRT() { RenderTexture::SetActive(nullptr); }

void SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mipLevel, int32_t face)
{
    const bool colorFromTexture = color.textureInstanceID != 0;
    const bool depthFromTexture = depth.textureInstanceID != 0;
    if (colorFromTexture && !depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth "
                    "buffer from the screen.");
        return;
    }
    if (!colorFromTexture && depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color "
                    "buffer from the screen.");
        return;
    }
    SetRenderTargetFromBuffers(color, depth, mipLevel, face);
}

void SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr buffer)
{
    ComputeBuffer& native = ScriptingHandleToNative<ComputeBuffer>(buffer);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetRandomWriteTargetBuffer(index, native.GetBufferHandle());
}

void ClearRandomWriteTargets()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->ClearRandomWriteTargets();
}

// GL

GfxDevice* Device() { return GetUncheckedGfxDevice(); }

void Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = Device())
        device->ImmediateVertex(x, y, z);
}
void TexCoord2(float x, float y)
{
    if (GfxDevice* device = Device())
        device->ImmediateTexCoordAll(x, y, 0);
}
void MultiTexCoord2(int32_t unit, float x, float y)
{
    if (GfxDevice* device = Device())
        device->ImmediateTexCoord(unit, x, y, 0);
}
void Begin(int32_t mode)
{
    int shape;
    switch (mode)
    {
        case 1: shape = kPrimitiveLines; break;
        case 4: shape = kPrimitiveTriangles; break;
        case 5: shape = kPrimitiveTriangleStrip; break;
        case 7: shape = kPrimitiveQuads; break;
        default: RaiseEngineException("%s", "Invalid mode for GL.Begin");
    }
    if (GfxDevice* device = Device())
        device->ImmediateBegin(shape, GetScriptCurrentPassChannels());
}
void End()
{
    if (GfxDevice* device = Device())
        device->ImmediateEnd();
}
void LoadOrtho()
{
    if (GfxDevice* device = Device())
        LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
}
void LoadProjectionMatrix(const Matrix4x4f& matrix)
{
    if (GfxDevice* device = Device())
        device->SetProjectionMatrix(matrix);
}
void LoadIdentity()
{
    if (GfxDevice* device = Device())
        device->SetViewMatrix(Matrix4x4f().GetPtr());
}
void PushMatrix()
{
    if (GfxDevice* device = Device())
        GLPushMatrix(*device);
}
void PopMatrix()
{
    if (GfxDevice* device = Device())
        GLPopMatrix(*device);
}
Matrix4x4f GetGPUProjectionMatrix(const Matrix4x4f& matrix, ScriptingBool renderIntoTexture)
{
    Matrix4x4f result = matrix;
    if (GfxDevice* device = Device())
        device->CalculateDeviceProjectionMatrix(result, device->UsesOpenGLDepthRange(), renderIntoTexture != 0);
    return result;
}
void ClearBody(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBA& color, float depth)
{
    int flags = 0;
    if (clearColor)
        flags |= kGfxClearColor;
    if (clearDepth)
        flags |= kGfxClearDepth | kGfxClearStencil;
    const float values[4] = {color.r, color.g, color.b, color.a};
    GraphicsHelper::Clear(flags, values, 0, nullptr, depth);
}
void ClearWithSkybox(ScriptingBool clearDepth, ScriptingObjectPtr cameraObject)
{
    Camera* camera = ScriptingObjectToNativeOrNull<Camera>(cameraObject);
    GfxDevice* device = Device();
    Material* skybox = camera ? camera->GetSkyboxMaterial() : nullptr;
    if (!skybox || !device)
        return;
    device->SetProjectionMatrix(camera->GetProjectionMatrix());
    device->SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    if (clearDepth)
    {
        const float black[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, black, 0, nullptr, 1.0f);
    }
    RenderSkyboxMaterial(skybox, *camera);
}
}

void ResetGfxStateForPlugins()
{
    GfxDevice* device = Device();
    if (!device)
        return;
    GLPushMatrix(*device);
    device->InvalidateState();
    GLPopMatrix(*device);
}

void RegisterBindings_Graphics()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", &DrawMeshNowBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::DrawProceduralIndirect", &DrawProceduralIndirectBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::DrawTexture", &DrawTextureBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Blit", &BlitBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Internal_BlitMaterial", &BlitMaterialBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Internal_BlitMultiTap", &BlitMultiTapBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Internal_SetNullRT", &SetNullRT),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Internal_SetRTSimple", &SetRTSimple),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::Internal_SetRandomWriteTargetBuffer", &SetRandomWriteTargetBuffer),
        VELTO_INTERNAL_CALL("VeltoEngine.Graphics::ClearRandomWriteTargets", &ClearRandomWriteTargets),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::Vertex3", &Vertex3),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::TexCoord2", &TexCoord2),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::MultiTexCoord2", &MultiTexCoord2),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::Begin", &Begin),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::End", &End),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::LoadOrtho", &LoadOrtho),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", &LoadProjectionMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::LoadIdentity", &LoadIdentity),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::PushMatrix", &PushMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::PopMatrix", &PopMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix", &GetGPUProjectionMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::INTERNAL_CALL_Internal_Clear", &ClearBody),
        VELTO_INTERNAL_CALL("VeltoEngine.GL::ClearWithSkybox", &ClearWithSkybox),
    };
    RegisterInternalCallList(kCalls);
}
