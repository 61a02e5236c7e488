// Render textures: lending, reuse and ageing of temporary render textures.
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"

namespace
{
RenderBufferManager* s_Manager = nullptr;

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero and negatives
// are refused first.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
} // namespace

void InitializeRenderBufferManager()
{
    if (!s_Manager)
        s_Manager = new RenderBufferManager();
}

void CleanupRenderBufferManager()
{
    // The destructor deletes lent and free textures alike. Resetting the pointer lets a later
    // GetRenderBufferManager build a new manager.
    delete s_Manager;
    s_Manager = nullptr;
}

RenderBufferManager& GetRenderBufferManager()
{
    InitializeRenderBufferManager();
    return *s_Manager;
}

RenderBufferManager::~RenderBufferManager() { ReleaseAll(); }

// Lends a free texture that matches exactly, or creates one. The result stays in m_Taken until
// ReleaseTempBuffer; unusable arguments give null.
RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWrite, int antiAliasing)
{
    GfxDevice* device = GetTextureDevice();
    // Default formats become concrete ones first, because the search below compares them with the
    // formats of existing textures.
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    else if (colorFormat == kRTFormatDefault)
        colorFormat = device ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    const int hdr = device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Default read/write means sRGB only in linear colour space, and the HDR format never gets it.
    const bool wantSRGB = (readWrite == kReadWriteSRGB || (readWrite == kReadWriteDefault && linear)) && colorFormat != hdr;
    const bool cube = (flags & kFlagCubemap) != 0;

    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        const RenderTextureCameraHooks* hooks = GetRenderTextureCameraHooks();
        RectInt rect;
        if (!hooks || !hooks->getCurrentCameraRect || !hooks->getCurrentCameraRect(rect))
            return nullptr;
        // When either side is below 1, both come from the camera rectangle: zero or more takes its
        // full side, a negative number divides it. For a width of 1920, 0 gives 1920 and -2 gives
        // 960.
        width = width >= 0 ? rect.width : rect.width / -width;
        height = height >= 0 ? rect.height : rect.height / -height;
    }
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;

    const int dimension = cube ? kTexDimCUBE : kTexDim2D;
    const bool depthResolve = (flags & kFlagDepthResolveTarget) != 0;
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* rt = PPtr<RenderTexture>(it->instanceID);
        // An entry whose texture was destroyed elsewhere resolves to null and is passed over;
        // GarbageCollect removes it later.
        if (!rt || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetDimension() != dimension || rt->GetSRGBReadWrite() != wantSRGB ||
            rt->GetAntiAliasing() != antiAliasing || rt->GetDepthResolveTarget() != depthResolve ||
            rt->GetWidth() != width || rt->GetHeight() != height)
            continue;
        m_Free.erase(it);
        m_Taken.insert(rt->GetInstanceID());
        // The last borrower may have changed the sampling settings, so they are reset before the
        // texture is lent again.
        rt->GetSettings().Reset();
        rt->GetSettings().m_WrapMode = 1;
        rt->GetSettings().m_Aniso = 0;
        rt->ApplySettings();
        rt->SetCreatedFromScript((flags & kFlagScriptTemporary) != 0);
        // Only script temporaries have their old contents discarded; other borrowers must not
        // assume a cleared texture.
        if ((flags & kFlagScriptTemporary) && rt->IsCreated())
            rt->DiscardContents(true, true);
        return rt;
    }

    ++m_CreatedCount;
    RenderTexture* rt = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    if (!rt)
        return nullptr;
    rt->Reset();
    rt->SetHideFlags(61);
    rt->SetName(FormatString("TempBuffer %d %ix%i", m_CreatedCount, width, height).c_str());
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(dimension);
    rt->SetSRGBReadWrite(wantSRGB);
    rt->SetAntiAliasing(antiAliasing);
    rt->SetDepthResolveTarget(depthResolve);
    // Awake follows the setters, so the texture wakes with its final size and formats.
    rt->Awake(kInstantiateOrCreateFromCodeAwake);
    m_Taken.insert(rt->GetInstanceID());
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    // A second release of the same texture ends here with an error, which keeps it from entering
    // the free list twice.
    auto it = m_Taken.find(texture->GetInstanceID());
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer",
                          texture->GetInstanceID());
        return;
    }
    m_Taken.erase(it);
    // The texture stays alive for reuse, stamped with the current frame for ageing.
    m_Free.push_back(FreeEntry{m_FrameCounter, texture->GetInstanceID()});
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    ++m_FrameCounter;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // With maxAge 2, a texture released at frame 10 survives frames 11 and 12 and is deleted
        // at 13. A stamp ahead of the counter gives a negative age and is deleted too.
        const int age = m_FrameCounter - it->lastUsedFrame;
        if (age > maxAge || age < 0)
        {
            DeleteObjectFromInstanceID(it->instanceID);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void RenderBufferManager::ReleaseAll()
{
    // Textures still on loan are deleted as well, so borrowers must not use their pointers
    // afterwards.
    for (int32_t id : m_Taken)
        DeleteObjectFromInstanceID(id);
    m_Taken.clear();
    for (const FreeEntry& e : m_Free)
        DeleteObjectFromInstanceID(e.instanceID);
    m_Free.clear();
}
