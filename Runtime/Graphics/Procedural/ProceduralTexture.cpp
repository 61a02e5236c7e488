// Procedural output textures: device format, placeholder, baked and generated uploads, pixel reads.
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/PropertySheet.h"

VELTO_IMPLEMENT_CLASS(ProceduralTexture)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ProceduralTexture)

namespace
{
// The device may read the placeholder texel at any later time (upload flag 0x01).
const uint8_t kPlaceholderTexel[4] = {0xFF, 0x00, 0x00, 0xFF};

// The stored colour space counts only while the active one is 1; otherwise uploads are marked 0,
// whatever the texture asks for.
int UploadColorSpace(int stored)
{
    return GetActiveColorSpace() == 1 ? stored : 0;
}
} // namespace

ProceduralTexture::ProceduralTexture(MemoryLabel label) : Texture(label) {}

ProceduralTexture::~ProceduralTexture() = default;

// Reset comes before Awake, which reads the fields it sets. A new texture has no baked data, so it
// leaves here with a placeholder when a device exists. Returns null if the object cannot be
// produced.
ProceduralTexture* ProceduralTexture::Create(int awakeMode, MemoryLabel label)
{
    ProceduralTexture* texture = Object::Produce<ProceduralTexture>(label);
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->Awake(awakeMode);
    return texture;
}

void ProceduralTexture::ComputeDeviceFormat()
{
    // Formats 1 and 3 fall through to RGBA32. Usage 3 is then changed to 4 for good, so calling
    // this again gives the same result.
    m_DeviceFormat = m_Format == 0 ? kTexFormatPVRTC_RGBA4 : m_Format == 2 ? kTexFormatPVRTC_RGB4 : kTexFormatRGBA32;
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    if (m_LightmapFormat == 4 && m_DeviceFormat == kTexFormatDXT1)
        m_DeviceFormat = kTexFormatDXT5;
}

// Chooses what the device shows until an output is generated: baked pixels when there are both
// parameters and bytes, otherwise the placeholder. Existing content is respected, so awakening
// again does not replace a generated output with older baked data.
void ProceduralTexture::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // With bit 0x2 set, the material reference is not resolved here.
    if (!(awakeMode & 0x2))
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        if (m_State == kProceduralTextureEmpty || m_State == kProceduralTexturePlaceholder)
            UploadBakedData();
    }
    else if (m_State == kProceduralTextureEmpty)
        UploadPlaceholder();
    // Runs on each awakening, so a device format assigned beforehand is replaced by the one that
    // follows from m_Format.
    ComputeDeviceFormat();
}

void ProceduralTexture::UploadPlaceholder()
{
    Unload();
    GfxDevice* device = GetTextureDevice();
    if (!device)
        return;
    // One texel of four bytes. With kUploadKeepsPointer the device may hold on to the address,
    // which is why the texel is a constant at file scope and not a local.
    device->UploadTexture2D(m_TexID, 2, kPlaceholderTexel, 4, 1, 1, kTexFormatARGB32, 1, kUploadKeepsPointer,
                            m_LightmapFormat, 0);
    TextureIDMap::Insert(m_TexID, this);
    m_Uploaded = true;
    m_State = kProceduralTexturePlaceholder;
    m_TextureSettings.Apply(m_TexID, 2, false, 0);
}

