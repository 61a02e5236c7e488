// Render textures: textures the device draws into. The object holds the description (size,
// formats, samples, mips) and, once created, its colour, resolved and depth surfaces; it is
// also what makes a render texture or the back buffer the current render target.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GfxDevice;

enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 22,
};

enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};

inline bool IsDepthRTFormat(int format) { return format == kRTFormatDepth || format == kRTFormatShadowMap; }
inline bool IsPointFilterRTFormat(int format)
{
    return IsDepthRTFormat(format) || format == 2 || format == 13 || format == 15;
}
// Script depth bits to a depth buffer format.
inline int DepthBitsToFormat(int bits) { return bits <= 0 ? 0 : bits <= 16 ? 1 : 2; }

// What the device offers render textures beyond GfxCaps; the device fills it at start-up. The
// defaults fit the OpenGL ES device on Mesa.
struct RenderTextureCaps
{
    int npotRenderTextures = 2;       // 0 none, above 0 supported
    bool mipmappedRenderTextures = true;
    bool renderToCubemap = true;
    bool renderTo3D = false;
    bool nativeDepthTextures = true;
    bool multisampling = false;
    bool implicitResolve = false;     // the device resolves multisampled colour itself
    bool sampleableDepthSurfaces = false;
    bool halfFloatFiltering = true;
    // Bit (1 << samples) set when that sample count works, per colour format and per depth format.
    uint32_t colorSampleMask[kRTFormatCount] = {};
    uint32_t colorSampleMaskSRGB[kRTFormatCount] = {};
    uint32_t depthSampleMask[3] = {};
};
RenderTextureCaps& GetRenderTextureCaps();

// What render textures need of the camera registry, which lives above this library.
struct RenderTextureCameraHooks
{
    // The pixel rectangle of the camera rendering right now; false when none.
    bool (*getCurrentCameraRect)(RectInt& out);
    // The window rectangle in whole pixels.
    RectInt (*getWindowRect)();
    // Whether the build asked for render textures (the build settings' flag).
    bool (*buildHasRenderTexture)();
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks* hooks);
const RenderTextureCameraHooks* GetRenderTextureCameraHooks();

class RenderTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(RenderTexture, 84, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit RenderTexture(MemoryLabel label);
    ~RenderTexture() override;

    void Awake(int awakeMode) override;
    void CleanupOnDestroy() override;

    // Texture
    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromGfxDevice(bool) override { Release(); }
    void UploadToGfxDevice() override {}
    void SetBackBufferSize(int width, int height) override
    {
        SetWidth(width);
        SetHeight(height);
    }

    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface || m_DepthSurface; }
    void DiscardContents(bool discardColor = true, bool discardDepth = true);
    void MarkRestoreExpected();
    void GrabPixels(int x, int y, int width, int height);
    void CorrectVerticalTexelSize(bool positive);
    // Publishes this texture in the global shader properties under name, scale 1 and offset 0.
    void SetGlobalProperty(FastPropertyName name);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    bool IsCreatedFromScript() const { return m_CreatedFromScript; }
    void SetCreatedFromScript(bool value) { m_CreatedFromScript = value; }
    bool GetDepthResolveTarget() const { return m_DepthResolveTarget; }
    void SetDepthResolveTarget(bool value) { m_DepthResolveTarget = value; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool IsDepthSurfaceTexture() const { return m_DepthSurfaceIsTexture; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    int GetMemorySize() const { return m_MemorySize; }
    // Bytes of the surfaces, times the requested sample count.
    int GetDataMemorySize() const override;

    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }

    static bool IsEnabled();
    static void SetTemporarilyEnabled(bool enabled);
    static RenderTexture* EnsureCreated(RenderTexture* rt);
    static bool SetActive(RenderTexture* rt, int mipLevel = 0, int cubeFace = -1, uint32_t flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceBase** colors, RenderSurfaceBase* depth, RenderTexture* rt,
                                  int mipLevel, int cubeFace, uint32_t flags);
    static bool ApplyRenderTargetDesc(RenderTexture* rt, const RenderTargetDesc& desc, uint32_t flags);
    static RenderTexture* GetActive();
    static void ReleaseAll();
    // Estimate of the surfaces' bytes without the sample factor.
    static int EstimateMemorySize(int width, int height, int volumeDepth, int dimension, int colorFormat,
                                  int depthFormat, bool mipMap);

private:
    void ReleaseSurfaces();
    void Unlink();
    void FreeDepthTextureID();
    void UpdateTexelSize();
    bool RefuseWhenCreated(const char* message);
    // The steps of Create, in the order it takes them.
    bool FitSizeToDevice(GfxDevice& device, int id);
    bool CheckFormatAndShape(int id) const;
    int SupportedSampleCount(int format) const;
    bool CreateSurfaces(GfxDevice& device, int format, int samples, bool mips, bool nativeDepth, int id);
    void FinishCreate(GfxDevice& device);

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_CreatedFromScript = false;
    bool m_DepthResolveTarget = false;
    bool m_DepthSurfaceIsTexture = false;
    bool m_Linked = false;
    TextureID m_DepthTextureID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int32_t m_MemorySize = 0;
    RenderTexture* m_ListPrev = nullptr;
    RenderTexture* m_ListNext = nullptr;
};

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

void RegisterClass_RenderTexture();
