#include "Runtime/GI/GIOutputTextures.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

namespace
{
void ClearAndUpload(Texture2D& texture)
{
    texture.UnshareTextureData();
    if (SharedTextureData* data = texture.GetTextureData())
        std::memset(data->GetImageData(0), 0, size_t(data->GetImageSize()) * size_t(data->GetImageCount()));
    texture.UpdateImageData();
}
}  // namespace

Texture2D* CreateGISystemTexture(int width, int height, int textureFormat, int lightmapFormat, const char* name)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::GI);
    texture->Reset();
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, textureFormat, 0, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetUsageMode(lightmapFormat);
    ClearAndUpload(*texture);
    return texture;
}

Cubemap* CreateGICubemap(int faceSize, int textureFormat, int lightmapFormat, bool mipmaps)
{
    Cubemap* cubemap = Object::Produce<Cubemap>(MemoryLabel::GI);
    cubemap->Reset();
    cubemap->SetHideFlags(kGITextureHideFlags);
    if (!cubemap->InitTexture(faceSize, faceSize, textureFormat, mipmaps ? kTextureCreateMipmap : 0, 6))
    {
        DeleteObject(cubemap);
        return nullptr;
    }
    cubemap->SetName("Velto GI cubemap");
    cubemap->SetUsageMode(lightmapFormat);
    cubemap->SetFilterMode(2);
    ClearAndUpload(*cubemap);
    return cubemap;
}

GIDebugTextureRects ComputeGIDebugTextureRects(int textureWidth, int textureHeight, float scale, const Rectf& screen)
{
    int width = textureWidth, height = textureHeight;
    if (scale > 0 && textureWidth > 0)
    {
        const float aspect = float(textureHeight) / float(textureWidth);
        const int byWidth = int(float(int(float(int(screen.width) - 10) + 0.5f) * scale) * aspect);
        const int byHeight = int((float(int(screen.height) - 10) + 0.5f) * scale);
        height = std::min(byWidth, byHeight);
        width = aspect > 0 ? int(float(height) / aspect) : 0;
    }
    const int x = int(screen.x);
    return { { x + 5, 5, width, height }, { x + 4, 4, width + 2, height + 2 } };
}

GIDebugTextureDecode GetGIDebugTextureDecode(int kind, bool gamma)
{
    GIDebugTextureDecode decode;
    float x = -1;
    if (kind == 2 || kind == 3)
    {
        x = kind == 2 ? 97.0f : 5.0f;
        decode.convertToLinearSpace = gamma ? 1.0f : 0.0f;
    }
    else if (kind == 5)
        x = 5;
    decode.decodeHDR = Vector4f(x, 1, 0, 0);
    decode.staticUV1 = kind == 5 || kind == 6 ? 1.0f : 0.0f;
    return decode;
}
