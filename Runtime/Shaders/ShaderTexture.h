// What the shader layer reads of a texture object, and the texture's list of the texture slots
// (TexEnvs) bound to it, which it tells when its mip bias or UV scale changes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Prismor
{
class TexEnv;
}

class ShaderTexture
{
public:
    virtual ~ShaderTexture();

    virtual TextureID GetTextureID() const = 0;
    virtual int GetDimension() const = 0;
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    virtual float GetUVScaleX() const { return 1.0f; }
    virtual float GetUVScaleY() const { return 1.0f; }
    virtual float GetMipBias() const { return 0.0f; }
    virtual int GetUsageMode() const { return 0; }
    virtual int GetStoredColorSpace() const { return 0; }

    // Stores this texture and the user index in the TexEnv and appends it.
    void AddTexEnvUser(Prismor::TexEnv* user);
    // Moves the last user into the freed place and clears the TexEnv's texture.
    void RemoveTexEnvUser(Prismor::TexEnv* user, int index);
    const std::vector<Prismor::TexEnv*>& GetTexEnvUsers() const { return m_TexEnvUsers; }

    // Called by the texture when these change: every user follows.
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

private:
    std::vector<Prismor::TexEnv*> m_TexEnvUsers;
};

// The "_HDR" decode values of a texture's usage mode.
void GetTextureDecodeValues(int usageMode, int linearSampling, float intensity, float out[4]);

// The device texture used when a slot has none; answers 0 until the texture layer installs one.
typedef TextureID (*DefaultTextureIDProvider)(int dimension);
void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider);
TextureID GetDefaultTextureID(int dimension);
