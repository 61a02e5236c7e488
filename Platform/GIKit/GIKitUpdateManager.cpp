/*
 * Runs lighting solves on a background thread fed by a command queue. Calls that change the scene
 * wrap the change in a closure for Enqueue; the update thread runs the closures in order with
 * m_StateMutex held, so a solve sees exactly the changes queued before it. Solve spreads its work
 * over the thread group through RunStage and leaves results in the solved half of each Held. A
 * later Update copies them to the committed half, which the output getters read, and writes them
 * to the systems' output memory.
 */
#include "Platform/GIKit/GIKitUpdateManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Threads/Thread.h"

namespace GIKit
{
namespace
{
// Hands the solve's objects out one per task to whichever worker asks.
struct SolveStage : IStageWorker
{
    explicit SolveStage(std::vector<std::function<void()>>& tasks) : tasks(tasks) {}
    // Returns 1 after running a task and 0 once none are left. The atomic increment gives each
    // caller its own index, so no task runs twice; a single worker with three tasks leaves the
    // counter at 4.
    int ExecuteNextTask(int) override
    {
        const size_t task = next.fetch_add(1);
        if (task >= tasks.size())
            return 0;
        tasks[task]();
        return 1;
    }
    std::vector<std::function<void()>>& tasks;
    std::atomic<size_t> next{0};
};

// Clamping comes first so the cast stays in range; 0.5 becomes 127.5 + 0.5 = 128, and anything
// above 1 becomes 255.
uint8_t ToByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// RGBM with a range of 8: the largest channel sets the multiplier.
void EncodeRGBM(const float rgb[3], uint8_t out[4])
{
    // The 1e-6 floor keeps m above zero, so black divides cleanly and encodes as 0, 0, 0 with a
    // multiplier byte of 1.
    const float top = std::max({ rgb[0], rgb[1], rgb[2], 1e-6f }) / 8.0f;
    // Rounding m up to a whole byte step keeps channel / m at or below 1 for values up to 8. A top
    // channel of 2.0 gives 0.25 * 255 = 63.75, so m is 64 / 255 and the channel is stored as 254.
    // Above 8, m stays at 1 and the channel clamps.
    const float m = std::min(1.0f, std::ceil(std::min(top, 1.0f) * 255.0f) / 255.0f);
    for (int c = 0; c < 3; ++c)
        out[c] = ToByte(rgb[c] / 8.0f / m);
    out[3] = ToByte(m);
}

// Each texel its own solve; a system without texels its mean everywhere.
void WriteSystemOutputs(BaseSystem& system, const SolvedOutput& solved)
{
    const size_t texels = size_t(system.outputWidth) * size_t(system.outputHeight);
    // A count that differs from the output size, such as the empty list of a core without texels,
    // selects the mean, so the indexing below stays within the solved data.
    const bool perTexel = solved.texels.size() == texels * 3;
    uint8_t even[4];
    EncodeRGBM(solved.irradiance, even);
    for (int i = 0; i < kMaxSystemOutputs; ++i)
    {
        uint8_t* out = static_cast<uint8_t*>(system.GetOutput(i));
        const int pitch = system.GetOutputPitch(i);
        // An output with no memory, or whose rows are too short for four bytes per texel, is left
        // alone and not flagged. A longer pitch is fine: the padding bytes are not written.
        if (!out || pitch < system.outputWidth * 4)
            continue;
        for (int y = 0; y < system.outputHeight; ++y)
            for (int x = 0; x < system.outputWidth; ++x)
            {
                uint8_t* texel = out + size_t(y) * size_t(pitch) + size_t(x) * 4;
                if (perTexel)
                    EncodeRGBM(&solved.texels[(size_t(y) * size_t(system.outputWidth) + size_t(x)) * 3], texel);
                else
                    memcpy(texel, even, 4);
            }
        system.SetOutputUpdated(i, true);
    }
    system.CommitOutputs();
}

// The mean of an environment's texels; black when there is none.
void EnvironmentMean(const std::vector<float>* texels, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    // Fewer than four floats is less than one texel, so past this check count is at least 1 and
    // the division is defined. The fourth float of each texel is not used.
    if (!texels || texels->size() < 4)
        return;
    const size_t count = texels->size() / 4;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            out[c] += (*texels)[i * 4 + c];
    for (int c = 0; c < 3; ++c)
        out[c] /= float(count);
}
}  // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties)
{
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The order matters: stopping drains the queue while the objects still exist, Cleanup then
    // runs at once on this thread, and the thread group goes last because the update thread uses
    // it until it exits.
    StopUpdateThread();
    Cleanup();
    if (m_Properties.threadGroup)
        m_Properties.threadGroup->Release();
}

bool MultithreadCpuUpdateManager::IsUpdateThreadRunning() const { return m_UpdateThread != nullptr; }

void MultithreadCpuUpdateManager::Enqueue(std::function<void()> command)
{
    // m_UpdateThread is read without a lock, so queueing, Update and StopUpdateThread belong on
    // one thread. In both modes the command runs with m_StateMutex held, so it must neither lock
    // that mutex nor call Enqueue itself.
    if (!m_UpdateThread)
    {
        std::lock_guard<std::mutex> state(m_StateMutex);
        command();
        return;
    }
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(std::move(command));
    ++m_Queued;
    // The update thread and callers of Flush wait on the same condition variable, so all are woken
    // and each tests its own condition.
    m_QueueChanged.notify_all();
}

void* MultithreadCpuUpdateManager::UpdateThreadEntry(void* manager)
{
    static_cast<MultithreadCpuUpdateManager*>(manager)->RunUpdateThread();
    return nullptr;
}

void MultithreadCpuUpdateManager::RunUpdateThread()
{
    // The workers are started and stopped from the update thread, so they are up for every command
    // this loop runs.
    if (m_Properties.threadGroup)
        m_Properties.threadGroup->StartThreads();
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    for (;;)
    {
        // A quit request alone does not end the loop while commands remain: everything queued
        // before the stop still runs.
        m_QueueChanged.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        if (m_Queue.empty())
            break;  // quit with nothing left to run
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // The queue is unlocked while the command runs, so callers can keep queueing during a long
        // solve, and this loop never holds both mutexes.
        lock.unlock();
        {
            std::lock_guard<std::mutex> state(m_StateMutex);
            command();
        }
        lock.lock();
        // Counted only after the command returns, so a Flush that sees the number also sees the
        // command's effects.
        ++m_Executed;
        m_QueueChanged.notify_all();
    }
    lock.unlock();
    if (m_Properties.threadGroup)
        m_Properties.threadGroup->StopThreads();
}

void MultithreadCpuUpdateManager::Update()
{
    {
        // Each command holds this mutex for its whole run, so Update waits out a solve in progress
        // and never commits half of one.
        std::lock_guard<std::mutex> state(m_StateMutex);
        // Only a solve that ran since the last commit can have changed an output.
        const bool solved = m_SolveGeneration != m_CommittedGeneration;
        // Several solves between two updates become one commit: with 5 committed and 7 solved, the
        // latest results are taken once and both numbers read 7.
        m_CommittedGeneration = m_SolveGeneration;
        for (auto& entry : m_Outputs)
        {
            if (!solved)
                break;
            Held& held = entry.second;
            // The entry's own count tells whether its object took part in a solve; one added since
            // has zero on both sides and is skipped.
            if (held.solved.solveCount != held.committed.solveCount)
            {
                held.committed = held.solved;
                // The flag is raised on the committed copy only, after the assignment, which would
                // otherwise overwrite it with the solve's false.
                held.committed.updated = true;
                // m_Outputs also holds the probe sets' results; those find no system here and have
                // no memory to write.
                auto system = m_Systems.find(entry.first);
                if (system != m_Systems.end())
                    WriteSystemOutputs(*system->second, held.committed);
            }
        }
        for (auto& entry : m_CubeMapsWritten)
        {
            // The solve raises this flag after filling the faces, so the upload happens here on
            // the calling thread and once per written result.
            if (!entry.second)
                continue;
            auto cube = m_CubeMaps.find(entry.first);
            if (cube != m_CubeMaps.end())
                cube->second->UploadIfWritten();
            entry.second = false;
        }
    }
    // Started by the first update that has something to solve, so a scene without GI objects
    // starts no thread (commands run at once until then).
    bool holdsObjects = false;
    if (!m_UpdateThread)
    {
        std::lock_guard<std::mutex> state(m_StateMutex);
        holdsObjects = !m_Systems.empty() || !m_ProbeSets.empty() || !m_CubeMaps.empty();
    }
    if (!m_UpdateThread && holdsObjects)
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            // An earlier StopUpdateThread leaves m_Quit set; without this reset a restarted thread
            // would leave as soon as its queue ran empty.
            m_Quit = false;
        }
        m_UpdateThread = new Thread();
        m_UpdateThread->SetName("GIUpdate");
        m_UpdateThread->Run(&UpdateThreadEntry, this);
    }
    // Queued after the commit above, so a result from the update thread is committed by a later
    // Update at the earliest. Solve itself decides whether there is anything to do.
    Enqueue([this] { Solve(); });
}