// Uploads the stored pixels and then frees them. Numbers that do not fit the bytes are rejected
// before the device sees them: a 4 x 4 RGBA32 image with one level needs 64 bytes, so 60 stored
// bytes end in an error. The old device texture is already gone by then, and the state stays
// empty.
void ProceduralTexture::UploadBakedData()
{
    Unload();
    if (!GetTextureDevice())
        return;
    const int colorSpace = UploadColorSpace(m_ColorSpace);
    const TextureParameters& p = m_BakedParameters;
    // Stored numbers come from files: the bytes present must cover the chain they describe.
    const int64_t needed = p.width > 0 && p.height > 0 && p.mipLevels > 0 && p.mipLevels <= 16 &&
                                   p.width <= 16384 && p.height <= 16384 && IsValidTextureFormat(p.textureFormat)
                               ? CalculateMipChainSize(p.width, p.height, p.textureFormat, p.mipLevels)
                               : -1;
    // The device takes an int32 size.
    if (needed <= 0 || needed > INT32_MAX || needed > int64_t(m_BakedData.size()))
    {
        ErrorStringObject("Procedural texture baked data does not match its parameters; it is not uploaded",
                          GetInstanceID());
        // Without the bytes, a later Awake takes the placeholder path instead of reporting the
        // same error again.
        m_BakedData.clear();
        return;
    }
    UploadTextureMips(m_TexID, m_BakedData.data(), int(std::min<size_t>(m_BakedData.size(), INT32_MAX)), p.width,
                      p.height, p.mipLevels,
                      p.textureFormat, kUploadCreate, m_LightmapFormat, colorSpace, GetMasterTextureLimit());
    TextureIDMap::Insert(m_TexID, this);
    m_Uploaded = true;
    m_State = kProceduralTextureBaked;
    m_TextureSettings.Apply(m_TexID, 2, p.mipLevels != 1, colorSpace);
    // Recorded so that a generated output of the same size, levels and format can update this
    // texture in place.
    m_CurrentWidth = p.width;
    m_CurrentHeight = p.height;
    m_CurrentMips = p.mipLevels;
    m_CurrentFormat = p.textureFormat;
    // The device has its copy now. GetPixels32 finds nothing to read after this, and
    // UploadToGfxDevice has to reload the object from disk.
    m_BakedData.clear();
}

// Takes a finished output to the device. A texture of the same shape is updated in place; a change
// in size, level count or format deletes the old one and creates another. The device upload comes
// before the material is pointed at this texture, and the state changes last.
void ProceduralTexture::IntegrateOutput(SubstanceTextureOutput& output)
{
    // Zero means the full chain; the count is written back for the caller. A 256 x 128 output gets
    // 9 levels.
    if (output.mipCount == 0)
        output.mipCount = uint8_t(CalculateMipMapCount(output.width, output.height, 1));
    const int width = output.width, height = output.height, mips = output.mipCount;
    // A negative format means the pixels are already in the device format. Another value that
    // differs from it marks an output that could not be encoded, which is reported once per
    // texture.
    const int format = output.format >= 0 ? output.format : m_DeviceFormat;
    if (format != m_DeviceFormat && !m_WarnedUncompressed)
    {
        WarningStringObject(FormatString("Procedural texture '%s' of format %d has no encoder here: its outputs are "
                                         "uploaded uncompressed (format %d)",
                                         GetName(), int(m_DeviceFormat), format),
                            GetInstanceID());
        m_WarnedUncompressed = true;
    }
    uint32_t flags = 0;
    if (width != m_CurrentWidth || height != m_CurrentHeight || mips != m_CurrentMips || format != m_CurrentFormat)
    {
        Unload();
        flags = kUploadCreate;
    }
    const int colorSpace = UploadColorSpace(m_ColorSpace);
    // Outputs are at most 4096 on a side: their chain fits an int.
    UploadTextureMips(m_TexID, output.pixels, int(CalculateMipChainSize(width, height, format, mips)), width, height,
                      mips, format, flags, m_LightmapFormat, colorSpace, GetMasterTextureLimit());
    TextureIDMap::Insert(m_TexID, this);
    m_Uploaded = true;
    m_CurrentWidth = width;
    m_CurrentHeight = height;
    m_CurrentMips = mips;
    m_CurrentFormat = format;
    // A readable material keeps the first width * height * 4 bytes, the top level, for
    // GetPixels32. The formats are limited to the two with four bytes per pixel, which that size
    // relies on.
    if (m_Material && (m_Material->m_Flags & kProceduralReadable) &&
        (format == kTexFormatRGBA32 || format == kTexFormatARGB32))
    {
        m_BakedData.assign(output.pixels, output.pixels + size_t(width) * size_t(height) * 4);
        m_BakedParameters = {width, height, mips, format};
    }
    if (m_FixReferences)
        FixMaterialReferences();
    m_TextureSettings.Apply(m_TexID, 2, mips != 1, colorSpace);
    m_State = kProceduralTextureGenerated;
}

