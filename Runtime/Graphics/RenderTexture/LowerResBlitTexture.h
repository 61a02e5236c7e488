// The texture that stands for a lower-resolution back buffer, so that the final blit can draw it
// onto the screen as "_MainTex". It owns no pixels: the present preparation points its texture
// identifier at the surface's native texture and gives it the surface's size.
#pragma once

#include "Runtime/Graphics/Texture/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    explicit LowerResBlitTexture(MemoryLabel label) : Texture(label) {}
    // The native record belongs to the present preparation; only the binding goes, before the
    // base gives the identifier back (which happens at clean-up here, ahead of the destructor).
    void CleanupOnDestroy() override;

    int GetDimension() const override { return 2; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    // Nothing to sample-configure or upload: the surface's texture is the shell's.
    void ApplySettings() override {}
    void UploadToGfxDevice() override {}
    void UnloadFromGfxDevice(bool) override {}
    void SetBackBufferSize(int width, int height) override { SetDataSize(width, height); }

    void SetDataSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }

    // Allocated with the texture label, given a run-time instance identifier, reset and awoken
    // (mode 4), hidden (flags 61). Freed with DeleteObject.
    static LowerResBlitTexture* Create();

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
