/*
 * Draws mesh renderers with their Meta passes into a temporary target and turns the result into
 * RGBA bytes. RenderAlbedo and RenderEmission both go through Render, which has RenderObjects make
 * the full-size image and then either copies it or passes it to DilateAndDownsample. RenderObjects
 * prepares the device and calls DrawMetaPasses, which sets the global shader properties and draws
 * each usable renderer's material slots. Alpha carries the coverage throughout: the target is
 * cleared to 0, and a texel with alpha 0 counts as empty when the image is dilated.
 */
#include "Runtime/GI/GIMetaPass.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ImageView.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace GIMetaPass
{
// Each pass reads one buffer and writes another, so texels filled in a pass are not used as
// sources until the next, and the filled area grows by at most one texel per pass. The destination
// needs the full size only when downsampleCount is 0 or less; otherwise it receives just the
// reduced image.
void DilateAndDownsample(const uint8_t* image, int width, int height, int downsampleCount, int dilationPasses,
                         uint8_t* destination, const GIEcmData* charts)
{
    if (!image || !destination || width <= 0 || height <= 0)
        return;
    const size_t texels = size_t(width) * size_t(height);
    // Every pass writes every texel, so the buffers need no clearing; without downsampling the
    // last pass writes the destination itself.
    std::unique_ptr<uint8_t[]> first(new uint8_t[texels * 4]), second;
    memcpy(first.get(), image, texels * 4);
    uint8_t* a = first.get();
    // A chart map of another size cannot be matched to the texels: none is used.
    const uint32_t* chart =
        charts && charts->data && charts->width == width && charts->height == height ? charts->data : nullptr;
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        uint8_t* b;
        // With downsampling the destination may be smaller than the image, so only the last pass
        // of a run without it may write there directly.
        if (pass == dilationPasses - 1 && downsampleCount <= 0)
            b = destination;
        else
        {
            if (!second)
                second.reset(new uint8_t[texels * 4]);
            // Takes whichever buffer is not the current source; reading and writing the same one
            // would let fresh texels spread within a pass.
            b = second.get() == a ? first.get() : second.get();
        }
        for (int y = 0; y < height; ++y)
        {
            // The window is cut at the image border, so a corner texel looks at 2 x 2 texels,
            // itself included.
            const int y0 = y > 0 ? y - 1 : 0, y1 = y + 1 < height ? y + 1 : height - 1;
            for (int x = 0; x < width; ++x)
            {
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                uint8_t* out = b + at * 4;
                const uint8_t* in = a + at * 4;
                // Drawn texels keep their exact bytes; only empty ones are filled.
                if (in[3] != 0)
                {
                    memcpy(out, in, 4);
                    continue;
                }
                const int x0 = x > 0 ? x - 1 : 0, x1 = x + 1 < width ? x + 1 : width - 1;
                const uint32_t own = chart ? chart[at] : 0;
                float sum[3] = { 0, 0, 0 }, alpha = 0;
                int n = 0;
                for (int ny = y0; ny <= y1; ++ny)
                    for (int nx = x0; nx <= x1; ++nx)
                    {
                        const size_t there = size_t(ny) * size_t(width) + size_t(nx);
                        const uint8_t* t = a + there * 4;
                        // Skips empty texels, the centre itself among them, and those of another
                        // chart, so colour does not leak between neighbouring UV charts.
                        if (t[3] == 0 || (chart && chart[there] != own))
                            continue;
                        const float w = float(t[3]) / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += w * (float(t[c]) / 255.0f);
                        alpha += w;
                        ++n;
                    }
                // Nothing to take from in this pass. The buffer was not cleared, so the texel must
                // be written as empty explicitly; a later pass may still reach it.
                if (n == 0)
                {
                    memset(out, 0, 4);
                    continue;
                }
                // Each counted texel has an alpha of at least 1 / 255, so the divisor is above
                // zero. Example: sources with red 255, alpha 255 and red 0, alpha 100 give red 1 /
                // 1.392 x 255 = 183, and the plain mean of the alphas, 177.
                const float inverse = 1.0f / alpha;
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(sum[c] * inverse * 255.0f);
                out[3] = uint8_t(alpha * (1.0f / float(n)) * 255.0f);
            }
        }
        a = b;
    }
    if (downsampleCount <= 0)
    {
        // Without any pass nothing has reached the destination yet; with passes the last one wrote
        // it.
        if (dilationPasses <= 0)
            memcpy(destination, a, texels * 4);
        return;
    }
    int w = width, h = height;
    // Halving stops as soon as one side is 1, whatever count is left: 8 x 2 with a count of 3 ends
    // at 4 x 1. An odd last row or column is dropped, so a width of 5 becomes 2.
    for (int i = 0; i < downsampleCount && w > 1 && h > 1; ++i)
    {
        const int hw = w / 2, hh = h / 2;
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
            {
                const uint8_t* top = a + (size_t(2 * y) * size_t(w) + size_t(2 * x)) * 4;
                const uint8_t* bottom = top + size_t(w) * 4;
                // Works in place: an output texel never lies beyond the block it is made from, so
                // no source is overwritten before it is read.
                uint8_t* out = a + (size_t(y) * size_t(hw) + size_t(x)) * 4;
                // A plain average, rounded down, in which empty texels count too: alphas 255, 255,
                // 255 and 0 give 765 >> 2 = 191.
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t((unsigned(top[c]) + top[4 + c] + bottom[c] + bottom[4 + c]) >> 2);
            }
        w = hw;
        h = hh;
    }
    memcpy(destination, a, size_t(w) * size_t(h) * 4);
}

