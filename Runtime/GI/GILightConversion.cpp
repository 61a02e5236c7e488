/*
 * Turns engine lights and the scene's ambient surroundings into the linear values the GI kit takes
 * as input. A light is first copied into plain fields, and the arithmetic then works on those
 * fields alone. The environment is written as six square faces of four floats per texel, from a
 * rendered skybox, a three-colour gradient or one flat colour. Rendered and gradient faces share
 * ConvertFaceToLinear, and every path uses GammaToLinear.
 */
#include "Runtime/GI/GILightConversion.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ImageView.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"

// The kit numbers its types differently: engine types 1 and 2 become 2 and 1. The -1 for other
// types makes ConvertLightForGI reject the light.
int32_t GetGILightType(int32_t engineType)
{
    switch (engineType)
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return -1;
    }
}

// The table is built on the first call and lives as long as the program, so converted lights can
// share the pointer without owning it.
const float* GetGIFalloffTable()
{
    static const float* table = [] {
        static float entries[16];
        for (float& e : entries)
            e = 1.0f;  // the kit's default
        static const float kDistances[13] = { 0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                              0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                              0.13363062f, 0.10482848f, 0.07142857f };
        entries[0] = entries[1] = 0.0f;
        // Distances run from far to near and are squared for the attenuation function. Entry 8,
        // for example, is taken at 0.25, passed as 0.0625. Entries 0 and 1 stay zero and entry 15
        // keeps the default of 1.
        for (int i = 0; i < 13; ++i)
            entries[2 + i] = LightAttenuationNormalized(kDistances[i] * kDistances[i]);
        return entries;
    }();
    return table;
}

// Follows the sRGB curve below 1 and a plain 2.2 power from there on, because colours scaled by
// intensity can exceed 1. The two parts meet at 1, and 2 gives about 4.59. Negative input takes
// the straight segment, so pow never sees it.
float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

// Returns false for a light the kit should not get. In that case out.type has already been written
// and the rest of out is untouched, so the caller must not use it.
bool ConvertLightForGI(const GILightFields& light, GIKit::InputLight& out)
{
    out.type = GetGILightType(light.type);
    if (out.type < 0)
        return false;
    if (light.bounceIntensity == 0.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        out.position[i] = light.position[i];
    out.position[3] = 1.0f;
    // Type 2 shines the same way all round, so its direction is cleared, including the fourth
    // component.
    if (light.type == 2)
    {
        for (float& d : out.direction)
            d = 0.0f;
    }
    else
    {
        // This is the +Z axis turned by the rotation, which has to be a unit quaternion. No
        // rotation gives (0, 0, 1); a quarter turn about Y, (0, 0.707, 0, 0.707), gives (1, 0, 0).
        const float x = light.rotation[0], y = light.rotation[1], z = light.rotation[2], w = light.rotation[3];
        out.direction[0] = 2.0f * (x * z + w * y);
        out.direction[1] = 2.0f * (y * z - w * x);
        out.direction[2] = 1.0f - 2.0f * (x * x + y * y);
        out.direction[3] = 0.0f;
    }
    const float scale = light.intensity * light.bounceIntensity;
    // The scale is applied before the curve. A channel of 0.5 at scale 2 becomes 1, whereas
    // linearising first would give about 0.43. Alpha below is scaled but not linearised.
    for (int c = 0; c < 3; ++c)
        out.color[c] = GammaToLinear(light.color[c] * scale);
    out.color[3] = light.color[3] * scale;
    out.reserved = 0;
    out.range = light.range;
    if (light.type == 0)
    {
        const double kTwoPi = 6.283185307179586;
        // Both angles are full cone angles in radians. The inner one shrinks the tangent of the
        // half angle: for 90 degrees the tangent is 1, and 2 * atan(0.71875) gives about 1.246
        // against an outer 1.571.
        out.outerAngle = float(light.spotAngle / 360.0f * kTwoPi);
        out.innerAngle = float(2.0 * std::atan(0.71875 * std::tan(double(light.spotAngle * 0.5f) / 360.0 * kTwoPi)));
    }
    else
        out.outerAngle = out.innerAngle = 0.0f;
    out.falloff = GetGIFalloffTable();
    return true;
}

// Gathers a scene light's values and leaves all decisions to the overload above. Without a game
// object or transform, the rotation stays as GILightFields initialises it.
bool ConvertLightForGI(const Light& light, GIKit::InputLight& out)
{
    GILightFields fields;
    fields.type = light.m_Type;
    const Vector3f& position = light.GetWorldPosition();
    fields.position[0] = position.x;
    fields.position[1] = position.y;
    fields.position[2] = position.z;
    if (const GameObject* gameObject = light.GetGameObjectPtr())
        if (const Transform* transform = gameObject->QueryComponent<Transform>())
        {
            const Quaternionf q = transform->GetRotation();
            fields.rotation[0] = q.x;
            fields.rotation[1] = q.y;
            fields.rotation[2] = q.z;
            fields.rotation[3] = q.w;
        }
    for (int c = 0; c < 4; ++c)
        fields.color[c] = light.m_Color.GetPtr()[c];
    fields.intensity = light.m_Intensity;
    fields.bounceIntensity = light.m_BounceIntensity;
    fields.range = light.m_Range;
    fields.spotAngle = light.m_SpotAngle;
    return ConvertLightForGI(fields, out);
}

// Writes one face into its place in the cube at out. An unknown format, null data or an empty face
// leaves out unchanged and reports nothing.
void ConvertFaceToLinear(float* out, float intensity, const GIFaceImage& face, int faceIndex)
{
    if ((face.format != 5 && face.format != 6) || !face.data || face.edge <= 0)
        return;
    // Byte faces are always treated as gamma encoded. Float faces are left as they are in colour
    // space 1 and linearised in others.
    const bool linearise = face.format == 5 || GetActiveColorSpace() != 1;
    const float scale = GammaToLinear(intensity);
    const size_t edge = size_t(face.edge);
    for (size_t row = 0; row < edge; ++row)
    {
        // Rows are found through rowBytes, so a source with padding at the end of its rows also
        // works.
        const uint8_t* line = static_cast<const uint8_t*>(face.data) + row * size_t(face.rowBytes);
        for (size_t column = 0; column < edge; ++column)
        {
            float rgb[3];
            // Alpha comes first in both formats, so colour starts one byte in, or four bytes in
            // for floats.
            if (face.format == 5)
                for (int c = 0; c < 3; ++c)
                    rgb[c] = float(line[column * 4 + 1 + size_t(c)]) / 255.0f;
            else
                memcpy(rgb, line + column * 16 + 4, 12);
            // Faces follow one another, each row by row. With an edge of 8, face 2, row 1, column
            // 3 is texel 128 + 8 + 3 = 139, float 556.
            float* texel = out + (size_t(faceIndex) * edge * edge + row * edge + column) * 4;
            for (int c = 0; c < 3; ++c)
                texel[c] = (linearise ? GammaToLinear(rgb[c]) : rgb[c]) * scale;
            texel[3] = 1.0f;
        }
    }
}

namespace
{
// Rows of each face's view matrix, +X, -X, +Y, -Y, +Z, -Z. The view looks along minus its third
// row, so that row is minus the face's axis: each face sees the sky in its own direction.
const float kFaceBasis[6][3][3] = {
    { { 0, 0, -1 }, { 0, -1, 0 }, { -1, 0, 0 } }, { { 0, 0, 1 }, { 0, -1, 0 }, { 1, 0, 0 } },
    { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } },   { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } },
    { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } },  { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },
};
// The pass of a six-sided skybox that covers each face.
const int kSixSidedPasses[6] = { 2, 3, 4, 5, 0, 1 };

