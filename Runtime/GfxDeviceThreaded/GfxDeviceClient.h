// GfxDeviceClient: the device the engine talks to when rendering may run on a render thread. In
// threaded mode every state change, creation, upload and draw becomes a command in an 8 MiB ring
// that GfxDeviceWorker replays on the thread "VeltoGfxDeviceWorker"; in direct mode the calls go
// straight to the real device and commands are written only while a display list is recorded.
// Either way the state callers read back is mirrored here, so no query waits for the render thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/ThreadedCommands.h"
#include "Runtime/GfxDeviceThreaded/ThreadedResources.h"

class GfxDeviceWorker;
class ThreadedDisplayList;
namespace Prismor
{
class TexEnv;
}

// One level of command writing: the command queue (0) or the display list being recorded (1).
struct ClientRecordingState
{
    SharedStreamBuffer* stream = nullptr;
    GfxPatchInfo patches;
    bool recordingFailed = false;
    bool shadersSet = false;
    bool stageActive[kShaderStageCount] = {};
    int32_t fogPosition = -1; // -1 untouched, -2 disabled, else the fog record's offset
    int32_t storedStencilRef = 0;
};

// Builds the client (Part of device creation); flags as CreateClientGfxDevice takes them.
GfxDevice* CreateThreadedClientGfxDevice(int renderer, uint32_t flags);
// Makes the creation above the one CreateClientGfxDevice uses.
void RegisterThreadedGfxDevice();

// A recorded list of commands: the base of the threaded display list.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Play(const ShaderValueSheet* globalSheet) = 0;
};

class GfxDeviceClient : public GfxThreadableDevice
{
public:
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    // Starts the worker and connects the real device; false when none could be made.
    bool Connect(int renderer, uint32_t flags);

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    SharedStreamBuffer& GetCurrentStream() { return *m_CurrentStream; }
    SharedStreamBuffer& GetCommandQueue() { return *m_States[0].stream; }
    ClientRecordingState& GetCurrentRecordingState() { return *m_CurrentState; }
    int GetRecordingDepth() const { return m_RecordingDepth; }
    int GetOwnershipDepth() const { return m_OwnershipDepth; }
    // Marks the current recording as one a display list cannot replay.
    void MarkRecordingFailed() { m_CurrentState->recordingFailed = true; }
    size_t GetBlendStateCount() const { return m_BlendStates.GetCount(); }

    // Display-list recording.
    bool BeginRecording();
    bool EndRecording(GfxDisplayList** outList, const ShaderValueSheet* globalSheet);

    // The calls the command table forwards as they are (its Gen lines).
#define VELTO_GFX_CLIENT_DECLARE_Gen(name, record) void name(VELTO_GFX_PARAMS record) override;
#define VELTO_GFX_CLIENT_DECLARE_Own(name, record)
#define VELTO_GFX_CLIENT_DECLARE(name, id, flags, client, record) VELTO_GFX_CLIENT_DECLARE_##client(name, record)
    VELTO_GFX_COMMANDS(VELTO_GFX_CLIENT_DECLARE)
#undef VELTO_GFX_CLIENT_DECLARE
#undef VELTO_GFX_CLIENT_DECLARE_Own
#undef VELTO_GFX_CLIENT_DECLARE_Gen

    // The rest of the device calls: the lines of GfxDeviceCalls.h marked C.
    VELTO_GFX_OVERRIDES(C)

