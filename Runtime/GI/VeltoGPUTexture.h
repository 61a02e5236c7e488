// The texture storage the GI kit writes dynamic cube maps into: engine cube maps whose readable
// pixel copy the kit fills face by face and asks the engine to upload.
#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKit.h"

class Cubemap;

class VeltoGPUCubeMapTextureUpdater : public GIKit::IGpuTextureUpdater
{
public:
    // Takes ownership of the cube map: destroying the updater deletes it.
    VeltoGPUCubeMapTextureUpdater(Cubemap* texture, int kitFormat);
    void Release() override { delete this; }
    ~VeltoGPUCubeMapTextureUpdater() override;
    void* GetFaceData(int face) override { return face >= 0 && face < 6 ? m_Faces[face] : nullptr; }
    int GetRowBytes() const override { return m_RowBytes; }
    int GetNativeIdentifier() const override { return -1; }
    int GetMipCount() const override { return m_MipCount; }
    // Puts the written faces on the device, keeping the mip chain and the readable copy.
    void Upload() override;
    void OnBeginWrite() override {}
    void OnEndWrite() override {}
    void OnLost() override {}
    bool IsFormatCompatible(int kitFormat) const override { return kitFormat == m_KitFormat; }

    int32_t GetTextureInstanceID() const { return m_Texture; }
    Cubemap* GetTexture() const;

private:
    int32_t m_Texture = 0;
    void* m_Faces[6] = {};
    int32_t m_RowBytes = 0;
    int32_t m_MipCount = 1;
    int32_t m_KitFormat = 0;
};

class VeltoGPUTexture : public GIKit::IGpuTexture
{
public:
    explicit VeltoGPUTexture(VeltoGPUCubeMapTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override { delete this; }
    ~VeltoGPUTexture() override
    {
        if (m_Updater)
            m_Updater->Release();
    }
    GIKit::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    VeltoGPUCubeMapTextureUpdater* m_Updater;
};

// Only cube maps: the engine gives the kit no other texture kind.
class VeltoGPUTextureAllocator : public GIKit::IGpuTextureAllocator
{
public:
    GIKit::IGpuTexture* CreateTexture2D(int, int, int) override { return nullptr; }
    GIKit::IGpuTexture* CreateTexture3D(int, int, int, int) override { return nullptr; }
    // An RGBA32 engine cube map of the edge size, mipmapped; none (logged) when it cannot be made.
    GIKit::IGpuTexture* CreateCubeTexture(int edge, int kitFormat) override;
    GIKit::IGpuTexture* CreateTextureArray(int, int, int, int) override { return nullptr; }
};

// The engine cube map behind a kit texture, or none.
Cubemap* GetEngineCubemap(GIKit::IGpuTexture* texture);
// Its instance identifier, without looking the cube map up; 0 for none.
int32_t GetEngineCubemapInstanceID(GIKit::IGpuTexture* texture);
