// ProceduralTexture: one output texture of a procedural material. It shows a placeholder texel,
// stored baked pixels, or the generated output the procedural-texture system integrates.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"
#include "Runtime/Graphics/Texture/Texture.h"

// Declares a 2D texture whose pixels belong to one output of a procedural material. The upper half
// of m_SubstanceTextureUID identifies the package and the lower half the output, which is the
// number SubstanceSystem::Generate passes to the renderer. Finished pixels come back through
// IntegrateOutput. The size and mip getters report the m_Current fields, which start at 0, and not
// the stored settings.
enum ProceduralTextureState
{
    kProceduralTextureEmpty = 0,
    kProceduralTexturePlaceholder = 1,
    kProceduralTextureBaked = 3,
    kProceduralTextureGenerated = 4,
};

class ProceduralTexture : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(ProceduralTexture, 186, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit ProceduralTexture(MemoryLabel label);
    ~ProceduralTexture() override;

    static ProceduralTexture* Create(int awakeMode, MemoryLabel label = MemoryLabel::Texture);
    static ProceduralTexture* CloneForMaterial(ProceduralTexture* source, ProceduralMaterial* material);

    // Texture.
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_CurrentWidth; }
    int GetDataHeight() const override { return m_CurrentHeight; }
    bool HasMipMap() const override { return m_CurrentMips != 1; }
    int CountMipmaps() const override { return m_CurrentMips; }
    void UnloadFromGfxDevice(bool) override { Unload(); }
    void UploadToGfxDevice() override;

    // Object.
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    // Generate reads m_DeviceFormat to pick the render format and the buffer size, so it has to be
    // computed before the texture is rendered.
    void AwakeOnLoadingThread() override { ComputeDeviceFormat(); }
    bool IsExcludedFromDependencyScan() const override { return false; }

    // Called from SubstanceSystem::Update. Pixels still held by the output after the call are
    // freed with its record.
    void IntegrateOutput(SubstanceTextureOutput& output);
    bool GetPixels32(Color32* destination) const;
    void ComputeDeviceFormat();
    void UploadPlaceholder();
    void UploadBakedData();
    void Unload();
    void FixMaterialReferences();
    void ResetDataSize();

    int GetDeviceFormat() const { return m_DeviceFormat; }
    int GetState() const { return m_State; }
    uint32_t GetLinkedIdentifier() const { return uint32_t(m_SubstanceTextureUID); }
    uint32_t GetPackageIdentifier() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    // Replaces only the low 32 bits: with 0x0000000500000007 and id 9 the result is
    // 0x0000000500000009, so the package half stays 5.
    void SetLinkedIdentifier(uint32_t id) { m_SubstanceTextureUID = (m_SubstanceTextureUID & ~0xFFFFFFFFull) | id; }

    // Stored.
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    // Wanted mip count. Zero or less asks for the full chain, and a count above the full chain is
    // cut to it. Generate ignores it and renders one level when the material's m_GenerateMipmaps
    // is off.
    int32_t m_Mipmaps = 0;
    int32_t m_Format = 0;
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;

    // Run-time.
    ProceduralMaterial* m_Material = nullptr;
    uint32_t m_ShuffleSource = 0;
    bool m_Uploaded = false;
    bool m_FixReferences = false;
    bool m_WarnedUncompressed = false;
    int32_t m_State = kProceduralTextureEmpty;
    int32_t m_DeviceFormat = 4;
    int32_t m_CurrentWidth = 0, m_CurrentHeight = 0, m_CurrentMips = 0, m_CurrentFormat = 60;
    TextureID m_ReferenceSource = 0;
};

void RegisterClass_ProceduralTexture();
