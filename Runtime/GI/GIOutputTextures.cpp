/*
 * Creates the engine textures that GI results are written into and draws the debug overlay that
 * shows them. Both creators take one path: produce the object, hide it, allocate its images, then
 * zero and upload them, with null returned when the allocation fails. The drawing half uses three
 * materials kept in file-level slots and made on first use. A material getter fills in its values,
 * applies the pass and hands back the channel bindings that immediate-mode drawing needs, so null
 * bindings mean that the part is skipped. The drawing functions borrow the device's viewport and
 * matrices and put them back before they return.
 */
#include "Runtime/GI/GIOutputTextures.h"

#include <algorithm>
#include <cstring>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GI/GISceneMapping.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Clears the pixels in main memory first and uploads afterwards, so that the device's copy is
// black as well. The unshare has to precede the write, or pixel data shared with another texture
// would be zeroed along with this one.
void ClearAndUpload(Texture2D& texture)
{
    texture.UnshareTextureData();
    // Image size times image count covers the whole block starting at image 0, so the six faces of
    // a cubemap are cleared by the same single call.
    if (SharedTextureData* data = texture.GetTextureData())
        std::memset(data->GetImageData(0), 0, size_t(data->GetImageSize()) * size_t(data->GetImageCount()));
    texture.UpdateImageData();
}
}  // namespace

Texture2D* CreateGISystemTexture(int width, int height, int textureFormat, int lightmapFormat, const char* name)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::GI);
    texture->Reset();
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, textureFormat, 0, 1))
    {
        // The half-made object is destroyed here, so a null result leaves the caller with nothing
        // to clean up.
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    // The lightmap format is kept as the texture's usage mode. The GI manager passes 2 for its
    // RGBM textures and 0 for the directionality texture.
    texture->SetUsageMode(lightmapFormat);
    ClearAndUpload(*texture);
    return texture;
}

Cubemap* CreateGICubemap(int faceSize, int textureFormat, int lightmapFormat, bool mipmaps)
{
    Cubemap* cubemap = Object::Produce<Cubemap>(MemoryLabel::GI);
    cubemap->Reset();
    cubemap->SetHideFlags(kGITextureHideFlags);
    if (!cubemap->InitTexture(faceSize, faceSize, textureFormat, mipmaps ? kTextureCreateMipmap : 0, 6))
    {
        DeleteObject(cubemap);
        return nullptr;
    }
    cubemap->SetName("Velto GI cubemap");
    cubemap->SetUsageMode(lightmapFormat);
    cubemap->SetFilterMode(2);
    ClearAndUpload(*cubemap);
    return cubemap;
}

// With a scale, the height is the smaller of what the screen's width and height allow, and the
// width follows from the aspect. For a 256 x 128 texture at scale 0.5 on a 1000 x 800 screen,
// byWidth is 990.5 * 0.5 cut to 495, then * 0.5 cut to 247; byHeight is 395. The result is 494 x
// 247.
GIDebugTextureRects ComputeGIDebugTextureRects(int textureWidth, int textureHeight, float scale, const Rectf& screen)
{
    int width = textureWidth, height = textureHeight;
    // Without a scale the texture keeps its own size. The width test also keeps the aspect
    // division below away from zero.
    if (scale > 0 && textureWidth > 0)
    {
        const float aspect = float(textureHeight) / float(textureWidth);
        const int byWidth = int(float(int(float(int(screen.width) - 10) + 0.5f) * scale) * aspect);
        const int byHeight = int((float(int(screen.height) - 10) + 0.5f) * scale);
        height = std::min(byWidth, byHeight);
        // A texture without height has aspect 0 and gets width 0 instead of a division by zero.
        width = aspect > 0 ? int(float(height) / aspect) : 0;
    }
    const int x = int(screen.x);
    return { { x + 5, 5, width, height }, { x + 4, 4, width + 2, height + 2 } };
}

// The first decode value stays -1 unless the kind is 2, 3 or 5. Kind 2 in gamma space, for
// example, gives (97, 1, 0, 0) with the linear conversion switched on, while kind 6 keeps -1 and
// just selects the static UV1.
GIDebugTextureDecode GetGIDebugTextureDecode(int kind, bool gamma)
{
    GIDebugTextureDecode decode;
    float x = -1;
    if (kind == 2 || kind == 3)
    {
        x = kind == 2 ? 97.0f : 5.0f;
        decode.convertToLinearSpace = gamma ? 1.0f : 0.0f;
    }
    else if (kind == 5)
        x = 5;
    decode.decodeHDR = Vector4f(x, 1, 0, 0);
    decode.staticUV1 = kind == 5 || kind == 6 ? 1.0f : 0.0f;
    return decode;
}

