// Fuzz target of the stored sprites, render textures and renderers. Byte 0 picks the class
// (Sprite, RenderTexture, SpriteRenderer, LineRenderer, MeshRenderer, SkinnedMeshRenderer), byte 1 the read (0 native
// stream, 1 byte-swapped stream, 2 converting read over the class's own type tree); the rest is
// the stored data. The object is then woken and used as a draw would use it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Builds a fresh object of one of six classes for each input, fills it from the stored bytes,
// checks its consistency and then exercises it according to its class. LLVMFuzzerInitialize has to
// install the recording device and its caps first, since render textures are really created on
// that device. The object lives for one input only, while the device is shared, so a run ends by
// deleting the object and clearing the recorded calls.
RecordingGfxDevice* s_Device = nullptr;

// Wakes the sprite before looking at its render data, then checks every index against the vertex
// count: with 4 vertices the largest index allowed is 3.
void UseSprite(Sprite& sprite)
{
    sprite.Awake(kDidLoadFromDisk);
    const SpriteRenderData& rd = sprite.GetRenderData();
    for (uint16_t index : rd.indices)
        VELTO_FUZZ_CHECK(index < rd.vertices.size(), "a woken sprite's indices name its vertices");
    sprite.GetBounds();
    sprite.GetOuterUV();
    sprite.GetInnerUV();
    sprite.GetPadding();
}

// The size is checked only after waking, because the stored width and height may be any number.
void UseRenderTexture(RenderTexture& rt)
{
    rt.Awake(kDidLoadFromDisk);
    VELTO_FUZZ_CHECK(rt.GetWidth() >= 1 && rt.GetHeight() >= 1, "a woken render texture has a size");
    // Only sizes the device could make are worth creating here.
    if (rt.GetWidth() <= 256 && rt.GetHeight() <= 256 && rt.Create())
    {
        // Made active and then inactive again, so the texture is no longer the active one when it
        // is released.
        RenderTexture::SetActive(&rt);
        RenderTexture::SetActive(nullptr);
        rt.Release();
    }
    // Runs for every size, even those too large to be created above, as it needs only the numbers.
    RenderTexture::EstimateMemorySize(rt.GetWidth(), rt.GetHeight(), rt.GetVolumeDepth(), rt.GetDimension(),
                                      rt.GetColorFormat(), rt.GetDepthFormat(), rt.GetMipMap());
}

void UseLine(LineRenderer& line)
{
    const std::vector<Vector3f>& points = line.GetPositions();
    // A strip needs at least two points; the upper limit bounds the memory and time one input can
    // cost.
    if (points.size() < 2 || points.size() > 4096)
        return;
    // Two vertices per point, so 3 points need 6 and the limit of 4096 needs 8192. BuildStrip gets
    // only a pointer, so the room has to be right here.
    std::vector<LineStripVertex> strip(points.size() * 2);
    Matrix4x4f identity;
    LineRenderer::BuildStrip(points.data(), int(points.size()), identity, line.GetParameters(), strip.data());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_Sprite, &RegisterClass_RenderTexture, &RegisterClass_SpriteRenderer,
                             &RegisterClass_LineRenderer, &RegisterClass_MeshRenderer, &RegisterClass_SkinnedMeshRenderer});
    StartFuzzObjectClasses();
    s_Device = new RecordingGfxDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    // The caps are filled in by hand: render-to-texture on, sizes up to 2048 and every format
    // marked as supported.
    GfxCaps& caps = GetGfxCaps();
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 2048;
    for (bool& f : caps.supportsRenderTextureFormat)
        f = true;
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The order is tied to the switch below, whose casts rely on it; a class moved here needs its
    // case moved too.
    static const int kClasses[] = {Sprite::kClassID, RenderTexture::kClassID, SpriteRenderer::kClassID,
                                   LineRenderer::kClassID, MeshRenderer::kClassID, SkinnedMeshRenderer::kClassID};
    const int which = data[0] % 6;
    // First bytes 9 and 5 give 9 % 6 = 3, a LineRenderer, and 5 % 3 = 2, the converting read.
    const int kind = data[1] % 3;
    // Holds just the bytes after the two selectors, with the guard at the end, where an overlong
    // read would run out.
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);
    Object* object = Object::Produce(kClasses[which], 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    // Comes before any use, since the fields just read hold arbitrary values.
    object->CheckConsistency();
    switch (which)
    {
    case 0: UseSprite(*static_cast<Sprite*>(object)); break;
    case 1: UseRenderTexture(*static_cast<RenderTexture*>(object)); break;
    case 2: static_cast<SpriteRenderer*>(object)->GetDeviceColor(); break;
    case 3: UseLine(*static_cast<LineRenderer*>(object)); break;
    case 5:
    {
        // Stored weights beyond the mesh's channels read as 0 and are never skinned.
        SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(object);
        r.Awake(kDidLoadFromDisk);
        VELTO_FUZZ_CHECK(r.GetActiveBlendShapeCount() == 0 || r.GetMesh() != nullptr, "weights count only with a mesh");
        // Asks for four weights without looking at the channel count, so indices past the end are
        // covered as well.
        for (uint32_t i = 0; i < 4; ++i)
            r.GetBlendShapeWeight(i);
        SkinMeshInfo* info = r.PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
        // The prepared info belongs to this caller and is given back at once; no skinning is run
        // on it.
        FreeSkinMeshInfo(info);
        break;
    }
    default:
    {
        // Only 4 reaches the default, as 0 to 3 and 5 have cases, so the cast to MeshRenderer
        // holds.
        MeshRenderer& r = *static_cast<MeshRenderer*>(object);
        for (int i = 0; i < r.GetMaterialCount(); ++i)
            r.GetSubsetIndex(i);
        break;
    }
    }
    // Every class takes this path, so a new case must leave the switch with break and not return.
    DeleteObject(object);
    s_Device->calls.clear();
    return 0;
}