// Can be called repeatedly: after the first call there is nothing uploaded and it returns at once.
// The flags are cleared even when no device is left to delete from.
void ProceduralTexture::Unload()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetTextureDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
    m_State = kProceduralTextureEmpty;
}

// No real output has a size of zero, so the next IntegrateOutput sees a difference and creates the
// device texture instead of updating it.
void ProceduralTexture::ResetDataSize()
{
    m_CurrentWidth = m_CurrentHeight = m_CurrentMips = 0;
    m_CurrentFormat = 60;
}

// Restores baked content to the device. Bytes still in memory are used directly; once an upload
// has freed them, the object is read from disk again. A width of 0 means nothing was ever baked.
void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
        UploadBakedData();
    else if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadObjectFromDisk(this);
}

// Makes a clone's material use the clone's own textures: properties that still hold the source's
// texture ID are set to this texture. The request is cleared even without a material, so it is
// tried once.
void ProceduralTexture::FixMaterialReferences()
{
    if (m_Material)
    {
        if (!m_Material->GetPropertySheet())
            m_Material->BuildProperties();
        if (Prismor::PropertySheet* sheet = m_Material->GetPropertySheet())
        {
            // Names are collected first because SetTexture writes to the material whose sheet the
            // loop is walking.
            std::vector<FastPropertyName> names;
            for (const auto& entry : sheet->GetTexEnvs())
                if (entry.second.texEnv && entry.second.texEnv->textureID == m_ReferenceSource)
                    names.push_back(entry.first);
            for (FastPropertyName name : names)
                m_Material->SetTexture(name, GetInstanceID());
        }
    }
    m_FixReferences = false;
}

// Gives a cloned material an output of its own with the source's settings. Baked pixels are not
// copied: the copy shows its placeholder until its first output arrives. The source must not be
// null.
ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralTexture* source, ProceduralMaterial* material)
{
    ProceduralTexture* copy = Create(kInstantiateOrCreateFromCodeAwake, MemoryLabel::BaseObject);
    if (!copy)
        return nullptr;
    copy->m_SubstanceMaterial = material;
    copy->m_Material = material;
    copy->m_SubstanceTextureUID = source->m_SubstanceTextureUID;
    copy->m_Type = source->m_Type;
    copy->m_AlphaSource = source->m_AlphaSource;
    copy->m_AlphaSourceUID = source->m_AlphaSourceUID;
    copy->m_AlphaSourceIsGrayscale = source->m_AlphaSourceIsGrayscale;
    copy->m_AlphaSourceIsInverted = source->m_AlphaSourceIsInverted;
    copy->m_Mipmaps = source->m_Mipmaps;
    copy->m_Format = source->m_Format;
    // Copied after Create, whose Awake has just computed a default, so a device format set on the
    // source carries over.
    copy->m_DeviceFormat = source->m_DeviceFormat;
    copy->m_ReferenceSource = source->GetTextureID();
    copy->SetName(source->GetName());
    // The references are switched in IntegrateOutput, not here, so the material does not point at
    // the copy before it has real pixels.
    copy->m_FixReferences = true;
    copy->SetUsageMode(source->GetUsageMode());
    copy->SetStoredColorSpaceNoApply(source->GetStoredColorSpace());
    return copy;
}

// Copies the kept top level into the destination, which must have room for width * height pixels.
// Wrong settings give a warning that names the material; missing or unsuitable data returns false
// silently.
bool ProceduralTexture::GetPixels32(Color32* destination) const
{
    const char* name = m_Material ? m_Material->GetName() : "";
    char message[512];
    if (m_Format != 1)
    {
        std::snprintf(message, sizeof(message),
                      "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", name);
        WarningString(message);
        return false;
    }
    if (m_Material && !(m_Material->m_Flags & kProceduralReadable))
    {
        std::snprintf(message, sizeof(message),
                      "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on "
                      "its texture outputs.",
                      name);
        WarningString(message);
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    // The products are taken in 64 bits so that large stored sizes cannot wrap around and pass. A
    // 4 x 4 image needs at least 64 bytes, and a row must also fit the int used for the row size.
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32) ||
        p.width <= 0 || p.height <= 0 || int64_t(p.width) * p.height * 4 > int64_t(m_BakedData.size()) ||
        int64_t(p.width) * 4 > INT32_MAX)
        return false;
    ImageReference source(p.width, p.height, int(ComputeTextureRowBytes(p.width, p.textureFormat)), p.textureFormat,
                          const_cast<uint8_t*>(m_BakedData.data()));
    ImageReference target(p.width, p.height, p.width * 4, kTexFormatRGBA32, destination);
    // The blit also puts ARGB sources into the RGBA order that Color32 expects.
    target.BlitImage(source, kImageBlitCopy);
    return true;
}