namespace
{
constexpr int kMeshRendererClassID = 23;
constexpr int kNullRenderer = 4;

// The destination is left as it was when rendering fails. Without post-processing it must hold the
// full width x height x 4 bytes, and downsampleCount and dilationPasses have no effect.
bool Render(Kind kind, int width, int height, const std::vector<GIMetaRenderer>& renderers, uint8_t* destination,
            int downsampleCount, int dilationPasses, uint32_t flags, bool postProcess, const GIEcmData* charts)
{
    std::vector<uint8_t> image;
    if (!RenderObjects(kind, width, height, renderers, flags, image))
        return false;
    if (postProcess)
        DilateAndDownsample(image.data(), width, height, downsampleCount, dilationPasses, destination, charts);
    else
        memcpy(destination, image.data(), size_t(width) * size_t(height) * 4);
    return true;
}
}  // namespace

bool RenderAlbedo(int width, int height, const std::vector<GIMetaRenderer>& renderers, uint8_t* destination,
                  int downsampleCount, int dilationPasses, uint32_t flags, bool postProcess, const GIEcmData* charts)
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    if (!device || device->GetRenderer() == kNullRenderer)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return Render(kAlbedo, width, height, renderers, destination, downsampleCount, dilationPasses, flags, postProcess,
                  charts);
}

// Unlike albedo, does not refuse the null renderer itself; it fails only when RenderObjects does.
bool RenderEmission(int width, int height, const std::vector<GIMetaRenderer>& renderers, uint8_t* destination,
                    int downsampleCount, int dilationPasses, uint32_t flags, bool postProcess, const GIEcmData* charts)
{
    return Render(kEmission, width, height, renderers, destination, downsampleCount, dilationPasses, flags,
                  postProcess, charts);
}

bool RenderObjects(Kind kind, int width, int height, const std::vector<GIMetaRenderer>& renderers, uint32_t flags,
                   std::vector<uint8_t>& image)
{
    GfxDevice* device = IsGfxDevice() ? GetGfxDevice() : nullptr;
    if (!device || width <= 0 || height <= 0)
        return false;
    // From here on the image has its full size, so a failure after this point leaves it
    // zero-filled or partly read, not empty. The return value is what tells success.
    image.assign(size_t(width) * size_t(height) * 4, 0);
    bool beganFrame = false;
    // A frame is opened only if none is running, and only that one is closed again, on the early
    // return as well.
    if (!device->IsInsideFrame())
    {
        device->BeginFrame();
        beganFrame = true;
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* target = pool.GetTempBuffer(width, height, 0, 0, 0,
                                               kind == kEmission ? RenderBufferManager::kReadWriteLinear
                                                                 : RenderBufferManager::kReadWriteDefault,
                                               1);
    if (!target)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    RenderTexture::SetActive(target);
    const RectInt viewport = device->GetViewport();
    device->SetViewport(RectInt{ 0, 0, width, height });
    const float clear[4] = { 0, 0, 0, 0 };
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    // The matrices, the projection inversion and the wireframe mode are device-wide, so they are
    // saved here and below and put back for whoever draws next.
    const Matrix4x4f world = device->GetWorldMatrix(), view = device->GetViewMatrix(),
                     projection = device->GetProjectionMatrix();
    const bool inverted = device->GetInvertProjectionMatrix();
    Matrix4x4f ortho;
    // Maps the unit square of UV space onto the whole target, so UV (0.5, 0.5) lands in its
    // middle.
    ortho.SetOrtho(0, 1, 0, 1, -1, 1);
    device->SetProjectionMatrix(ortho);
    device->SetInvertProjectionMatrix(false);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());

    DrawMetaPasses(flags, renderers, kind);
    // Again in wireframe, so thin triangles still cover their texels.
    const bool wire = device->GetWireframe();
    device->SetWireframe(true);
    DrawMetaPasses(flags, renderers, kind);
    device->SetWireframe(wire);

    ImageView readback;
    readback.width = width;
    readback.height = height;
    readback.rowBytes = width * 4;
    readback.format = kTexFormatARGB32;
    readback.data = image.data();
    // The result is kept until the end, so that a failed read still runs all the restoring below.
    const bool read = device->ReadbackImage(readback, 0, 0, width, height, 0, 0);

    device->SetProjectionMatrix(projection);
    device->SetInvertProjectionMatrix(inverted);
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    device->SetViewport(viewport);
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    // A, R, G, B to R, G, B, A.
    for (size_t i = 0; i < image.size(); i += 4)
    {
        // Alpha has to be saved first because its byte is overwritten at once: 255, 10, 20, 30
        // becomes 10, 20, 30, 255. DilateAndDownsample relies on alpha being the fourth byte.
        const uint8_t a = image[i];
        image[i] = image[i + 1];
        image[i + 1] = image[i + 2];
        image[i + 2] = image[i + 3];
        image[i + 3] = a;
    }
    RenderTexture::SetActive(nullptr);
    return read;
}

