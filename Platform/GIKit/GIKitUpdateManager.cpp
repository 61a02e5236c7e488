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

uint8_t ToByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// RGBM with a range of 8: the largest channel sets the multiplier.
void EncodeRGBM(const float rgb[3], uint8_t out[4])
{
    const float top = std::max({ rgb[0], rgb[1], rgb[2], 1e-6f }) / 8.0f;
    const float m = std::min(1.0f, std::ceil(std::min(top, 1.0f) * 255.0f) / 255.0f);
    for (int c = 0; c < 3; ++c)
        out[c] = ToByte(rgb[c] / 8.0f / m);
    out[3] = ToByte(m);
}

void WriteSystemOutputs(BaseSystem& system, const float irradiance[3])
{
    uint8_t rgbm[4];
    EncodeRGBM(irradiance, rgbm);
    for (int i = 0; i < kMaxSystemOutputs; ++i)
    {
        uint8_t* out = static_cast<uint8_t*>(system.GetOutput(i));
        const int pitch = system.GetOutputPitch(i);
        if (!out || pitch < system.outputWidth * 4)
            continue;
        for (int y = 0; y < system.outputHeight; ++y)
            for (int x = 0; x < system.outputWidth; ++x)
                memcpy(out + size_t(y) * size_t(pitch) + size_t(x) * 4, rgbm, 4);
        system.SetOutputUpdated(i, true);
    }
    system.CommitOutputs();
}
}  // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties)
{
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    StopUpdateThread();
    Cleanup();
    if (m_Properties.threadGroup)
        m_Properties.threadGroup->Release();
}

bool MultithreadCpuUpdateManager::IsUpdateThreadRunning() const { return m_UpdateThread != nullptr; }

void MultithreadCpuUpdateManager::Enqueue(std::function<void()> command)
{
    if (!m_UpdateThread)
    {
        std::lock_guard<std::mutex> state(m_StateMutex);
        command();
        return;
    }
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(std::move(command));
    ++m_Queued;
    m_QueueChanged.notify_all();
}

void* MultithreadCpuUpdateManager::UpdateThreadEntry(void* manager)
{
    static_cast<MultithreadCpuUpdateManager*>(manager)->RunUpdateThread();
    return nullptr;
}

void MultithreadCpuUpdateManager::RunUpdateThread()
{
    if (m_Properties.threadGroup)
        m_Properties.threadGroup->StartThreads();
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    for (;;)
    {
        m_QueueChanged.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        if (m_Queue.empty())
            break;  // quit with nothing left to run
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        lock.unlock();
        {
            std::lock_guard<std::mutex> state(m_StateMutex);
            command();
        }
        lock.lock();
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
        std::lock_guard<std::mutex> state(m_StateMutex);
        // Only a solve that ran since the last commit can have changed an output.
        const bool solved = m_SolveGeneration != m_CommittedGeneration;
        m_CommittedGeneration = m_SolveGeneration;
        for (auto& entry : m_Outputs)
        {
            if (!solved)
                break;
            Held& held = entry.second;
            if (held.solved.solveCount != held.committed.solveCount)
            {
                held.committed = held.solved;
                held.committed.updated = true;
                auto system = m_Systems.find(entry.first);
                if (system != m_Systems.end())
                    WriteSystemOutputs(*system->second, held.committed.irradiance);
            }
        }
        for (auto& entry : m_CubeMapsWritten)
        {
            if (!entry.second)
                continue;
            auto cube = m_CubeMaps.find(entry.first);
            if (cube != m_CubeMaps.end())
                cube->second->UploadIfWritten();
            entry.second = false;
        }
    }
    if (!m_UpdateThread)
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Quit = false;
        }
        m_UpdateThread = new Thread();
        m_UpdateThread->SetName("GIUpdate");
        m_UpdateThread->Run(&UpdateThreadEntry, this);
    }
    Enqueue([this] { Solve(); });
}

void MultithreadCpuUpdateManager::Flush()
{
    if (!m_UpdateThread)
        return;
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    const uint64_t ticket = m_Queued;
    m_QueueChanged.wait(lock, [this, ticket] { return m_Executed >= ticket; });
}

void MultithreadCpuUpdateManager::StopUpdateThread()
{
    if (!m_UpdateThread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Quit = true;
        m_QueueChanged.notify_all();
    }
    m_UpdateThread->WaitForExit(false);
    delete m_UpdateThread;
    m_UpdateThread = nullptr;
}

void MultithreadCpuUpdateManager::Cleanup()
{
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
    BaseSystem* system = CreateSystem();
    system->guid = guid;
    system->core = core;
    system->workspace = workspace;
    system->visibility = visibility;
    GetCoreOutputSize(core, &system->outputWidth, &system->outputHeight);
    if (system->outputWidth < 0 || system->outputHeight < 0)
        system->outputWidth = system->outputHeight = 0;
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
        m_Outputs[system->guid] = Held();
        m_Systems[system->guid].reset(system);
    });
}

void MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& guid)
{
    Enqueue([this, guid] {
        m_Systems.erase(guid);
        m_Outputs.erase(guid);
    });
}

bool MultithreadCpuUpdateManager::HasSystem(const GeoGuid& guid)
{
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
    Enqueue([this, guid, light] { m_Lights[guid] = light; });
}

