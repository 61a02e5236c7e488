// Test support: a recording device that keeps what textures send it (uploads, deletes, sampler
// settings, released pixel data), installed as the global device for one test. Header only.
#pragma once

#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture/Texture.h"

// Stands in for the graphics device and the log so that a test can look at what a texture sent.
// TextureDeviceScope installs a TextureRecordingDevice as the global device and sets known caps;
// the texture's calls then append to the device's lists, in call order. TextureLogCapture works
// apart from the device and gathers messages through the log hook. The scope must outlive the
// textures that use its device.
struct RecordedUpload
{
    TextureID id;
    int kind; // 2 = 2D, 3 = volume, 4 = cube
    // A copy taken during the call, so it stays valid after the texture changes or frees its
    // pixels. The pointer beside it is kept to compare addresses, not to be read later.
    std::vector<uint8_t> bytes;
    const uint8_t* pointer;
    int size, width, height, depth, format, mipCount;
    uint32_t flags;
};

struct RecordedParams
{
    TextureID id;
    int dimension;
    GLTextureSettings settings;
    uint32_t flags;
};

class TextureRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID id, int, const uint8_t* data, int size, int w, int h, int format, int mips,
                         uint32_t flags, int, int) override
    {
        uploads.push_back({id, 2, std::vector<uint8_t>(data, data + size), data, size, w, h, 1, format, mips, flags});
    }
    void UploadTextureCube(TextureID id, const uint8_t* data, int total, int, int size, int format, int mips,
                           uint32_t flags, int) override
    {
        // The total covers all the faces in one run of bytes; size is the side of a face and
        // serves as both width and height.
        uploads.push_back({id, 4, std::vector<uint8_t>(data, data + total), data, total, size, size, 1, format, mips, flags});
    }
    void UploadTexture3D(TextureID id, const uint8_t* data, int size, int w, int h, int d, int format, int mips,
                         uint32_t flags) override
    {
        uploads.push_back({id, 3, std::vector<uint8_t>(data, data + size), data, size, w, h, d, format, mips, flags});
    }
    void DeleteTexture(TextureID id) override { deleted.push_back(id); }
    void SetTextureParams(TextureID id, int dim, const GLTextureSettings& s, uint32_t flags) override
    {
        params.push_back({id, dim, s, flags});
    }
    // With holdReleases the device keeps the references, as a render thread still reading would.
    void ReleaseSharedTextureData(ThreadSharedObject* data) override
    {
        if (holdReleases)
            held.push_back(data);
        else
            GfxDevice::ReleaseSharedTextureData(data);
    }
    void DropHeld()
    {
        // Calls the base version directly. The override would push onto held again while this loop
        // walks it, as long as holdReleases is set.
        for (ThreadSharedObject* data : held)
            GfxDevice::ReleaseSharedTextureData(data);
        held.clear();
    }
    bool ReadbackImage(const ImageView&, int, int, int width, int height, int destX, int destY) override
    {
        // Keeps the destination and size in the order x, y, width, height, so index 2 is the
        // width. No pixels are written.
        readbacks.push_back({destX, destY, width, height});
        return true;
    }

    std::vector<RecordedUpload> uploads;
    std::vector<TextureID> deleted;
    std::vector<RecordedParams> params;
    std::vector<ThreadSharedObject*> held;
    std::vector<std::vector<int>> readbacks;
    bool holdReleases = false;
};

// Installs a fresh recording device and default texture caps for the test's lifetime.
class TextureDeviceScope
{
public:
    TextureDeviceScope() : device(new TextureRecordingDevice())
    {
        // Copies of the global caps, taken before the lines below change them; the destructor puts
        // them back so that one test's caps don't reach the next.
        savedCaps = GetTextureCaps();
        savedMax = GetGfxCaps().maxTextureSize;
        saved3D = GetGfxCaps().texture3DSupported;
        GetGfxCaps().maxTextureSize = 16384;
        GetGfxCaps().texture3DSupported = true;
        SetRealGfxDevice(device.get());
        SetGfxDevice(device.get());
    }
    ~TextureDeviceScope()
    {
        // Held references are given back while the device still exists. The global pointers are
        // cleared next, because the device member is destroyed only after this body ends.
        device->DropHeld();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetTextureCaps() = savedCaps;
        GetGfxCaps().maxTextureSize = savedMax;
        GetGfxCaps().texture3DSupported = saved3D;
    }
    std::unique_ptr<TextureRecordingDevice> device;

private:
    TextureCaps savedCaps;
    int savedMax;
    bool saved3D;
};

// Collects the text of every logged message while it lives.
class TextureLogCapture
{
public:
    TextureLogCapture()
    {
        // The list is static, since the hook is a plain function without an object. Each capture
        // therefore starts by emptying it, and two captures alive at once would share it and the
        // hook.
        Messages().clear();
        SetLogPreprocessHook(&Hook);
    }
    ~TextureLogCapture() { SetLogPreprocessHook(nullptr); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& m : Messages())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const { return Messages().size(); }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> s_Messages;
        return s_Messages;
    }

private:
    static void Hook(const char* message, std::string&, std::string&, int, std::string&, int&, uint32_t, int32_t)
    {
        Messages().push_back(message);
    }
};