namespace
{
const ColorRGBA kUVLayoutColor(125 / 255.0f, 176 / 255.0f, 250 / 255.0f, 95 / 255.0f);
const ColorRGBA kScaledBorderColor(1, 1, 1, 1);
const ColorRGBA kBorderColor(242 / 255.0f, 184 / 255.0f, 68 / 255.0f, 1);

// Made once the shader is found and kept for the run; retried while it is missing.
Velto::Material* DebugMaterial(Velto::Material*& slot, const char* shaderName)
{
    if (!slot)
        slot = CreateHiddenShaderMaterial(shaderName);
    return slot;
}

Velto::Material* s_ColorMaterial = nullptr;
Velto::Material* s_TextureMaterial = nullptr;
Velto::Material* s_UVLayoutMaterial = nullptr;

const FastPropertyName& ColorName()
{
    static const FastPropertyName s_Name("_Color");
    return s_Name;
}
const FastPropertyName& StaticUV1Name()
{
    static const FastPropertyName s_Name("_StaticUV1");
    return s_Name;
}

// The corners double as texture coordinates. Under the overlay's projection, which runs from 0 to
// 1 with y pointing down, the quad fills the current viewport, so callers place it by setting the
// viewport.
void DrawUnitQuad(GfxDevice& device, const ShaderChannelBindings* channels)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const float* c : corners)
    {
        // The coordinate comes before its vertex, because immediate mode emits a vertex with the
        // attributes current at that moment.
        device.ImmediateTexCoordAll(c[0], c[1], 0);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
}

// Relies on the caller having left the viewport on the texture's rectangle; otherwise the layout
// would land beside the picture it belongs to.
void DrawUVLayout(GfxDevice& device, Renderer& renderer, int uvSet)
{
    Vector4f st(1, 1, 0, 0);
    // The identity (1, 1, 0, 0) remains when UV set 1 has no lightmap settings or no record for
    // this renderer, and when UV set 0 belongs to a statically batched renderer.
    if (uvSet == 1)
    {
        if (LightmapSettings* settings = GetLightmapSettingsPtr())
            if (const RealtimeGIRendererInformation* record =
                    FindRendererInformation(settings->GetRealtimeGISceneMapping(), renderer.GetInstanceID()))
                st = GetRendererDynamicLightmapST(&renderer, *record);
    }
    else if (uvSet == 0 && renderer.GetStaticBatchKey() == 0)
        st = renderer.m_LightmapTilingOffset;
    const ShaderChannelBindings* channels = GetGIDebugUVLayoutMaterial(kUVLayoutColor, st, uvSet);
    if (!channels)
        return;
    // Switched on after the null check, so the early return cannot leave the device in wireframe
    // mode.
    device.SetWireframe(true);
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        renderer.Render(renderer.GetSubsetIndex(i), *channels);
    device.SetWireframe(false);
}
}  // namespace

void SetGIDebugLightmapST(const Vector4f& st)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightmapST, st);
        device->GetBuiltinParamValues().SetVectorParam(kShaderVecDynamicLightmapST, st);
    }
}

const ShaderChannelBindings* GetGIDebugColorMaterial(const ColorRGBA& color)
{
    Velto::Material* material = DebugMaterial(s_ColorMaterial, "Unlit/Color");
    if (!material)
        return nullptr;
    // Values go in before SetPass, which applies the material as it stands at that moment.
    material->SetColor(ColorName(), color);
    return material->SetPass(0, GetGlobalShaderState());
}

const ShaderChannelBindings* GetGIDebugTextureMaterial(Texture* texture, int kind, const Vector4f& st)
{
    Velto::Material* material = DebugMaterial(s_TextureMaterial, "Hidden/GIDebug/TextureUV");
    if (!material)
        return nullptr;
    static const FastPropertyName s_MainTex("_MainTex"), s_DecodeHDR("_Decode_HDR"),
        s_ConvertToLinear("_ConvertToLinearSpace");
    const GIDebugTextureDecode decode = GetGIDebugTextureDecode(kind, GetActiveColorSpace() == kGammaColorSpace);
    material->SetTexture(s_MainTex, texture ? texture->GetInstanceID() : 0);
    material->SetFloat(StaticUV1Name(), decode.staticUV1);
    material->SetColor(s_DecodeHDR,
                       ColorRGBA(decode.decodeHDR.x, decode.decodeHDR.y, decode.decodeHDR.z, decode.decodeHDR.w));
    material->SetFloat(s_ConvertToLinear, decode.convertToLinearSpace);
    SetGIDebugLightmapST(st);
    return material->SetPass(0, GetGlobalShaderState());
}

