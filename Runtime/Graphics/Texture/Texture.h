// Texture: the abstract base of every texture asset. It owns the device texture handle, the
// sampling settings, the usage mode and stored colour space, and the global sampling policies
// (anisotropy limits, master texture limit, reload of all textures, the TextureID registry).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderTexture.h"

class GfxDevice;
class ImageReference;

// The sampling record of every texture; stored under the type name "GLTextureSettings".
struct TextureSettings
{
    int32_t m_FilterMode = 1; // 0 nearest, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = TextureSettings(); }
    void CheckConsistency();
    // Sends the sampler state of one device texture.
    void Apply(TextureID texture, int dimension, bool hasMips, int colorSpace) const;
    // The anisotropy level the device receives under the global limits.
    int ComputeAnisoLevel() const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// What the texture code needs to know of the device beyond GfxCaps; the device or the tests set it.
struct TextureCaps
{
    int npotSupport = 2;                    // 0 none, 1 restricted, 2 full
    bool compressedNeedsPowerOfTwo = false; // under restricted or no npot support
    // LoadImage never compresses: the player has no block compressor, so DXT stays off here.
    bool hasDXT = false;
    bool supportsLuminanceAlpha16 = false;
};
TextureCaps& GetTextureCaps();

// The graphics device textures talk to; null when none exists.
GfxDevice* GetTextureDevice();
GfxDevice* GetTextureRealDevice();

class Texture : public NamedObject, public ShaderTexture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture, 27, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Texture(MemoryLabel label);
    ~Texture() override;

    // ShaderTexture.
    TextureID GetTextureID() const override { return m_TexID; }
    int GetDimension() const override = 0;
    int GetGLWidth() const override { return GetDataWidth(); }
    int GetGLHeight() const override { return GetDataHeight(); }
    float GetTexelSizeX() const override { return m_TexelSizeX; }
    float GetTexelSizeY() const override { return m_TexelSizeY; }
    float GetUVScaleX() const override { return m_UVScaleX; }
    float GetUVScaleY() const override { return m_UVScaleY; }
    float GetMipBias() const override { return m_TextureSettings.m_MipBias; }
    int GetUsageMode() const override { return m_LightmapFormat; }
    int GetStoredColorSpace() const override { return m_ColorSpace; }

    virtual bool ExtractImage(ImageReference* image, int imageIndex = 0) const = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool CanUseNonPowerOfTwo() const { return false; }
    virtual bool HasMipMap() const { return m_HasMipMap; }
    virtual int CountMipmaps() const = 0;
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    // The size of the back buffer the texture is bound to (BindBackBufferTexture): render
    // textures and the lower-resolution blit texture take it, the other kinds keep their own.
    virtual void SetBackBufferSize(int /*width*/, int /*height*/) {}

    void CleanupOnDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    bool IsExcludedFromDependencyScan() const override { return true; }

    // A texture whose contents exist only on the device (a dynamic font's glyphs): reloading all
    // textures leaves it alone.
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetUVScale(float x, float y);
    // The colour space the device sees: the stored one in linear rendering, else 0.
    int GetActiveTextureColorSpace() const;

    void* GetNativeTexturePtr() const;
    int32_t GetNativeTextureID() const;

    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void SetAnisotropicMode(int mode, bool force = false);
    static int GetAnisotropicMode();
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetMasterTextureLimit();
    static void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll, bool keepTexEnvUsers);

    static void InitializeClass();
    static void CleanupClass();

protected:
    TextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;
    bool m_HasMipMap = false;
    bool m_IsUnreloadable = false;
};

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The registry from a device handle back to its texture.
namespace TextureIDMap
{
void Insert(TextureID id, Texture* texture);
void Erase(TextureID id);
Texture* Find(TextureID id);
} // namespace TextureIDMap

void RegisterClass_Texture();
