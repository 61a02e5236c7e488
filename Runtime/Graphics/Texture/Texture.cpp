/*
 * Keeps the device handle and sampling state of a texture, together with the global policies that
 * affect them. Setters change a field and call ApplySettings, which combines it with the
 * anisotropy limits and colour space and sends the result to the device. Changing a global policy
 * walks the loaded textures and applies or uploads them again. A registry maps device handles back
 * to textures: uploads insert into it, and CleanupOnDestroy erases before the handle is freed.
 */
#include "Runtime/Graphics/Texture/Texture.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_ABSTRACT_CLASS(Texture)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture)

namespace
{
// Textures of this class are passed over by the reload loops, because
// ProceduralMaterial::ReloadAll handles them afterwards.
const int kProceduralTextureClassID = 186;
// The anisotropy range in force for all textures, set through SetAnisoLimits.
int s_AnisoMin = 1;
int s_AnisoMax = 16;
// 0 holds anisotropy at 1, 1 lets each texture choose up to 16, and 2 raises it to at least 9.
int s_AnisoMode = 1;
const int kForcedAnisoMin = 9;
const int kForcedAnisoMax = 16;
int s_MasterTextureLimit = 0;
// Null before first use and again after CleanupClass. Erase and Find allow for that, while Insert
// creates the map.
std::map<TextureID, Texture*>* s_TextureIDMap = nullptr;

// Materials store textures by instance ID; their sheets need the texture behind it.
ShaderTexture* ResolveMaterialTexture(int32_t instanceID)
{
    // An instance ID may name an object of another class, so the type is checked before the cast.
    Object* object = PPtrToObject(instanceID);
    return object && object->IsDerivedFrom(Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

std::map<TextureID, Texture*>& IDMap()
{
    if (!s_TextureIDMap)
        s_TextureIDMap = new std::map<TextureID, Texture*>();
    return *s_TextureIDMap;
}
} // namespace

TextureCaps& GetTextureCaps()
{
    static TextureCaps s_Caps;
    return s_Caps;
}

GfxDevice* GetTextureDevice()
{
    return GetUncheckedGfxDevice();
}

GfxDevice* GetTextureRealDevice()
{
    return GetUncheckedRealGfxDevice();
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int TextureSettings::ComputeAnisoLevel() const
{
    // Level 0 and nearest filtering opt out of anisotropy, even when the forced mode raises the
    // minimum.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    int minimum, maximum;
    Texture::GetAnisoLimits(minimum, maximum);
    // A level of 4 stays 4 under limits 1 to 16, becomes 9 under 9 to 16, and 1 under 1 to 1.
    return m_Aniso < minimum ? minimum : std::min(m_Aniso, maximum);
}

void TextureSettings::Apply(TextureID texture, int dimension, bool hasMips, int colorSpace) const
{
    GfxDevice* device = GetTextureDevice();
    if (!device)
        return;
    GLTextureSettings settings;
    settings.filterMode = m_FilterMode;
    settings.wrapMode = m_WrapMode;
    settings.aniso = ComputeAnisoLevel();
    // Bit 0: the texture has mips; bit 1: sRGB sampling.
    device->SetTextureParams(texture, dimension, settings, (hasMips ? 1u : 0u) | (colorSpace ? 2u : 0u));
}

Texture::Texture(MemoryLabel label) : NamedObject(label)
{
    m_TextureSettings.Reset();
    // Without a device the handle stays 0.
    if (GfxDevice* device = GetTextureRealDevice())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture() = default;

void Texture::CleanupOnDestroy()
{
    // The registry entry goes while m_TexID still holds the handle; later it would leave a pointer
    // to a destroyed texture under a freed handle.
    TextureIDMap::Erase(m_TexID);
    if (GfxDevice* device = GetTextureRealDevice())
        device->FreeTextureID(m_TexID);
    m_TexID = 0;
    // Users are taken from the back, where the index is known and no other entry moves.
    while (!GetTexEnvUsers().empty())
        RemoveTexEnvUser(GetTexEnvUsers().back(), int(GetTexEnvUsers().size()) - 1);
    Super::CleanupOnDestroy();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

// The sampling settings are not touched here; Texture2D::Reset restores those itself.
void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    // Mode 1 is linear rendering; otherwise the stored value is hidden, so the sRGB bit is not
    // set.
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace());
    // The mip bias is not among the settings sent to the device above, so its users are told
    // separately.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value returns early and spares the device call; the setters for anisotropy,
    // wrap and usage mode do the same.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void* Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = GetTextureDevice();
    return device ? device->GetNativeTexturePointer(m_TexID) : nullptr;
}

int32_t Texture::GetNativeTextureID() const
{
    GfxDevice* device = GetTextureDevice();
    return device ? device->GetNativeTextureID(m_TexID) : 0;
}

void Texture::SetAnisoLimits(int minimum, int maximum)
{
    s_AnisoMin = minimum;
    s_AnisoMax = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_AnisoMin;
    maximum = s_AnisoMax;
}

int Texture::GetAnisotropicMode()
{
    return s_AnisoMode;
}

void Texture::SetAnisotropicMode(int mode, bool force)
{
    // With force, the limits are set and sent again even when the mode is unchanged.
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    if (mode == 2)
        SetAnisoLimits(kForcedAnisoMin, kForcedAnisoMax);
    else if (mode == 0)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, kForcedAnisoMax);
    std::vector<Object*> textures;
    // The effective level is worked out when settings are applied, so loaded textures keep the old
    // one until they are applied again.
    Object::FindObjectsOfType(kClassID, &textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the reload, because UploadTexture reads the limit to choose its first mip
    // level.
    s_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    std::vector<Object*> textures;
    Object::FindObjectsOfType(kClassID, &textures, false);
    for (Object* object : textures)
    {
        if (object->GetClassIDVirtual() == kProceduralTextureClassID)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // Unloading first makes the next upload create the device texture anew, as its top level
        // may now have another size. Textures marked as released are skipped by both calls.
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    // Procedural outputs are regenerated at the new limit by their materials.
    ProceduralMaterial::ReloadAll(true, true);
}

void Texture::ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll, bool keepTexEnvUsers)
{
    std::vector<Object*> textures;
    Object::FindObjectsOfType(kClassID, &textures, true);
    for (Object* object : textures)
    {
        if (object->GetClassIDVirtual() == kProceduralTextureClassID)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (texture->IsUnreloadable())
            continue;
        // Unload and upload are separate, so a caller can drop the device textures in one pass and
        // create them in a later one.
        if (unload)
        {
            texture->UnloadFromGfxDevice(forceUnloadAll);
            if (!keepTexEnvUsers)
                while (!texture->GetTexEnvUsers().empty())
                    texture->RemoveTexEnvUser(texture->GetTexEnvUsers().back(),
                                              int(texture->GetTexEnvUsers().size()) - 1);
        }
        if (upload)
            texture->UploadToGfxDevice();
    }
    ProceduralMaterial::ReloadAll(unload, upload);
}

void Texture::InitializeClass()
{
    // Creates the registry up front instead of at the first upload.
    IDMap();
    SetMaterialTextureResolver(&ResolveMaterialTexture);
}

void Texture::CleanupClass()
{
    delete s_TextureIDMap;
    s_TextureIDMap = nullptr;
}

namespace TextureIDMap
{
void Insert(TextureID id, Texture* texture)
{
    // emplace leaves an existing entry alone, so a texture may insert itself again on each upload.
    IDMap().emplace(id, texture);
}

void Erase(TextureID id)
{
    if (s_TextureIDMap)
        s_TextureIDMap->erase(id);
}

Texture* Find(TextureID id)
{
    if (!s_TextureIDMap)
        return nullptr;
    auto it = s_TextureIDMap->find(id);
    return it == s_TextureIDMap->end() ? nullptr : it->second;
}
} // namespace TextureIDMap

void RegisterClass_Texture()
{
    Object::RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                                   &Texture::CleanupClass);
}
