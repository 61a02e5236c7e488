#include "Runtime/GI/VeltoGPUTexture.h"

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture/Cubemap.h"

VeltoGPUCubeMapTextureUpdater::VeltoGPUCubeMapTextureUpdater(Cubemap* texture, int kitFormat)
    : m_Texture(texture ? texture->GetInstanceID() : 0), m_KitFormat(kitFormat)
{
    if (!texture)
        return;
    // The faces stay valid because the pixel copy is the texture's own from here on.
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetTextureData())
        for (int i = 0; i < 6 && i < data->GetImageCount(); ++i)
            m_Faces[i] = data->GetImageData(i);
    // A cube map's side is at most 16384: its row fits an int.
    m_RowBytes = int32_t(ComputeTextureRowBytes(texture->GetDataWidth(), texture->GetTextureFormat()));
    m_MipCount = texture->GetTextureData() && texture->GetTextureData()->HasMipMap() ? texture->CountMipmaps() : 1;
}

VeltoGPUCubeMapTextureUpdater::~VeltoGPUCubeMapTextureUpdater()
{
    if (Cubemap* texture = GetTexture())
        DeleteObject(texture);
}

Cubemap* VeltoGPUCubeMapTextureUpdater::GetTexture() const { return PPtr<Cubemap>(m_Texture).Get(); }

void VeltoGPUCubeMapTextureUpdater::Upload()
{
    if (Cubemap* texture = GetTexture())
        texture->Apply(false, false);
}

GIKit::IGpuTexture* VeltoGPUTextureAllocator::CreateCubeTexture(int edge, int kitFormat)
{
    Cubemap* cubemap = CreateGICubemap(edge, kTexFormatRGBA32, 2, true);
    if (!cubemap)
    {
        ErrorString("Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    return new VeltoGPUTexture(new VeltoGPUCubeMapTextureUpdater(cubemap, kitFormat));
}

namespace
{
// The kit makes its textures through the engine's allocator only, so every updater is ours.
VeltoGPUCubeMapTextureUpdater* GetEngineUpdater(GIKit::IGpuTexture* texture)
{
    return texture ? static_cast<VeltoGPUCubeMapTextureUpdater*>(texture->GetUpdater()) : nullptr;
}
} // namespace

Cubemap* GetEngineCubemap(GIKit::IGpuTexture* texture)
{
    auto* updater = GetEngineUpdater(texture);
    return updater ? updater->GetTexture() : nullptr;
}

int32_t GetEngineCubemapInstanceID(GIKit::IGpuTexture* texture)
{
    auto* updater = GetEngineUpdater(texture);
    return updater ? updater->GetTextureInstanceID() : 0;
}
