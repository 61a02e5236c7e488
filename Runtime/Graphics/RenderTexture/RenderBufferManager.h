// Render textures: the pool that lends temporary render textures to render passes and scripts.
// Released textures wait in a free list (oldest release first) and are reused by a request of
// exactly the same description, or destroyed when no request took them for a number of frames.
#pragma once

#include <cstdint>
#include <list>
#include <set>

class RenderTexture;

class RenderBufferManager
{
public:
    enum
    {
        kFlagCubemap = 1,
        kFlagScriptTemporary = 2,
        kFlagDepthResolveTarget = 4,
    };
    enum { kReadWriteDefault = 0, kReadWriteLinear = 1, kReadWriteSRGB = 2 };

    ~RenderBufferManager();
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                 int readWrite, int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    void GarbageCollect(int maxAge);
    void ReleaseAll();

    int GetFreeCount() const { return int(m_Free.size()); }
    int GetTakenCount() const { return int(m_Taken.size()); }

private:
    struct FreeEntry
    {
        int32_t lastUsedFrame;
        int32_t instanceID;
    };
    std::list<FreeEntry> m_Free;
    std::set<int32_t> m_Taken;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
};

void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
// Made on first use when start-up did not make it.
RenderBufferManager& GetRenderBufferManager();