const ShaderChannelBindings* GetGIDebugUVLayoutMaterial(const ColorRGBA& color, const Vector4f& st, int uvSet)
{
    // Tested before the material and the built-ins are touched, so a call with -1 leaves the
    // previous scale-offset in place.
    if (uvSet == -1)
        return nullptr;
    Velto::Material* material = DebugMaterial(s_UVLayoutMaterial, "Hidden/GIDebug/UV1sAsPositions");
    if (!material)
        return nullptr;
    material->SetColor(ColorName(), color);
    material->SetFloat(StaticUV1Name(), uvSet == 0 ? 1.0f : 0.0f);
    SetGIDebugLightmapST(st);
    return material->SetPass(0, GetGlobalShaderState());
}

void CleanupGIDebugMaterials()
{
    for (Velto::Material** slot : {&s_ColorMaterial, &s_TextureMaterial, &s_UVLayoutMaterial})
    {
        // The slot must be nulled after the delete, because DebugMaterial hands out whatever
        // non-null pointer it finds there.
        if (*slot)
            DeleteObject(*slot);
        *slot = nullptr;
    }
}

void DrawGIDebugTexture(Texture* texture, int uvSet, Renderer* renderer, int kind, float scale)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!texture || !device)
        return;
    // The viewport is put back by hand at the end, the matrices when savedMatrices goes out of
    // scope. A new early return below this point would have to restore the viewport itself.
    const RectInt savedViewport = device->GetViewport();
    SavedDeviceMatrices savedMatrices(*device);

    const Rectf screen = FindCameraRegistry() ? GetCameraRegistry().GetWindowRect() : Rectf(0, 0, 0, 0);
    const GIDebugTextureRects rects =
        ComputeGIDebugTextureRects(texture->GetDataWidth(), texture->GetDataHeight(), scale, screen);
    Matrix4x4f projection;
    projection.SetOrtho(0, 1, 1, 0, -1, 1);
    device->SetProjectionMatrix(projection);
    const Matrix4x4f identity;
    device->SetViewMatrix(identity.GetPtr());
    device->SetWorldMatrix(identity.GetPtr());

    bool border = false, inner = false;
    if (const ShaderChannelBindings* channels = GetGIDebugColorMaterial(scale > 0 ? kScaledBorderColor : kBorderColor))
    {
        // The border goes first and the texture covers it except for a rim one pixel wide. The
        // flip works on a copy, so the computed rectangles stay unflipped.
        RectInt rect = rects.border;
        FlipRectForRenderTarget(*device, rect);
        device->SetViewport(rect);
        DrawUnitQuad(*device, channels);
        border = true;
    }
    if (const ShaderChannelBindings* channels = GetGIDebugTextureMaterial(texture, kind, Vector4f(1, 1, 0, 0)))
    {
        RectInt rect = rects.texture;
        FlipRectForRenderTarget(*device, rect);
        device->SetViewport(rect);
        DrawUnitQuad(*device, channels);
        inner = true;
    }
    // Needs the texture pass to have run, since that pass leaves the viewport the layout is drawn
    // into.
    if (border && inner && scale > 0 && renderer && renderer->IsDerivedFrom<MeshRenderer>())
        DrawUVLayout(*device, *renderer, uvSet);
    device->SetViewport(savedViewport);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return;
    // Held by value, since the device's matrix is replaced next. The corners are already in world
    // space, hence the identity; view and projection stay the caller's.
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f identity;
    device->SetWorldMatrix(identity.GetPtr());
    if (const ShaderChannelBindings* channels = GetGIDebugColorMaterial(kUVLayoutColor))
    {
        const Vector3f e = bounds.m_Extent * 1.01f;
        const Vector3f lo = bounds.m_Center - e, hi = bounds.m_Center + e;
        const Vector3f bottom[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
        const Vector3f top[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        device->ImmediateBegin(kPrimitiveLines, channels);
        auto line = [device](const Vector3f& a, const Vector3f& b) {
            device->ImmediateVertex(a.x, a.y, a.z);
            device->ImmediateVertex(b.x, b.y, b.z);
        };
        // The modulo closes the loop: for i = 3 the edge runs from corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i)
            line(bottom[i], bottom[(i + 1) % 4]);
        for (int i = 0; i < 4; ++i)
            line(top[i], top[(i + 1) % 4]);
        // Corners with the same index share x and z, so pairing them gives the vertical edges.
        for (int i = 0; i < 4; ++i)
            line(bottom[i], top[i]);
        device->ImmediateEnd();
    }
    device->SetWorldMatrix(savedWorld.GetPtr());
}