// Draws the sky once per cube face into a temporary target, reads each face back and converts it
// into out. Returns false when there is no usable device or neither target format could be
// captured; out may then hold some faces already.
bool CaptureSkybox(int edge, float* out, Velto::Material& skybox, const RenderSettings& settings)
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    if (!device || !RenderTexture::IsEnabled())
        return false;
    bool beganFrame = false;
    // The capture can run inside a caller's frame or outside one. It remembers which, so that it
    // ends just a frame it began itself.
    if (!device->IsInsideFrame())
    {
        device->BeginFrame();
        beganFrame = true;
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* previousTarget = RenderTexture::GetActive();
    const RectInt viewport = device->GetViewport();
    SavedDeviceMatrices matrices(*device);

    // The sun's direction with no colour.
    Vector3f sun(0, 0, -1);
    if (const Light* light = settings.GetSunLight())
        if (const GameObject* go = light->GetGameObjectPtr())
            if (const Transform* transform = go->QueryComponent<Transform>())
                sun = transform->TransformDirection(Vector3f(0, 0, -1));
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    static const int kLightPos = BuiltinVectorParamIndex("_WorldSpaceLightPos0");
    static const int kLightColor = BuiltinVectorParamIndex("_LightColor0");
    if (kLightPos >= 0)
        values.SetVectorParam(kLightPos, Vector4f(sun.x, sun.y, sun.z, 0));
    if (kLightColor >= 0)
        values.SetVectorParam(kLightColor, Vector4f(0, 0, 0, 0));
    const bool sixSided = skybox.GetPassCount() == 6;

    // Float faces where the device renders and reads them back, else bytes; a device that cannot
    // read floats back gets the byte faces.
    auto renderFaces = [&](RenderTexture* target, int faceFormat) {
        const int bytesPerTexel = faceFormat == 6 ? 16 : 4;
        // One face's worth of bytes is enough, because each face is converted before the next one
        // is read.
        std::vector<uint8_t> face(size_t(edge) * size_t(edge) * size_t(bytesPerTexel));
        RenderTexture::SetActive(target);
        device->SetViewport(RectInt{ 0, 0, edge, edge });
        device->SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // A 90 degree view with aspect 1 covers exactly one cube face, so the six views meet at
        // their edges without gaps or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device->SetProjectionMatrix(projection);
        bool all = true;
        for (int i = 0; i < 6; ++i)
        {
            const float(*basis)[3] = kFaceBasis[i];
            Matrix4x4f view;
            view.SetBasisTransposed(Vector3f(basis[0][0], basis[0][1], basis[0][2]),
                                    Vector3f(basis[1][0], basis[1][1], basis[1][2]),
                                    Vector3f(basis[2][0], basis[2][1], basis[2][2]));
            device->SetViewMatrix(view.GetPtr());
            device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
            const float clear[4] = { 0, 0, 0, 0 };
            // All faces use the same target, so the previous face's colour and depth must be wiped
            // first.
            device->Clear(kGfxClearAll, clear, 1.0f, 0);
            if (sixSided)
                DrawSkyboxFace(&skybox, kSixSidedPasses[i]);
            else
                DrawSkyboxSphere(&skybox);
            ImageView image;
            image.width = image.height = edge;
            image.rowBytes = edge * bytesPerTexel;
            image.format = faceFormat == 6 ? kTexFormatARGBFloat : kTexFormatARGB32;
            image.data = face.data();
            // A failed read leaves the loop instead of the function, so the backface mode is still
            // reset and the target still released.
            if (!device->ReadbackImage(image, 0, 0, edge, edge, 0, 0))
            {
                all = false;
                break;
            }
            ConvertFaceToLinear(out, settings.m_AmbientIntensity,
                                GIFaceImage{ face.data(), faceFormat, edge, image.rowBytes }, i);
        }
        device->SetUserBackfaceMode(false);
        pool.ReleaseTempBuffer(target);
        return all;
    };
    bool captured = false;
    // Index 2 is also the format requested for the target. If no buffer is available or a read
    // fails, captured stays false and the byte attempt starts again from face 0, overwriting any
    // faces already converted.
    if (GetGfxCaps().supportsRenderTextureFormat[2])
        if (RenderTexture* target = pool.GetTempBuffer(edge, edge, 0, 2, 0, RenderBufferManager::kReadWriteDefault, 1))
            captured = renderFaces(target, 6);
    if (!captured)
        if (RenderTexture* target = pool.GetTempBuffer(edge, edge, 0, 0, 0, RenderBufferManager::kReadWriteDefault, 1))
            captured = renderFaces(target, 5);
    RenderTexture::SetActive(previousTarget);
    device->SetViewport(viewport);
    if (beganFrame)
        device->EndFrame();
    return captured;
}
}  // namespace