void MultithreadCpuUpdateManager::Flush()
{
    // Commands run on the caller are finished when Enqueue returns and are not counted, so there
    // is nothing to wait for.
    if (!m_UpdateThread)
        return;
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    // Only commands queued up to now are awaited: with 12 queued and 9 executed it returns at 12,
    // even if a 13th has arrived. A command must not call this, since its own count rises only
    // after it returns.
    const uint64_t ticket = m_Queued;
    m_QueueChanged.wait(lock, [this, ticket] { return m_Executed >= ticket; });
}

void MultithreadCpuUpdateManager::StopUpdateThread()
{
    if (!m_UpdateThread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Set under the queue mutex so the update thread cannot miss it between testing its
        // condition and going to sleep.
        m_Quit = true;
        m_QueueChanged.notify_all();
    }
    m_UpdateThread->WaitForExit(false);
    delete m_UpdateThread;
    // From here Enqueue runs commands on the caller again, and a later Update may start a new
    // thread.
    m_UpdateThread = nullptr;
}

void MultithreadCpuUpdateManager::Cleanup()
{
    // Going through the queue lets earlier commands finish with the objects first; the Flush makes
    // sure they are destroyed by the time this returns. Worker properties and the update counter
    // are kept.
    Enqueue([this] {
        m_Systems.clear();
        m_ProbeSets.clear();
        m_CubeMaps.clear();
        m_CubeMapsWritten.clear();
        m_Outputs.clear();
        m_Lights.clear();
        m_Environments.clear();
    });
    Flush();
}

BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const GeoGuid& guid, RadSystemCore* core,
                                                        InputWorkspace* workspace, const void* visibility)
{
    // Works on the calling thread and touches no held state; the caller owns the result until
    // AddSystem takes it.
    BaseSystem* system = CreateSystem();
    system->guid = guid;
    system->core = core;
    system->workspace = workspace;
    system->visibility = visibility;
    GetCoreOutputSize(core, &system->outputWidth, &system->outputHeight);
    // One negative dimension zeroes both, so the unsigned texel counts computed from them later
    // cannot wrap.
    if (system->outputWidth < 0 || system->outputHeight < 0)
        system->outputWidth = system->outputHeight = 0;
    system->geometry.Read(core, workspace, system->outputWidth, system->outputHeight);
    // Keeps three floats per input point from the start (40 points, 120 floats), so a copy taken
    // before the first solve already has the right size.
    system->inputLighting.assign(system->geometry.inputPoints.size() * 3, 0.0f);  // dark until solved
    // Comes after the dimensions are set, so an override can size its memory from them.
    for (int i = 0; i < kAllocatedSystemOutputs; ++i)
        system->AllocateOutput(i);
    return system;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const GeoGuid& guid, RadProbeSetCore* core)
{
    BaseProbeSet* probeSet = new BaseProbeSet();
    probeSet->guid = guid;
    probeSet->core = core;
    return probeSet;
}

CubeMap* MultithreadCpuUpdateManager::AllocateCubeMap(const GeoGuid& guid, int edge)
{
    if (!m_Properties.textureAllocator)
        return nullptr;
    const int format = kTextureFormatRGBA8;
    IGpuTexture* texture = m_Properties.textureAllocator->CreateCubeTexture(edge, format);
    if (!texture)
        return nullptr;
    CubeMap* cube = new CubeMap(guid, edge, format);
    // When the cube map refuses the texture, it is still this function's to release; on success
    // the cube map keeps it and the caller owns the cube map until AddCubeMap.
    if (!cube->SetGpuTexture(texture))
    {
        texture->Release();
        delete cube;
        return nullptr;
    }
    return cube;
}

void MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    Enqueue([this, system] {
        // A fresh entry puts both solve counts at zero, so results of an earlier object under this
        // GUID are not mistaken for this one's. Systems and probe sets share m_Outputs, so a GUID
        // must not name one of each.
        m_Outputs[system->guid] = Held();
        // A system already held under the GUID is destroyed here.
        m_Systems[system->guid].reset(system);
    });
}

void MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& guid)
{
    // Solves queued earlier still run with the system. An unknown GUID changes nothing.
    Enqueue([this, guid] {
        m_Systems.erase(guid);
        m_Outputs.erase(guid);
    });
}

bool MultithreadCpuUpdateManager::HasSystem(const GeoGuid& guid)
{
    // Flushing first makes the answer include adds and removes just queued, at the price of
    // waiting for any solves ahead of them.
    Flush();
    std::lock_guard<std::mutex> state(m_StateMutex);
    return m_Systems.count(guid) != 0;
}

void MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    Enqueue([this, probeSet] {
        m_Outputs[probeSet->guid] = Held();
        m_ProbeSets[probeSet->guid].reset(probeSet);
    });
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const GeoGuid& guid)
{
    Enqueue([this, guid] {
        m_ProbeSets.erase(guid);
        m_Outputs.erase(guid);
    });
}

bool MultithreadCpuUpdateManager::HasProbeSet(const GeoGuid& guid)
{
    Flush();
    std::lock_guard<std::mutex> state(m_StateMutex);
    return m_ProbeSets.count(guid) != 0;
}

void MultithreadCpuUpdateManager::AddCubeMap(CubeMap* cubeMap)
{
    Enqueue([this, cubeMap] {
        // Starts lowered so Update uploads nothing before a solve has filled the faces.
        m_CubeMapsWritten[cubeMap->GetGuid()] = false;
        m_CubeMaps[cubeMap->GetGuid()].reset(cubeMap);
    });
}

void MultithreadCpuUpdateManager::RemoveCubeMap(const GeoGuid& guid)
{
    Enqueue([this, guid] {
        m_CubeMaps.erase(guid);
        m_CubeMapsWritten.erase(guid);
    });
}

bool MultithreadCpuUpdateManager::HasCubeMap(const GeoGuid& guid)
{
    Flush();
    std::lock_guard<std::mutex> state(m_StateMutex);
    return m_CubeMaps.count(guid) != 0;
}

void MultithreadCpuUpdateManager::SetLight(const GeoGuid& guid, const InputLight& light)
{
    // The light is copied but its falloff table only by pointer, so the host must keep that table
    // valid while the light is held.
    Enqueue([this, guid, light] { m_Lights[guid] = light; });
}

void MultithreadCpuUpdateManager::RemoveLight(const GeoGuid& guid)
{
    Enqueue([this, guid] { m_Lights.erase(guid); });
}

void MultithreadCpuUpdateManager::SetEnvironment(const GeoGuid& guid, int resolution, const float* texels)
{
    // A resolution of 2 means 2 * 2 * 6 * 4 = 96 floats. A null pointer or a resolution of zero or
    // less stores an empty environment, which lights as black.
    const size_t count = resolution > 0 ? size_t(resolution) * size_t(resolution) * 6 * 4 : 0;
    // Copied before returning, so the caller may reuse its texels at once.
    std::vector<float> copy(texels, texels + (texels ? count : 0));
    Enqueue([this, guid, copy = std::move(copy)] { m_Environments[guid] = copy; });
}

void MultithreadCpuUpdateManager::ClearEnvironment(const GeoGuid& guid)
{
    Enqueue([this, guid] { m_Environments.erase(guid); });
}

void MultithreadCpuUpdateManager::SetSystemAlbedo(const GeoGuid& guid, const float albedo[3])
{
    // The parameter is really a pointer, so the values are read now rather than when the command
    // runs.
    const float copy[3] = { albedo[0], albedo[1], albedo[2] };
    Enqueue([this, guid, r = copy[0], g = copy[1], b = copy[2]] {
        // Looked up when the command runs: the system must have been added before this call, or
        // the albedo is dropped.
        auto it = m_Systems.find(guid);
        if (it == m_Systems.end())
            return;
        it->second->albedo[0] = r;
        it->second->albedo[1] = g;
        it->second->albedo[2] = b;
    });
}

void MultithreadCpuUpdateManager::SetEnvironmentOf(const GeoGuid& object, const GeoGuid& environment)
{
    // Only the environment's GUID is stored and each solve looks it up again, so the environment
    // may be set, replaced or cleared later. The object itself must already be added.
    Enqueue([this, object, environment] {
        if (auto it = m_Systems.find(object); it != m_Systems.end())
            it->second->environment = environment;
        if (auto it = m_ProbeSets.find(object); it != m_ProbeSets.end())
            it->second->environment = environment;
    });
}