// Expects the target and matrices to be set by the caller. Renderers that cannot be found, or have
// no material or mesh, are passed over silently.
void DrawMetaPasses(uint32_t flags, const std::vector<GIMetaRenderer>& renderers, Kind kind)
{
    GlobalShaderState& global = GetGlobalShaderState();
    Velto::Material* fallback = Velto::Material::GetDefault();
    // Looked up once, as the same fallback serves every slot that lacks a Meta pass of its own.
    const int fallbackPass = FindMetaPass(fallback);
    if (Prismor::PropertySheet* sheet = global.globalProperties)
    {
        static const FastPropertyName kVertex("velto_MetaVertexControl"), kFragment("velto_MetaFragmentControl"),
            kBoost("velto_OneOverOutputBoost"), kMax("velto_MaxOutputValue"), kLinear("velto_UseLinearSpace");
        // The flag moves the 1 between the first two components: (1, 0) when set, (0, 1) when not.
        const float vertex[4] = { (flags & kGIMetaVertexControl) ? 1.0f : 0.0f,
                                  (flags & kGIMetaVertexControl) ? 0.0f : 1.0f, 0, 0 };
        // The first component turns on albedo, which an albedo render gets even without its flag;
        // the second turns on emission if either emissive bit is set.
        const float fragment[4] = { ((flags & kGIMetaAlbedo) || kind == kAlbedo) ? 1.0f : 0.0f,
                                    (flags & (kGIMetaRealtimeEmissive | kGIMetaBakedEmissive)) ? 1.0f : 0.0f, 0, 0 };
        sheet->SetVector(kVertex, vertex);
        sheet->SetVector(kFragment, fragment);
        const GISettings* gi = GetLightmapSettingsPtr() ? GetGISettings() : nullptr;
        // Shaders receive the reciprocal: a boost of 4 is passed as 0.25, and 1 is used when there
        // are no lightmap settings.
        sheet->SetFloat(kBoost, 1.0f / (gi ? gi->m_AlbedoBoost : 1.0f));
        sheet->SetFloat(kMax, 0.97f);
        sheet->SetFloat(kLinear, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
    }
    for (const GIMetaRenderer& entry : renderers)
    {
        // The cast relies on the exact class match of the lookup.
        auto* renderer = static_cast<MeshRenderer*>(FindObjectOfExactClass(entry.rendererID, kMeshRendererClassID));
        if (!renderer || renderer->GetMaterialCount() == 0)
            continue;
        Mesh* mesh = renderer->GetCachedMesh();
        if (!mesh)
            continue;
        SetGIDebugLightmapST(entry.dynamicLightmapST);
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Velto::Material* material = renderer->GetMaterial(slot).Get();
            int pass = FindMetaPass(material);
            // FindMetaPass gives -1 for a missing material too, so an empty slot also gets the
            // fallback.
            if (!material || pass < 0)
            {
                material = fallback;
                pass = fallbackPass;
            }
            if (!material || pass < 0)
            {
                PrintConsole("GI: material does not have Meta pass, and could not find default material. Object will "
                             "not be affecting GI.\n");
                continue;
            }
            if (kind == kEmission)
            {
                // Reads the material about to be drawn, so a slot that fell back is judged by the
                // fallback's flags. Bit 4 rules a material out whatever else is set; otherwise one
                // kind, realtime (1) or baked (2), must be both asked for and present.
                const uint32_t gi = material->GetLightmapFlags();
                const bool lit = (gi & 4) == 0;
                const bool realtime = (flags & kGIMetaRealtimeEmissive) && (gi & 1) && lit;
                const bool baked = (flags & kGIMetaBakedEmissive) && (gi & 2) && lit;
                if (!realtime && !baked)
                    continue;
            }
            const ShaderChannelBindings* channels = material->SetPass(pass, global);
            // The slot number also picks the part of the mesh to draw.
            if (channels)
                DrawMeshRaw(*channels, *mesh, slot, renderer->GetAdditionalVertexStreams());
        }
    }
}
}  // namespace GIMetaPass

int FindMetaPass(const Velto::Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    // Must come before asking for the active sub-shader, which needs at least one to exist.
    if (!data || data->subShaders.empty())
        return -1;
    const Prismor::SubShader& sub = data->GetActiveSubShader();
    // Searching from the end makes the last Meta pass win. The signed index lets an empty pass
    // list skip the loop.
    for (int i = int(sub.passes.size()) - 1; i >= 0; --i)
        if (sub.passes[size_t(i)] && sub.passes[size_t(i)]->state.lightMode == Prismor::kLightModeMeta)
            return i;
    return -1;
}

Object* FindObjectOfExactClass(int32_t instanceID, int classID)
{
    Object* object = PPtrToObject(instanceID);
    return object && object->GetClassIDVirtual() == classID ? object : nullptr;
}