    // Writes the command and its record into the current stream, published when the table says P
    // (a record with more data is published by its writer after the rest); answers where the
    // record begins.
    template <uint32_t Id, class... A>
    uint32_t Write(A&&... args)
    {
        using Info = GfxCommandInfo<Id>;
        Command(Id);
        const uint32_t at = RecordOffset();
        Info::Write(S(), std::forward<A>(args)...);
        if constexpr ((Info::kFlags & kCmdP) != 0 && !Info::kMore)
            Submit();
        return at;
    }
    // The call to the real device in direct mode (T commands: unless threaded), else the command.
    template <uint32_t Id, class... A>
    void Forward(A&&... args)
    {
        using Info = GfxCommandInfo<Id>;
        static_assert(!Info::kMore, "a record with more data is written by hand");
        if (!((Info::kFlags & kCmdT) != 0 ? m_Threaded : m_Serializing))
        {
            if (m_RealDevice)
                Info::Direct([this](auto&&... real) { Info::Call(*m_RealDevice, std::forward<decltype(real)>(real)...); },
                             std::forward<A>(args)...);
            return;
        }
        Write<Id>(std::forward<A>(args)...);
    }
    void Submit() { m_CurrentStream->WriteSubmitData(); }
    void MirrorAfterDisplayList(const ThreadedDisplayList& list);

private:
    SharedStreamBuffer& S() { return *m_CurrentStream; }
    enum { kPublishBatch = 64 * 1024 };
    // Writes a command id into the current stream.
    void Command(uint32_t id);
    void WriteBlock(const void* data, uint32_t size, bool byPointer);
    void WaitForReply();
    void SendSynchronous(uint32_t id);
    // Writes the command into the command queue, never a display list, and waits for the reply.
    template <uint32_t Id, class... A>
    void Ask(A&&... args)
    {
        SharedStreamBuffer& queue = GetCommandQueue();
        GfxStream::PutCommand(queue, Id);
        GfxCommandInfo<Id>::Write(queue, std::forward<A>(args)...);
        queue.WriteSubmitData();
        WaitForReply();
    }
    void AddPatches(const GfxPatchInfo* patch, uint32_t recordOffset);
    void MarkRendered(ClientRenderSurface* surface, int state);
    void MarkActiveRendered(int state, bool colors, bool depth);
    RenderSurfaceBase* RealSurfaceOrBackBuffer(RenderSurfaceBase* surface, bool color) const;
    uint32_t RecordOffset() const;
    template <uint32_t Id, class Proxy, class MakeReal>
    void AnnounceCreated(Proxy* proxy, MakeReal makeReal);
    template <uint32_t Id, class Proxy>
    void SendBufferUpdate(Proxy* p, int usage, int mode, uint32_t size, const void* data, uint32_t flags);
    template <uint32_t Id, class Proxy>
    void SendStagedWrite(Proxy* p, uint32_t bytesWritten);
    template <uint32_t Id, class Proxy, class Real>
    void DeleteBufferProxy(Proxy* p, void (GfxDevice::*deleteReal)(Real*));
    template <class State>
    using RealStateCreator = decltype(State::real) (GfxDevice::*)(const decltype(State::sourceState)&);
    template <uint32_t Id, class State, size_t KeyBytes>
    State* FindOrCreateState(ClientStateCache<State, KeyBytes>& cache, const decltype(State::sourceState)& desc,
                             RealStateCreator<State> create);

    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int32_t m_RecordingDepth = 0;
    SharedStreamBuffer* m_CurrentStream = nullptr;
    ClientRecordingState m_States[2];
    ClientRecordingState* m_CurrentState = nullptr;
    ClientStateCache<ClientBlendState, 12> m_BlendStates;
    ClientStateCache<ClientDepthState, 2> m_DepthStates;
    ClientStateCache<ClientStencilState, 12> m_StencilStates;
    ClientStateCache<ClientRasterState, 12> m_RasterStates;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable int32_t m_MatrixDirty = 7;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorEnabled = -1;
    ClientRenderSurface* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    int32_t m_OwnershipDepth = 0;
    int32_t m_CPUFence = 0;
    uint32_t m_DeviceKey = 0;
    int32_t m_PresentedFrames = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    ThreadedVertexDeclarationCache m_Declarations;
    // The patch records of the shader values being written, while SetShadersThreadableRecorded runs.
    const GfxPatchInfo* const* m_StagePatches = nullptr;
    // The stage texture environments of the combiners being written, while a recording sets them.
    const Prismor::TexEnv* const* m_StageEnvironments = nullptr;
    // Compute constant buffers are handed out as ids naming their client records.
    std::map<ComputeBufferID, ClientConstantBuffer*> m_ConstantBufferRecords;
    int32_t m_NextConstantBufferID = 1;
};
