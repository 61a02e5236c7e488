// Test support of the font library: the installed DejaVu files, fonts made from code (static, or
// dynamic over a font file with its own Alpha8 texture), a recording device that keeps the
// glyph uploads, a time manager whose frame count the test sets, and UTF-16 texts. Header only.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Text/Font.h"

namespace FontTest
{
using TextRenderingPrivate::Font;

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline std::vector<char> ReadFile(const char* path)
{
    std::vector<char> bytes;
    if (FILE* file = fopen(path, "rb"))
    {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(file);
    }
    return bytes;
}

inline std::vector<uint16_t> Units(const std::string& ascii)
{
    return std::vector<uint16_t>(ascii.begin(), ascii.end());
}

inline Font* MakeStaticFont()
{
    Font* font = Object::Produce<Font>(MemoryLabel::Font);
    font->Reset();
    return font;
}

// A dynamic font of size over the file (none: only names), with an Alpha8 texture of its own;
// not woken yet.
inline Font* MakeDynamicFont(int size, const char* file = kDejaVuSans, std::vector<std::string> names = {"Arial"})
{
    Font* font = MakeStaticFont();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    font->SetFontSize(size);
    if (file)
    {
        const std::vector<char> bytes = ReadFile(file);
        font->SetFontData(bytes.data(), bytes.size());
    }
    font->GetFontNames() = names;
    Texture2D* texture = CreateTexture2D(kDefaultAwake, MemoryLabel::Font);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    return font;
}

inline void DeleteFont(Font* font)
{
    if (Texture* texture = font->GetTextureReference())
        DeleteObject(texture);
    DeleteObject(font);
}

struct SubUpload
{
    TextureID id;
    std::vector<uint8_t> bytes;
    int x, y, width, height, format;
};

// Sub uploads in order, a whole image's upload among them as one of its full size: either clears
// the texture the glyphs go to.
class FontRecordingDevice : public TextureRecordingDevice
{
public:
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int size, int, int x, int y, int width, int height,
                                int format, int) override
    {
        subUploads.push_back({id, std::vector<uint8_t>(data, data + size), x, y, width, height, format});
    }
    void UploadTexture2D(TextureID id, int dimension, const uint8_t* data, int size, int width, int height, int format,
                         int mips, uint32_t flags, int usage, int colorSpace) override
    {
        subUploads.push_back({id, std::vector<uint8_t>(data, data + size), 0, 0, width, height, format});
        TextureRecordingDevice::UploadTexture2D(id, dimension, data, size, width, height, format, mips, flags, usage,
                                                colorSpace);
    }
    std::vector<SubUpload> subUploads;
};

// A recording device for the test's lifetime, as TextureDeviceScope, with glyph uploads kept.
class FontDeviceScope
{
public:
    FontDeviceScope() : device(new FontRecordingDevice())
    {
        savedMax = GetGfxCaps().maxTextureSize;
        GetGfxCaps().maxTextureSize = 16384;
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
    }
    ~FontDeviceScope()
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGfxCaps().maxTextureSize = savedMax;
    }
    std::unique_ptr<FontRecordingDevice> device;

private:
    int savedMax;
};

// A time manager in its slot, so glyphs are stamped with the frame the test sets.
class FrameScope
{
public:
    FrameScope() : time(Object::Produce<TimeManager>())
    {
        time->Reset();
        previous = GetManagerByIndex(kTimeManagerSlot);
        SetManagerPtrByIndex(kTimeManagerSlot, time);
    }
    ~FrameScope()
    {
        SetManagerPtrByIndex(kTimeManagerSlot, previous);
        DeleteObject(time);
    }
    void Set(int frame) { time->frameCount = frame; }

private:
    TimeManager* time;
    GameManager* previous;
};
} // namespace FontTest