void MultithreadCpuUpdateManager::MarkAllForUpdate()
{
    ++m_MarkAllCommands;
    // A negative counter never runs down, so every later Update solves.
    Enqueue([this] { m_UpdateCounter = -1; });
}

void MultithreadCpuUpdateManager::SetAllUpdateCounters(int count)
{
    ++m_UpdateCounterCommands;
    // Zero pauses solving, a positive count allows that many solves, and a negative one lifts the
    // limit. The queue keeps the change in order with the solves around it.
    Enqueue([this, count] { m_UpdateCounter = count; });
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    for (float scale : { properties.indirectOutputScale, properties.bounceScale, properties.temporalCoherenceThreshold })
        if (!(scale >= 0.0f))
            return false;
    ++m_WorkerPropertiesSends;
    // Two copies are kept so the getter can read this one on the calling thread without a lock,
    // while the solve reads its own under the state mutex.
    m_WorkerProperties = properties;
    Enqueue([this, properties] { m_SolverProperties = properties; });
    return true;
}

void MultithreadCpuUpdateManager::CopyInputLighting(const CopyInputLightingBufferInfo& info)
{
    if (!info.destination)
        return;
    // Only the pointer is captured, so the destination must stay alive until the command has run.
    Enqueue([this, info] {
        InputLightingBuffer& buffer = *info.destination;
        auto system = m_Systems.find(info.system);
        // Tells a missing system from one that has no input points; points is empty for both.
        buffer.copied = system != m_Systems.end();
        buffer.points.clear();
        if (buffer.copied)
            buffer.points = system->second->inputLighting;
    });
}

bool MultithreadCpuUpdateManager::GetSystemOutput(const GeoGuid& guid, SolvedOutput& output)
{
    std::lock_guard<std::mutex> state(m_StateMutex);
    auto it = m_Outputs.find(guid);
    // The second test rejects a GUID whose entry belongs to a probe set. On false the caller's
    // output is left unchanged; before the first commit it receives zeros with a solve count of 0.
    if (it == m_Outputs.end() || !m_Systems.count(guid))
        return false;
    output = it->second.committed;
    return true;
}

bool MultithreadCpuUpdateManager::GetProbeSetOutput(const GeoGuid& guid, SolvedOutput& output)
{
    std::lock_guard<std::mutex> state(m_StateMutex);
    auto it = m_Outputs.find(guid);
    if (it == m_Outputs.end() || !m_ProbeSets.count(guid))
        return false;
    output = it->second.committed;
    return true;
}

bool MultithreadCpuUpdateManager::TakeProbeSetOutputChanged(const GeoGuid& guid)
{
    std::lock_guard<std::mutex> state(m_StateMutex);
    auto it = m_Outputs.find(guid);
    if (it == m_Outputs.end() || !m_ProbeSets.count(guid))
        return false;
    const bool changed = it->second.committed.updated;
    // Reading lowers the flag, so a second call answers false until another solve is committed.
    it->second.committed.updated = false;
    return changed;
}

void MultithreadCpuUpdateManager::RunStage(std::vector<std::function<void()>>& tasks, const char* name)
{
    SolveStage stage(tasks);
    IThreadGroup* group = m_Properties.threadGroup;
    // The group's workers are started by the update thread, so without that thread, or with no
    // workers, the tasks run here one after another.
    if (group && group->GetNumThreads() > 0 && m_UpdateThread)
    {
        // One processor per worker, all pointing at the same stage, so a worker with short tasks
        // simply takes more of them. The stage and this vector are locals, so ExecuteStage has to
        // return only when the workers are done.
        std::vector<TaskProcessor> processors(static_cast<size_t>(group->GetNumThreads()));
        for (size_t i = 0; i < processors.size(); ++i)
            processors[i] = { &stage, nullptr, int(i) };
        group->ExecuteStage(processors.data(), name);
    }
    else
    {
        while (stage.ExecuteNextTask(0) == 1)
        {
        }
    }
}