// Fills out with six faces and needs room for edge * edge * 6 * 4 floats, 1536 for an edge of 8.
// Invalid arguments or missing settings return false before anything is written.
bool CaptureGIEnvironment(int edge, float* out)
{
    const RenderSettings* settings = GetRenderSettings();
    if (!out || edge <= 0 || !settings)
        return false;
    // Without a skybox material, mode 0 goes on to the flat colour at the end. A skybox that fails
    // to capture returns false instead of falling back.
    if (settings->m_AmbientMode == 0)
        if (Velto::Material* skybox = PPtr<Velto::Material>(settings->m_SkyboxMaterial.GetInstanceID()).Get())
            return CaptureSkybox(edge, out, *skybox, *settings);
    const size_t faceTexels = size_t(edge) * size_t(edge);
    if (settings->m_AmbientMode == 1)
    {
        const float intensity = settings->m_AmbientIntensity;
        const ColorRGBA sky = settings->m_AmbientSkyColor * intensity;
        const ColorRGBA equator = settings->m_AmbientEquatorColor * intensity;
        const ColorRGBA ground = settings->m_AmbientGroundColor * intensity;
        // Faces run +X, -X, +Y, -Y, +Z, -Z, so the sky colour goes on top, the ground colour below
        // and the equator colour on the four sides.
        const ColorRGBA colors[6] = { equator, equator, sky, ground, equator, equator };
        std::vector<uint8_t> image(faceTexels * 4);
        for (int face = 0; face < 6; ++face)
        {
            const Color32 c = colors[face].ToColorRGBA32();
            for (size_t i = 0; i < faceTexels; ++i)
            {
                // The bytes are laid out as format 5 expects, alpha first. The conversion ignores
                // this alpha and writes 1.
                image[i * 4 + 0] = c.a;
                image[i * 4 + 1] = c.r;
                image[i * 4 + 2] = c.g;
                image[i * 4 + 3] = c.b;
            }
            // Intensity is already in the colours, so 1 is passed here; otherwise it would be
            // applied twice.
            ConvertFaceToLinear(out, 1.0f, GIFaceImage{ image.data(), 5, edge, edge * 4 }, face);
        }
        return true;
    }
    // Flat colour: the sky colour linearised, its alpha as it is.
    const ColorRGBA sky = settings->m_AmbientSkyColor * settings->m_AmbientIntensity;
    // These values stay in floats, so a bright sky is not cut off at 1: a channel of 0.8 at
    // intensity 2 is 1.6, which becomes about 2.81.
    const float texel[4] = { GammaToLinear(sky.r), GammaToLinear(sky.g), GammaToLinear(sky.b), sky.a };
    for (size_t i = 0; i < faceTexels * 6; ++i)
        memcpy(out + i * 4, texel, sizeof(texel));
    return true;
}
