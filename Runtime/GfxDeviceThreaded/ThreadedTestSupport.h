// Test support for the threaded device: a recording real device that notes the thread and the
// arguments of the calls the worker makes, and a fixture that builds a client over it.
#pragma once

#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

inline std::string CurrentThreadName()
{
    // Linux caps a thread name at 16 bytes with its terminator, so 32 are enough; the zeroed
    // buffer gives an empty string if the lookup writes nothing.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// The vectors and counters have no lock. A render thread, when there is one, appends to them while
// the test goes on, so read them after ClientUnderTest::Sync().
class ThreadTestDevice : public RecordingGfxDevice
{
public:
    void SetWorldMatrix(const float m[16]) override
    {
        RecordingGfxDevice::SetWorldMatrix(m);
        worlds.push_back(Matrix4x4f(m));
    }
    void SetColor(const float c[4]) override { colors.push_back(Vector4f(c)); }
    void EnableFog(const GfxFogParams& fog) override
    {
        // The base version is not called, so the inherited fog state is set here by hand.
        m_FogParams = fog;
        fogs.push_back(fog);
    }
    void DisableFog() override
    {
        // Clears the mode alone: the other fog parameters keep their values, and fogs gets no
        // entry, so it lists enables only.
        m_FogParams.fogMode = 0;
        Record("DisableFog");
    }
    void UploadTexture2D(TextureID texture, int, const uint8_t* data, int size, int, int, int, int, uint32_t, int,
                         int) override
    {
        Record("UploadTexture2D");
        uploads.push_back(std::vector<uint8_t>(data, data + size));
        (void)texture;
    }
    void PresentFrameImpl() override
    {
        Record("PresentFrameImpl");
        presentThreads.push_back(CurrentThreadName());
    }
    void AcquireThreadOwnership() override { ++acquired; }
    void ReleaseThreadOwnership() override { ++released; }
    void SetTextureName(TextureID, const char* name) override { names.push_back(name); }
    void DrawBuffers(IndexBuffer* index, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ShaderChannelBindings& bindings) override
    {
        RecordingGfxDevice::DrawBuffers(index, streams, streamCount, ranges, rangeCount, declaration, bindings);
        drawThreads.push_back(CurrentThreadName());
        // A draw without streams still adds a null, which keeps this list index for index with
        // drawThreads.
        drawStreams.push_back(streamCount ? (void*)streams[0].buffer : nullptr);
    }

    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount], const GpuProgramParameters* const[kShaderStageCount],
                              const uint8_t* const values[kShaderStageCount]) override
    {
        Record("SetShadersThreadable");
        // Reads 16 bytes, so the vertex stage must supply at least that many. A call without a
        // vertex program or values adds no entry, so entries need not match calls one to one.
        if (programs[kShaderVertex] && values[kShaderVertex])
            shaderValues.push_back(std::vector<uint8_t>(values[kShaderVertex], values[kShaderVertex] + 16));
    }

    TextureCombinersHandle* CreateTextureCombiners(int, const Prismor::ParserTextureStage*, const Prismor::PropertySheet*, bool,
                                                   bool) override
    {
        // The address of a static serves as a non-null opaque handle shared by every call. Nothing
        // is allocated, so deletion only nulls the caller's pointer.
        static int handle;
        return reinterpret_cast<TextureCombinersHandle*>(&handle);
    }
    void DeleteTextureCombiners(TextureCombinersHandle*& combiners) override { combiners = nullptr; }
    void SetTextureCombinersThreadable(TextureCombinersHandle*, const TextureCombinerTexture* textures, const Vector4f*) override
    {
        // One entry per call, for the first stage alone; -1 marks a null texture array.
        stageTextures.push_back(textures ? textures[0].texture : -1);
    }

    std::vector<TextureID> stageTextures;
    std::vector<std::vector<uint8_t>> shaderValues;
    std::vector<Matrix4x4f> worlds;
    std::vector<Vector4f> colors;
    std::vector<GfxFogParams> fogs;
    std::vector<std::vector<uint8_t>> uploads;
    std::vector<std::string> presentThreads, drawThreads, names;
    std::vector<void*> drawStreams;
    int acquired = 0, released = 0;
};

inline ThreadTestDevice*& LastTestDevice()
{
    // Inside an inline function this static is one object for all source files that include the
    // header; the returned reference lets the creator assign it.
    static ThreadTestDevice* device = nullptr;
    return device;
}

inline GfxDevice* CreateThreadTestDevice(int)
{
    LastTestDevice() = new ThreadTestDevice();
    return LastTestDevice();
}

// A client over a ThreadTestDevice; the global device while it lives.
struct ClientUnderTest
{
    // The creator makes the real device and leaves it in LastTestDevice().
    explicit ClientUnderTest(uint32_t flags, GfxDevice* (*creator)(int) = &CreateThreadTestDevice)
    {
        // The creator has to be set before the client is created, and LastTestDevice() read after,
        // because the real device is made in between.
        SetGLESDeviceCreator(creator);
        ResetLastGfxCommand();
        RegisterThreadedGfxDevice();
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags));
        real = LastTestDevice();
        SetGfxDevice(client);
    }
    ~ClientUnderTest()
    {
        delete client;
        SetGfxDevice(nullptr);
        // Resets the process-wide creators so that a later test does not inherit this one's.
        SetGLESDeviceCreator(nullptr);
        SetGfxClientCreator(nullptr);
    }
    // Every command written so far has run on the render thread when this returns.
    void Sync() { client->FinishRendering(); }
    int32_t QueuePosition() { return client->GetCommandQueue().GetWriterPosition(); }

    // Owned and deleted by the destructor, whereas real is a plain pointer that this struct never
    // deletes.
    GfxDeviceClient* client;
    ThreadTestDevice* real;
};

enum
{
    kThreadedFlags = kGfxCreateThreaded,
    // Threaded command writing; the commands run on the test's thread at each wait.
    kQueuedFlags = kGfxCreateThreaded | kGfxCreateNoRenderThread,
    kDirectFlags = 0,
};
