// GI kit: the update manager. The main thread queues commands; the kit's update thread runs
// them and each solve, handing its stages to the host's thread group. Before the update thread
// starts (and after it stops) commands run at once on the caller.
//
// The solver is a small one of our own (GIKitSolver.h): each solve lights every output texel of a
// system with the lights' direct irradiance, the environment's and one bounce of every system's
// albedo. Probe sets, which carry no positions here, and cube maps take the environment's mean
// plus the lights' colours.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitCubeMap.h"
#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitSolver.h"

class Thread;

namespace GIKit
{
struct UpdateManagerProperties
{
    IGpuTextureAllocator* textureAllocator = nullptr;
    void* reserved = nullptr;
    int irradianceOutputFormat = 6;
    int cubemapOutputFormat = 6;
    int outputFormatByteOrder = 1;
    int solveType = 1;
    int reservedInt0 = 4;
    int reservedInt1 = 0;
    int fixedInputLightingWorkspaceSize = 0;
    void* statsProfile = nullptr;
    IThreadGroup* threadGroup = nullptr;  // owned by the manager from construction
    void* limiter = nullptr;
    void* threadCreationCommand = nullptr;
    int64_t workerThreadAffinity = -1;
    int reservedInt2 = 0;
    bool entireProbeSetSolver = false;
};

// How the workers solve; the host fills it and the kit keeps the last record it took.
struct UpdateManagerWorkerProperties
{
    int32_t first = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float thirdScale = 0.75f;
    float temporalCoherenceThreshold = 1.0f;
    float sixth = 0.0625f;
    float seventh = 1.0f;
    uint8_t flags[5] = { 0, 0, 1, 1, 1 };
    uint8_t resend = 0;
};

// A light as the host converts it. Kit types: 0 spot, 1 point, 2 directional.
struct InputLight
{
    int32_t type = -1;
    uint8_t enabled = 1;
    float position[4] = { 0, 0, 0, 1 };
    float direction[4] = { 0, 0, 0, 0 };
    float color[4] = { 1, 1, 1, 1 };
    int32_t reserved = 0;
    float range = 0;
    float outerAngle = 0;
    float innerAngle = 0;
    const float* falloff = nullptr;  // 16 entries, the host's
    // Our solver's multiplier; the host leaves it at 1 and scales the colour.
    float intensity = 1;
};

// What the solver wrote last for a system or probe set, as committed by Update.
struct SolvedOutput
{
    // A system's mean over its texels on a surface; a probe set's only value.
    float irradiance[3] = { 0, 0, 0 };
    // Three floats per output texel, row by row; none for a system whose core carries no texels.
    std::vector<float> texels;
    bool updated = false;   // raised by each commit that brought a new result
    uint32_t solveCount = 0;
};

// The outputs a system may have; our solver writes irradiance only, so the kit allocates output 0
// alone.
constexpr int kMaxSystemOutputs = 5;
constexpr int kAllocatedSystemOutputs = 1;

// A system writes its solve into memory its outputs name, row by row at their pitch, RGBM bytes
// per texel; a host subclass gives that memory. The base has none, so it writes nothing.
struct BaseSystem
{
    virtual ~BaseSystem() = default;
    virtual void AllocateOutput(int) {}
    virtual void* GetOutput(int) const { return nullptr; }
    virtual int GetOutputPitch(int) const { return 0; }
    virtual void SetOutputUpdated(int index, bool flag)
    {
        if (index >= 0 && index < kMaxSystemOutputs)
            outputUpdated[index] = flag;
    }
    virtual void CommitOutputs() {}

    GeoGuid guid;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    bool outputUpdated[kMaxSystemOutputs] = {};
    RadSystemCore* core = nullptr;
    InputWorkspace* workspace = nullptr;
    const void* visibility = nullptr;
    float albedo[3] = { 1, 1, 1 };
    GeoGuid environment;
    // Read from the core and workspace at allocation; the solver's only view of the surface.
    SystemGeometry geometry;
    // Three floats per input point, as the last solve lit them.
    std::vector<float> inputLighting;
};
struct BaseProbeSet
{
    GeoGuid guid;
    RadProbeSetCore* core = nullptr;
    GeoGuid environment;
};

// A system's input lighting as the update thread last solved it: three floats per input point
// (what GetInputWorkspaceLitDebugPoint takes). The caller owns it and reads it after the Flush
// that follows the copy.
struct InputLightingBuffer
{
    std::vector<float> points;
    bool copied = false;  // false when the system was not held
};
struct CopyInputLightingBufferInfo
{
    GeoGuid system;
    InputLightingBuffer* destination = nullptr;
};

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    virtual ~MultithreadCpuUpdateManager();
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // Commits finished outputs (writing each system's output memory on the calling thread, so
    // the host reads it there without a lock), uploads written cube maps, starts the update thread when needed
    // and queues one solve.
    void Update();
    // Returns once the update thread has run every command queued before.
    void Flush();
    void StopUpdateThread();
    // Removes every object (the data stays the caller's).
    void Cleanup();
    void Release() { delete this; }
    bool IsUpdateThreadRunning() const;