namespace
{
// Every light in a list the workers share, and the sum of the enabled ones (what probes and cubes take).
std::vector<InputLight> GatherLights(const std::map<GeoGuid, InputLight>& held, float lightSum[3])
{
    std::vector<InputLight> lights;
    lights.reserve(held.size());
    for (const auto& entry : held)
    {
        lights.push_back(entry.second);
        // Disabled lights and those still at type -1 stay in the list but add nothing to the sum.
        // The sum is added to the caller's array, which must start at zero.
        if (entry.second.enabled && entry.second.type >= 0)
            for (int c = 0; c < 3; ++c)
                lightSum[c] += entry.second.color[c] * entry.second.intensity;
    }
    return lights;
}

// Each environment's irradiance, made once a solve; one whose texels are not six square faces is black.
class EnvironmentCache
{
public:
    explicit EnvironmentCache(const std::map<GeoGuid, std::vector<float>>& sources) : m_Sources(sources) {}
    // The reference stays valid as more environments are added, since std::map does not move its
    // elements; Solve keeps pointers to them. Because this may insert, it is called while building
    // tasks and not from the workers.
    const EnvironmentIrradiance& Of(const GeoGuid& guid)
    {
        auto known = m_Made.find(guid);
        if (known != m_Made.end())
            return known->second;
        auto it = m_Sources.find(guid);
        const size_t texels = it == m_Sources.end() ? 0 : it->second.size() / 4;
        // Recovers the face size from the texel count: 24 texels give sqrt(24 / 6) = 2, and 2 * 2
        // * 6 matches. With 30 the root rounds to 2 as well, but 24 is not 30, so the default
        // irradiance is kept.
        const int resolution = int(std::lround(std::sqrt(double(texels) / 6.0)));
        EnvironmentIrradiance made;
        if (resolution > 0 && size_t(resolution) * size_t(resolution) * 6 == texels)
            made = EnvironmentIrradiance(it->second.data(), resolution);
        return m_Made.emplace(guid, made).first->second;
    }

private:
    const std::map<GeoGuid, std::vector<float>>& m_Sources;
    std::map<GeoGuid, EnvironmentIrradiance> m_Made;
};

void LightInputPoints(BaseSystem& system, const EnvironmentIrradiance& environment, const std::vector<InputLight>& lights)
{
    const SystemGeometry& geometry = system.geometry;
    // Assigned afresh so each solve starts from zero with three floats per point; point 5 owns
    // floats 15 to 17.
    system.inputLighting.assign(geometry.inputPoints.size() * 3, 0.0f);
    for (size_t p = 0; p < geometry.inputPoints.size(); ++p)
    {
        const SurfacePoint& point = geometry.inputPoints[p];
        float* lit = &system.inputLighting[p * 3];
        environment.Evaluate(point.normal, lit);
        AddDirectIrradiance(lights.data(), lights.size(), point.position, point.normal, lit);
    }
}

// Every lit input point of a system with area sends its light, tinted by the albedo, to every texel.
std::vector<BounceSender> GatherBounceSenders(const std::map<GeoGuid, std::unique_ptr<BaseSystem>>& systems, float bounce)
{
    std::vector<BounceSender> senders;
    for (auto& entry : systems)
    {
        const BaseSystem& system = *entry.second;
        if (!(system.geometry.inputPointArea > 0.0f))
            continue;
        for (size_t p = 0; p < system.geometry.inputPoints.size(); ++p)
        {
            BounceSender sender;
            sender.point = system.geometry.inputPoints[p];
            sender.area = system.geometry.inputPointArea;
            // Input lighting holds sky and direct light only, so what is sent on is a single
            // bounce. Light of 2.0 on an albedo of 0.5 with a scale of 0.9 sends 0.9.
            for (int c = 0; c < 3; ++c)
                sender.radiosity[c] = system.inputLighting[p * 3 + size_t(c)] * system.albedo[c] * bounce;
            senders.push_back(sender);
        }
    }
    return senders;
}

// A system's texels: sky, direct and bounced light; texels off the surface take their neighbours', and the mean of
// those on it is the system's irradiance.
void SolveSystemTexels(const BaseSystem& system, SolvedOutput& solved, const EnvironmentIrradiance& environment,
                       const std::vector<InputLight>& lights, const std::vector<BounceSender>& senders, float indirect)
{
    const SystemGeometry& geometry = system.geometry;
    solved.texels.assign(geometry.texels.size() * 3, 0.0f);
    double sum[3] = { 0, 0, 0 };
    size_t onSurface = 0;
    for (size_t t = 0; t < geometry.texels.size(); ++t)
    {
        const SurfacePoint& texel = geometry.texels[t];
        if (!SystemGeometry::IsOnSurface(texel))
            continue;
        float* out = &solved.texels[t * 3];
        // Gathered apart from the rest so the indirect scale applies to bounced light alone: 1.2
        // of sky and direct light plus 0.4 bounced at scale 0.5 makes 1.4.
        float bounced[3] = { 0, 0, 0 };
        AddBounceIrradiance(senders.data(), senders.size(), texel, bounced);
        environment.Evaluate(texel.normal, out);
        AddDirectIrradiance(lights.data(), lights.size(), texel.position, texel.normal, out);
        for (int c = 0; c < 3; ++c)
        {
            out[c] += bounced[c] * indirect;
            sum[c] += double(out[c]);
        }
        ++onSurface;
    }
    // Runs after the sums are taken, so borrowed values do not weigh on the mean.
    FillTexelsOffSurface(geometry.texels, geometry.width, geometry.height, solved.texels);
    const float zero[3] = { 0, 0, 0 };
    if (onSurface)
        for (int c = 0; c < 3; ++c)
            solved.irradiance[c] = float(sum[c] / double(onSurface));
    else
        environment.Evaluate(zero, solved.irradiance);  // no surface known: the sky alone
    // Update compares this count with the committed one; without the increment the result would
    // never be committed.
    ++solved.solveCount;
}
} // namespace