// Writes straight into the image when its format, size and row length match, since GetPixels32
// leaves no gap between rows. Otherwise the pixels go through a temporary buffer and are scaled to
// the image's size.
bool ProceduralTexture::ExtractImage(ImageReference* image, int) const
{
    if (!image || !image->IsValid())
        return false;
    const TextureParameters& p = m_BakedParameters;
    bool ok;
    if (image->GetFormat() == kTexFormatRGBA32 && image->GetWidth() == p.width && image->GetHeight() == p.height &&
        image->GetRowBytes() == int64_t(p.width) * 4)
        ok = GetPixels32(reinterpret_cast<Color32*>(image->GetImageData()));
    else
    {
        // Checked before the buffer is allocated, because its size comes from stored numbers.
        ok = p.width > 0 && p.height > 0 && p.width <= 16384 && p.height <= 16384;
        if (ok)
        {
            std::vector<Color32> temporary(size_t(p.width) * size_t(p.height));
            ok = GetPixels32(temporary.data());
            if (ok)
                image->BlitImage(ImageReference(p.width, p.height, p.width * 4, kTexFormatRGBA32, temporary.data()),
                                 kImageBlitBilinearScale);
        }
    }
    if (!ok)
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
    return ok;
}

// Takes the material out of the queues before this texture goes, so that no later generation
// writes to it. The cached pointer is preferred; if it was not set, the material is looked up by
// its instance ID and its class checked before the cast.
void ProceduralTexture::CleanupOnDestroy()
{
    ProceduralMaterial* material = m_Material;
    if (!material)
    {
        Object* object = FindObjectFromInstanceIDThreadSafe(m_SubstanceMaterial.GetInstanceID());
        if (object && object->IsDerivedFrom(ProceduralMaterial::kClassID))
            material = static_cast<ProceduralMaterial*>(object);
    }
    // Object creation is unlocked just around RemoveMaterial and locked again afterwards, so the
    // caller gets the lock back in the state this code expects on entry.
    UnlockObjectCreation();
    if (material)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveMaterial(material);
    LockObjectCreation();
    // The material outlives this output: it no longer reaches it.
    if (material)
        for (ProceduralTexture*& t : material->m_TextureCache)
            if (t == this)
                t = nullptr;
    m_Material = nullptr;
    Unload();
    Super::CleanupOnDestroy();
}

// ---------------------------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // A remap pass deals with object references alone, so the plain values are skipped. For the
    // other transfers the order of these calls is the stored layout and must stay as it is.
    if (!transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Type, "Type");
        transfer.Transfer(m_AlphaSource, "AlphaSource");
        transfer.Transfer(m_AlphaSourceUID, "m_AlphaSourceUID");
        // A bool takes one byte; the alignment pads it so that the next field starts on a
        // four-byte boundary.
        transfer.Transfer(m_AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale", AlignAfter);
        transfer.Transfer(m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted", AlignAfter);
        transfer.Transfer(m_Mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Format, "Format");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
    // The cast folds negative numbers into the same test: -1 becomes 4294967295 and is replaced by
    // 0. It runs after the fields are passed on, so a write stores the old number and corrects the
    // object in memory.
    if (uint32_t(m_Format) > 3)
        m_Format = 0;
}

void RegisterClass_ProceduralTexture()
{
    Object::RegisterClassCallbacks(ProceduralTexture::kClassID, &ProceduralTexture::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