    // Allocation makes an object the manager does not hold until it is added.
    BaseSystem* AllocateSystem(const GeoGuid& guid, RadSystemCore* core, InputWorkspace* workspace, const void* visibility);
    BaseProbeSet* AllocateProbeSet(const GeoGuid& guid, RadProbeSetCore* core);
    // The cube map takes a texture of the allocator in the properties; none when it gives none
    // or the texture does not fit.
    CubeMap* AllocateCubeMap(const GeoGuid& guid, int edge);

    // Adding hands the object over; removing destroys it once the update thread is done with it.
    void AddSystem(BaseSystem* system);
    void RemoveSystem(const GeoGuid& guid);
    bool HasSystem(const GeoGuid& guid);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& guid);
    bool HasProbeSet(const GeoGuid& guid);
    void AddCubeMap(CubeMap* cubeMap);
    void RemoveCubeMap(const GeoGuid& guid);
    bool HasCubeMap(const GeoGuid& guid);

    void SetLight(const GeoGuid& guid, const InputLight& light);
    void RemoveLight(const GeoGuid& guid);
    // resolution x resolution texels per face, six faces, four floats each.
    void SetEnvironment(const GeoGuid& guid, int resolution, const float* texels);
    void ClearEnvironment(const GeoGuid& guid);
    void SetSystemAlbedo(const GeoGuid& system, const float albedo[3]);
    void SetEnvironmentOf(const GeoGuid& object, const GeoGuid& environment);
    void MarkAllForUpdate();
    // A worker command: copies the system's latest solve into the destination on the update
    // thread (at once when it is not running). A null destination is ignored.
    void CopyInputLighting(const CopyInputLightingBufferInfo& info);
    void SetAllUpdateCounters(int count);
    // Refused (false, nothing kept) when a scale is negative or not a number.
    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);

    // What the host sent, for its own checks (main thread).
    int GetWorkerPropertiesSendCount() const { return m_WorkerPropertiesSends; }
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    int GetUpdateCounterCommandCount() const { return m_UpdateCounterCommands; }
    int GetMarkAllForUpdateCount() const { return m_MarkAllCommands; }

    // As last committed; false when the system or probe set is not held.
    bool GetSystemOutput(const GeoGuid& guid, SolvedOutput& output);
    bool GetProbeSetOutput(const GeoGuid& guid, SolvedOutput& output);
    // Clears the output-updated flag of a probe set; answers whether it was raised.
    bool TakeProbeSetOutputChanged(const GeoGuid& guid);
    const UpdateManagerProperties& GetProperties() const { return m_Properties; }

protected:
    // The host may give its own system object.
    virtual BaseSystem* CreateSystem() { return new BaseSystem(); }

private:
    struct Held
    {
        SolvedOutput solved;     // written by the solve
        SolvedOutput committed;  // read by the main thread
    };
    void Enqueue(std::function<void()> command);
    void RunUpdateThread();
    static void* UpdateThreadEntry(void* manager);
    void Solve();
    void RunStage(std::vector<std::function<void()>>& tasks, const char* name);

    UpdateManagerProperties m_Properties;
    // Guards every held object, the lights, the environment and the outputs.
    mutable std::mutex m_StateMutex;
    std::map<GeoGuid, std::unique_ptr<BaseSystem>> m_Systems;
    std::map<GeoGuid, std::unique_ptr<BaseProbeSet>> m_ProbeSets;
    std::map<GeoGuid, std::unique_ptr<CubeMap>> m_CubeMaps;
    std::map<GeoGuid, Held> m_Outputs;
    std::map<GeoGuid, bool> m_CubeMapsWritten;
    std::map<GeoGuid, InputLight> m_Lights;
    std::map<GeoGuid, std::vector<float>> m_Environments;
    int m_UpdateCounter = -1;
    // Solves run and solves committed, so a frame without a new solve walks no outputs.
    uint64_t m_SolveGeneration = 0;
    uint64_t m_CommittedGeneration = 0;
    UpdateManagerWorkerProperties m_WorkerProperties;
    // The update thread's copy, taken through the queue.
    UpdateManagerWorkerProperties m_SolverProperties;
    int m_WorkerPropertiesSends = 0;
    int m_UpdateCounterCommands = 0;
    int m_MarkAllCommands = 0;

    // The command queue between the main thread and the update thread.
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueChanged;
    std::deque<std::function<void()>> m_Queue;
    uint64_t m_Queued = 0, m_Executed = 0;
    bool m_Quit = false;
    Thread* m_UpdateThread = nullptr;
};
}  // namespace GIKit