void MultithreadCpuUpdateManager::RemoveLight(const GeoGuid& guid)
{
    Enqueue([this, guid] { m_Lights.erase(guid); });
}

void MultithreadCpuUpdateManager::SetEnvironment(const GeoGuid& guid, int resolution, const float* texels)
{
    const size_t count = resolution > 0 ? size_t(resolution) * size_t(resolution) * 6 * 4 : 0;
    std::vector<float> copy(texels, texels + (texels ? count : 0));
    Enqueue([this, guid, copy = std::move(copy)] { m_Environments[guid] = copy; });
}

void MultithreadCpuUpdateManager::ClearEnvironment(const GeoGuid& guid)
{
    Enqueue([this, guid] { m_Environments.erase(guid); });
}

void MultithreadCpuUpdateManager::SetSystemAlbedo(const GeoGuid& guid, const float albedo[3])
{
    const float copy[3] = { albedo[0], albedo[1], albedo[2] };
    Enqueue([this, guid, r = copy[0], g = copy[1], b = copy[2]] {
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
    Enqueue([this] { m_UpdateCounter = -1; });
}

void MultithreadCpuUpdateManager::SetAllUpdateCounters(int count)
{
    ++m_UpdateCounterCommands;
    Enqueue([this, count] { m_UpdateCounter = count; });
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    for (float scale : { properties.indirectOutputScale, properties.bounceScale, properties.temporalCoherenceThreshold })
        if (!(scale >= 0.0f))
            return false;
    ++m_WorkerPropertiesSends;
    m_WorkerProperties = properties;
    return true;
}

void MultithreadCpuUpdateManager::CopyInputLighting(const CopyInputLightingBufferInfo& info)
{
    if (!info.destination)
        return;
    Enqueue([this, info] {
        InputLightingBuffer& buffer = *info.destination;
        auto held = m_Outputs.find(info.system);
        buffer.copied = held != m_Outputs.end() && m_Systems.count(info.system) != 0;
        for (int c = 0; c < 3; ++c)
            buffer.irradiance[c] = buffer.copied ? held->second.solved.irradiance[c] : 0.0f;
    });
}

bool MultithreadCpuUpdateManager::GetSystemOutput(const GeoGuid& guid, SolvedOutput& output)
{
    std::lock_guard<std::mutex> state(m_StateMutex);
    auto it = m_Outputs.find(guid);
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
    it->second.committed.updated = false;
    return changed;
}

// Runs with the state held; the workers touch only what their task names.
void MultithreadCpuUpdateManager::Solve()
{
    if (m_UpdateCounter == 0)
        return;
    if (m_UpdateCounter > 0)
        --m_UpdateCounter;
    ++m_SolveGeneration;
    float direct[3] = { 0, 0, 0 };
    for (const auto& entry : m_Lights)
        for (int c = 0; c < 3; ++c)
            direct[c] += entry.second.color[c] * entry.second.intensity;
    auto environmentAverage = [this](const GeoGuid& guid, float out[3]) {
        out[0] = out[1] = out[2] = 0;
        auto it = m_Environments.find(guid);
        if (it == m_Environments.end() || it->second.size() < 4)
            return;
        const size_t texels = it->second.size() / 4;
        for (size_t i = 0; i < texels; ++i)
            for (int c = 0; c < 3; ++c)
                out[c] += it->second[i * 4 + c];
        for (int c = 0; c < 3; ++c)
            out[c] /= float(texels);
    };

    std::vector<std::function<void()>> tasks;
    for (auto& entry : m_Systems)
    {
        BaseSystem* system = entry.second.get();
        Held* held = &m_Outputs[entry.first];
        tasks.push_back([system, held, direct, environmentAverage] {
            float environment[3];
            environmentAverage(system->environment, environment);
            for (int c = 0; c < 3; ++c)
                held->solved.irradiance[c] = environment[c] * system->albedo[c] + direct[c];
            ++held->solved.solveCount;
        });
    }
    for (auto& entry : m_ProbeSets)
    {
        BaseProbeSet* probeSet = entry.second.get();
        Held* held = &m_Outputs[entry.first];
        tasks.push_back([probeSet, held, direct, environmentAverage] {
            float environment[3];
            environmentAverage(probeSet->environment, environment);
            for (int c = 0; c < 3; ++c)
                held->solved.irradiance[c] = environment[c] + direct[c];
            ++held->solved.solveCount;
        });
    }
    for (auto& entry : m_CubeMaps)
    {
        CubeMap* cube = entry.second.get();
        bool* written = &m_CubeMapsWritten[entry.first];
        tasks.push_back([cube, written, direct] {
            const uint8_t rgba[4] = { ToByte(direct[0]), ToByte(direct[1]), ToByte(direct[2]), 255 };
            cube->WriteFaces(rgba);
            *written = true;
        });
    }
    SolveStage stage(tasks);
    IThreadGroup* group = m_Properties.threadGroup;
    if (group && group->GetNumThreads() > 0 && m_UpdateThread)
    {
        std::vector<TaskProcessor> processors(static_cast<size_t>(group->GetNumThreads()));
        for (size_t i = 0; i < processors.size(); ++i)
            processors[i] = { &stage, nullptr, int(i) };
        group->ExecuteStage(processors.data(), "Solvers");
    }
    else
    {
        while (stage.ExecuteNextTask(0) == 1)
        {
        }
    }
}
}  // namespace GIKit
