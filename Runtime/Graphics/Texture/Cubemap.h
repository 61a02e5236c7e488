// Cubemap: a Texture2D with six square faces as its six images.
#pragma once

#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

// Size, pixels and upload state live in the base, so its stored form and accessors serve cubemaps
// unchanged.
class Cubemap : public Texture2D
{
    VELTO_DECLARE_OBJECT_CLASS(Cubemap, 89, Texture2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Cubemap(MemoryLabel label);

    int GetDimension() const override { return kTexDimCUBE; }
    bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 6,
                     intptr_t nativeTexture = 0) override;
    void UploadTexture(bool forceFresh) override;
    void RebuildMipMap() override;

    // The constructor makes six entries, and Transfer stores them; uploads take the faces from the
    // shared pixel data, not from here.
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

void RegisterClass_Cubemap();
