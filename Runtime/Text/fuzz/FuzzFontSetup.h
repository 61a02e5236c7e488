// Fuzz support of the font targets: the engine started with the font and texture classes and a
// recording device that checks every glyph upload against the texture it goes into.
#pragma once

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Text/Font.h"

class FuzzFontDevice : public TextureRecordingDevice
{
public:
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int size, int, int x, int y, int width, int height,
                                int format, int) override
    {
        VELTO_FUZZ_CHECK(format == kTexFormatAlpha8 && size == width * height, "a glyph upload is one byte per texel");
        VELTO_FUZZ_CHECK(texture && id == texture->GetTextureID(), "glyphs go into the font's texture");
        VELTO_FUZZ_CHECK(x >= 0 && y >= 0 && x + width <= texture->GetDataWidth() &&
                             y + height <= texture->GetDataHeight(),
                         "a glyph upload lies inside the texture");
        // Every byte is read, so a bitmap shorter than it says faults here.
        unsigned sum = 0;
        for (int i = 0; i < size; ++i)
            sum += data[i];
        checksum += sum;
        (void)id;
    }
    // The texture the font under test caches into, at the size it has when the upload comes.
    const Texture2D* texture = nullptr;
    unsigned checksum = 0;
};

inline FuzzFontDevice& GetFuzzFontDevice()
{
    static FuzzFontDevice* s_Device = new FuzzFontDevice();
    return *s_Device;
}

inline void StartFontFuzzEngine()
{
    static void (*volatile s_Linked[])() = {&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D};
    for (auto registration : s_Linked)
        if (!registration)
            return;
    StartFuzzObjectClasses(&CreateMessageHandler);
    SetRealGfxDevice(&GetFuzzFontDevice());
    SetGfxDevice(&GetFuzzFontDevice());
    // Small enough that a text too large for it fails quickly.
    GetGfxCaps().maxTextureSize = 1024;
}

// Drops what the recording device kept of one input.
inline void ForgetFontDeviceCalls()
{
    FuzzFontDevice& device = GetFuzzFontDevice();
    device.uploads.clear();
    device.uploads.shrink_to_fit();
    device.params.clear();
    device.deleted.clear();
    device.readbacks.clear();
    device.calls.clear();
}

// Caches the text into the font's texture (the device checks every upload against the texture
// it was given); afterwards
// every placed rectangle lies inside its page.
inline void FuzzCacheText(TextRenderingPrivate::Font& font, const uint16_t* text, int32_t length,
                          const TextFormatTag* tags, int32_t tagCount)
{
    Texture2D* texture = PPtr<Texture2D>(font.GetTextureReference().GetInstanceID());
    font.CacheFontForText(text, length, 0, 0, tags, tagCount);
    for (const TextRenderingPrivate::PackedRect& r : font.GetPlacedRects())
        VELTO_FUZZ_CHECK(r.x >= 0 && r.y >= 0 && int64_t(r.x) + r.width <= font.GetPageSize() &&
                             int64_t(r.y) + r.height <= font.GetPageSize(),
                         "a placed glyph lies inside its page");
    if (texture)
        VELTO_FUZZ_CHECK(font.GetTexWidth() <= 1024 && font.GetTexHeight() <= 1024, "the texture stays within the limit");
}