// Runs with the state held; the workers touch only what their task names. The input points of
// every system are lit first, since every texel gathers from all of them.
void MultithreadCpuUpdateManager::Solve()
{
    if (m_UpdateCounter == 0)
        return;
    if (m_UpdateCounter > 0)
        --m_UpdateCounter;
    ++m_SolveGeneration;
    float lightSum[3] = { 0, 0, 0 };
    const std::vector<InputLight> lights = GatherLights(m_Lights, lightSum);
    // The tasks below hold pointers into this cache and references to lights and senders, so these
    // locals must outlive both stages.
    EnvironmentCache environments(m_Environments);
    const float bounce = m_SolverProperties.bounceScale;
    const float indirect = m_SolverProperties.indirectOutputScale;

    std::vector<std::function<void()>> tasks;
    for (auto& entry : m_Systems)
    {
        BaseSystem* system = entry.second.get();
        const EnvironmentIrradiance* environment = &environments.Of(system->environment);
        tasks.push_back([system, environment, &lights] { LightInputPoints(*system, *environment, lights); });
    }
    // This stage must be complete before the senders are gathered, since they read the input
    // lighting of every system.
    RunStage(tasks, "Input Lighting");
    const std::vector<BounceSender> senders = GatherBounceSenders(m_Systems, bounce);

    tasks.clear();
    for (auto& entry : m_Systems)
    {
        const BaseSystem* system = entry.second.get();
        // Map entries are looked up here, on one thread, so each worker writes through its own
        // pointer and no map changes while tasks run.
        SolvedOutput* solved = &m_Outputs[entry.first].solved;
        const EnvironmentIrradiance* environment = &environments.Of(system->environment);
        tasks.push_back([system, solved, environment, &lights, &senders, indirect] {
            SolveSystemTexels(*system, *solved, *environment, lights, senders, indirect);
        });
    }
    for (auto& entry : m_ProbeSets)
    {
        BaseProbeSet* probeSet = entry.second.get();
        Held* held = &m_Outputs[entry.first];
        const std::vector<float>* environment = nullptr;
        if (auto it = m_Environments.find(probeSet->environment); it != m_Environments.end())
            environment = &it->second;
        tasks.push_back([held, environment, lightSum] {
            float mean[3];
            EnvironmentMean(environment, mean);
            // Probe sets use the plain mean of the environment texels: a mean of 0.3 and a light
            // sum of 1.2 give 1.5, with no clamping.
            for (int c = 0; c < 3; ++c)
                held->solved.irradiance[c] = mean[c] + lightSum[c];
            ++held->solved.solveCount;
        });
    }
    for (auto& entry : m_CubeMaps)
    {
        CubeMap* cube = entry.second.get();
        bool* written = &m_CubeMapsWritten[entry.first];
        tasks.push_back([cube, written, lightSum] {
            // Unlike the probe sets' floats, these are bytes, so a light sum of 2.5 is stored as
            // 255.
            const uint8_t rgba[4] = { ToByte(lightSum[0]), ToByte(lightSum[1]), ToByte(lightSum[2]), 255 };
            cube->WriteFaces(rgba);
            *written = true;
        });
    }
    RunStage(tasks, "Solvers");
}
}  // namespace GIKit
