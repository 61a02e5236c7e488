// The procedural-texture queues, their integration on the main thread and the worker.
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstring>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Image/TextureCompression.h"
#include "Runtime/Graphics/Procedural/PackSubstances.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"

namespace
{
// Renders procedural textures on a worker thread and hands the pixels to the textures in Update.
// An unlinked material waits in m_LoadQueue until the worker links and renders it. A linked one
// gets a record in m_Requests, and its new input values may gather in m_PendingInputs first. The
// worker keeps the record it is busy with in m_Current, then passes it to m_Finished for Update to
// integrate. Each list has its own mutex, and records own their pixel buffers but not their
// materials.
std::atomic<SubstanceSystem*> g_System{nullptr};
Mutex g_CreationMutex;
double (*g_TimeSource)() = nullptr;

// Engine clean-up ends the system with its worker.
StaticSetupRegistration g_SystemTeardown(nullptr, [](void*) { DestroySubstanceSystem(); }, 0, nullptr);

void FreeOutputs(SubstanceRecord* record)
{
    for (auto& entry : record->outputs)
        VELTO_FREE(MemoryLabel::Substance, entry.second.pixels);
    record->outputs.clear();
}

template<class List>
bool HoldsMaterial(const List& list, ProceduralMaterial* material)
{
    for (const SubstanceRecord* record : list)
        if (record->material == material)
            return true;
    return false;
}

bool InBatch(const ProceduralMaterial* material, int32_t batch)
{
    return material && material->m_LoadBatch == batch;
}
} // namespace

// Destroys a record together with the pixels it still holds. Null is accepted, so the destructor
// can pass m_Current unchecked.
void DeleteSubstanceRecord(SubstanceRecord* record)
{
    if (!record)
        return;
    FreeOutputs(record);
    delete record;
}

SubstanceSystem* GetSubstanceSystem()
{
    return g_System.load(std::memory_order_acquire);
}

// The second look, under the mutex, catches a system that another thread made while this one
// waited. The release store pairs with the acquire load, so a reader that sees the pointer also
// sees a constructed system.
SubstanceSystem* GetOrCreateSubstanceSystem()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        return system;
    Mutex::AutoLock lock(g_CreationMutex);
    if (SubstanceSystem* system = GetSubstanceSystem())
        return system;
    SubstanceSystem* system = new SubstanceSystem(true);
    g_System.store(system, std::memory_order_release);
    return system;
}

void DestroySubstanceSystem()
{
    Mutex::AutoLock lock(g_CreationMutex);
    // The pointer becomes null before the delete starts, so GetSubstanceSystem already returns
    // null while the destructor waits for the worker. With no system this deletes null, which does
    // nothing.
    delete g_System.exchange(nullptr, std::memory_order_acq_rel);
}

// Takes ownership of the new system and deletes the previous one. Null just removes it.
void SetSubstanceSystem(SubstanceSystem* system)
{
    Mutex::AutoLock lock(g_CreationMutex);
    delete g_System.exchange(system, std::memory_order_acq_rel);
}

void SetSubstanceTimeSource(double (*source)())
{
    g_TimeSource = source;
}

// With startWorker false there is no thread, and WaitFinished does the queued work on the calling
// thread.
SubstanceSystem::SubstanceSystem(bool startWorker) : m_KitDevice(ProceduralKit::GetDevice())
{
    if (startWorker)
    {
        m_Worker = new Thread();
        m_Worker->SetName("Procedural textures");
        m_Worker->Run(&SubstanceSystem::WorkerEntry, this);
    }
}

SubstanceSystem::~SubstanceSystem()
{
    if (m_Worker)
    {
        // The flag must be set before the signal. Otherwise the worker could wake, still read
        // false and go back to waiting, and WaitForExit would not return.
        m_Quit.store(true, std::memory_order_release);
        m_Wake.Signal();
        m_Worker->WaitForExit(true);
        delete m_Worker;
    }
    for (SubstanceRecord* r : m_PendingInputs)
        DeleteSubstanceRecord(r);
    for (SubstanceRecord* r : m_Requests)
        DeleteSubstanceRecord(r);
    for (SubstanceRecord* r : m_Finished)
        DeleteSubstanceRecord(r);
    DeleteSubstanceRecord(m_Current);
}

bool SubstanceSystem::HasWork()
{
    {
        Mutex::AutoLock lock(m_LoadQueueMutex);
        if (!m_LoadQueue.empty())
            return true;
    }
    {
        Mutex::AutoLock lock(m_PendingInputsMutex);
        if (!m_PendingInputs.empty())
            return true;
    }
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        if (!m_Requests.empty())
            return true;
    }
    {
        Mutex::AutoLock lock(m_FinishedMutex);
        if (!m_Finished.empty())
            return true;
    }
    Mutex::AutoLock lock(m_CurrentMutex);
    return m_Current != nullptr;
}

// Does the main thread's share of the work. With quitting set it leaves out animation and, after
// integrating, drops the requests the worker has not taken.
void SubstanceSystem::Update(bool quitting)
{
    if (m_Worker && HasWork())
    {
        int32_t expected = 0;
        // Only the change from 0 to 1 signals, and the worker resets the flag after its pass. Two
        // updates during one long pass therefore send one signal, not two.
        if (m_WakeFlag.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            m_Wake.Signal();
    }
    {
        Mutex::AutoLock lock(m_PendingInputsMutex);
        while (!m_PendingInputs.empty())
        {
            DeleteSubstanceRecord(m_PendingInputs.back());
            m_PendingInputs.pop_back();
        }
    }
    // WaitFinished may call Update many times in a row, and m_Waiting keeps those calls from
    // running the animations.
    if (!m_Waiting && !quitting)
    {
        const float time = float(g_TimeSource ? g_TimeSource() : 0.0);
        Mutex::AutoLock lock(m_AnimatedMutex);
        // By index: an update may add to the list.
        for (size_t i = 0; i < m_Animated.size(); ++i)
            m_Animated[i]->UpdateAnimation(time);
    }
    // Limits the integration done in one call. Records beyond the limit stay in the list for the
    // next update.
    for (int integrated = 0; integrated < kIntegrationsPerUpdate; ++integrated)
    {
        SubstanceRecord* record;
        {
            Mutex::AutoLock lock(m_FinishedMutex);
            if (m_Finished.empty())
                break;
            record = m_Finished.front();
            // The record leaves the list under the lock but is integrated after its release, so
            // the worker can add results meanwhile.
            m_Finished.pop_front();
        }
        for (auto& entry : record->outputs)
            entry.first->IntegrateOutput(entry.second);
        DeleteSubstanceRecord(record);
    }
    if (quitting)
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        for (SubstanceRecord* r : m_Requests)
            DeleteSubstanceRecord(r);
        m_Requests.clear();
    }
}

// True once no queue holds a material of the current load batch. The checks follow a record's path
// from the load queue to the finished list, and the worker's hand-overs leave no gap between two
// places, so a record that moves during the scan is met further on.
bool SubstanceSystem::IsBatchDone()
{
    const int32_t batch = GetLoadBatch();
    {
        Mutex::AutoLock lock(m_LoadQueueMutex);
        for (ProceduralMaterial* m : m_LoadQueue)
            if (InBatch(m, batch))
                return false;
    }
    {
        Mutex::AutoLock lock(m_PendingInputsMutex);
        for (SubstanceRecord* r : m_PendingInputs)
            if (InBatch(r->material, batch))
                return false;
    }
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        for (SubstanceRecord* r : m_Requests)
            if (InBatch(r->material, batch))
                return false;
    }
    {
        Mutex::AutoLock lock(m_CurrentMutex);
        if (m_Current && InBatch(m_Current->material, batch))
            return false;
    }
    Mutex::AutoLock lock(m_FinishedMutex);
    for (SubstanceRecord* r : m_Finished)
        if (InBatch(r->material, batch))
            return false;
    return true;
}

// Blocks until the current batch is loaded, rendered and integrated. Finished records count as
// unfinished work, so the main thread has to call Update here. On another thread the wait depends
// on Update being run elsewhere.
void SubstanceSystem::WaitFinished()
{
    m_Waiting = true;
    while (!IsBatchDone())
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        // Without a worker thread nobody else would do the work.
        if (!m_Worker)
            RunWorkerPass();
        else
            Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

// Stores a value for the next render of a linked material. It joins a request already queued, or
// else the material's pending record, which is created if needed. A pending record is not rendered
// until QueueSubstance moves it to the requests.
void SubstanceSystem::QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value)
{
    if (material->m_Flags & kProceduralBroken)
        return;
    if (!material->IsLinked())
    {
        material->ApplyInputValue(name, value);
        return;
    }
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        for (SubstanceRecord* r : m_Requests)
            if (r->material == material)
            {
                // The latest value per name wins: setting an input to 1 and then 2 before the
                // worker takes the request renders once, with 2.
                r->inputValues[name] = value;
                return;
            }
    }
    {
        Mutex::AutoLock lock(m_PendingInputsMutex);
        for (SubstanceRecord* r : m_PendingInputs)
            if (r->material == material)
            {
                r->inputValues[name] = value;
                return;
            }
    }
    {
        Mutex::AutoLock lock(m_LoadQueueMutex);
        if (std::find(m_LoadQueue.begin(), m_LoadQueue.end(), material) != m_LoadQueue.end())
        {
            material->ApplyInputValue(name, value);
            return;
        }
    }
    SubstanceRecord* record = new SubstanceRecord();
    record->material = material;
    record->inputValues[name] = value;
    Mutex::AutoLock lock(m_PendingInputsMutex);
    m_PendingInputs.push_back(record);
}

// Asks for a render. Unlinked materials go to the load queue, since the worker renders them right
// after linking. A material already among the requests is not added again, so repeated calls cost
// one render. A new record without input values renders the material's current ones.
void SubstanceSystem::QueueSubstance(ProceduralMaterial* material)
{
    if (material->m_Flags & kProceduralBroken)
        return;
    if (!material->IsLinked())
    {
        if (material->m_LoadingBehavior == 0 || material->m_LoadingBehavior == 5)
            material->m_Flags |= kProceduralRequested;
        QueueLoading(material);
        return;
    }
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        if (HoldsMaterial(m_Requests, material))
            return;
    }
    {
        Mutex::AutoLock pendingLock(m_PendingInputsMutex);
        for (auto it = m_PendingInputs.begin(); it != m_PendingInputs.end(); ++it)
            if ((*it)->material == material)
            {
                // Taken while the pending lock is held, so the record is never seen in neither
                // list. Code that needs both locks must take them in this order to avoid a
                // deadlock. The splice moves the record itself, with its collected values.
                Mutex::AutoLock requestsLock(m_RequestsMutex);
                m_Requests.splice(m_Requests.end(), m_PendingInputs, it);
                return;
            }
    }
    SubstanceRecord* record = new SubstanceRecord();
    record->material = material;
    Mutex::AutoLock lock(m_RequestsMutex);
    m_Requests.push_back(record);
}

void SubstanceSystem::QueueLoading(ProceduralMaterial* material)
{
    if ((material->m_Flags & kProceduralBroken) || material->IsLinked())
        return;
    {
        Mutex::AutoLock lock(m_PendingInputsMutex);
        for (auto it = m_PendingInputs.begin(); it != m_PendingInputs.end(); ++it)
            if ((*it)->material == material)
            {
                // Pending values go straight into the material before it is queued, so they are in
                // place when the worker renders it, and the record is no longer needed.
                for (const auto& value : (*it)->inputValues)
                    material->ApplyInputValue(value.first, value.second);
                DeleteSubstanceRecord(*it);
                m_PendingInputs.erase(it);
                break;
            }
    }
    Mutex::AutoLock lock(m_LoadQueueMutex);
    if (std::find(m_LoadQueue.begin(), m_LoadQueue.end(), material) == m_LoadQueue.end())
        m_LoadQueue.push_back(material);
}

void SubstanceSystem::AddAnimated(ProceduralMaterial* material)
{
    // The search keeps a material from being listed, and so animated, twice per update.
    if ((material->m_Flags & kProceduralAnimated) &&
        std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

// Takes the material out of the worker's reach, and may block until a render ends. The order
// matters: first the queues, so the worker cannot pick it up again, then the wait for the current
// record, and only then the finished list, where that record may just have arrived. The flag set
// at the end makes a second call return at once.
void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if (material->m_Flags & kProceduralRemoved)
        return;
    // Whatever its flag says now: the flag may have changed since the material was added.
    {
        Mutex::AutoLock lock(m_AnimatedMutex);
        auto it = std::find(m_Animated.begin(), m_Animated.end(), material);
        if (it != m_Animated.end())
            m_Animated.erase(it);
    }
    {
        Mutex::AutoLock animatedLock(m_AnimatedMutex);
        Mutex::AutoLock removalLock(m_RemovalMutex);
        Mutex::AutoLock loadLock(m_LoadQueueMutex);
        auto it = std::find(m_LoadQueue.begin(), m_LoadQueue.end(), material);
        if (it != m_LoadQueue.end())
            m_LoadQueue.erase(it);
    }
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        for (auto it = m_Requests.begin(); it != m_Requests.end();)
        {
            if ((*it)->material == material)
            {
                DeleteSubstanceRecord(*it);
                it = m_Requests.erase(it);
            }
            else
                ++it;
        }
    }
    m_CurrentMutex.Lock();
    // Compares linked data, not materials, so it also waits while another material that shares
    // this data is rendered. Two null fields match as well.
    while (m_Current && m_Current->material->m_LinkedData == material->m_LinkedData)
    {
        // FinishCurrent needs this mutex to clear m_Current, so sleeping with it held would block
        // the worker and the loop would never end.
        m_CurrentMutex.Unlock();
        Thread::Sleep(0.001);
        m_CurrentMutex.Lock();
    }
    m_CurrentMutex.Unlock();
    {
        Mutex::AutoLock lock(m_FinishedMutex);
        for (auto it = m_Finished.begin(); it != m_Finished.end(); ++it)
            if ((*it)->material == material)
            {
                DeleteSubstanceRecord(*it);
                m_Finished.erase(it);
                break;
            }
    }
    {
        Mutex::AutoLock lock(m_WorkerMaterialMutex);
        if (m_WorkerMaterial == material)
            m_WorkerMaterial = nullptr;
    }
    material->m_Flags |= kProceduralRemoved;
}

// ---------------------------------------------------------------------------------------------
// Worker

void* SubstanceSystem::WorkerEntry(void* self)
{
    static_cast<SubstanceSystem*>(self)->WorkerLoop();
    return nullptr;
}

void SubstanceSystem::WorkerLoop()
{
    for (;;)
    {
        m_Wake.Wait();
        if (m_Quit.load(std::memory_order_acquire))
            return;
        RunWorkerPass();
        // Reset only after the pass. Work queued after the lists were found empty is picked up
        // when a later Update sees it through HasWork and signals again.
        m_WakeFlag.store(0, std::memory_order_seq_cst);
    }
}

void SubstanceSystem::RunWorkerPass()
{
    // Loading goes first: a request is taken only when the load queue is empty. The quit flag is
    // read between records, so a render already begun is completed.
    while (!m_Quit.load(std::memory_order_acquire) && (TakeLoading() || TakeRequest()))
    {
    }
}

// The current record is set before the list's lock is released, so a removal in between waits
// for the worker instead of destroying the material under it.
bool SubstanceSystem::TakeLoading()
{
    SubstanceRecord* record;
    {
        Mutex::AutoLock lock(m_LoadQueueMutex);
        if (m_LoadQueue.empty())
            return false;
        record = new SubstanceRecord();
        record->material = m_LoadQueue.front();
        m_LoadQueue.erase(m_LoadQueue.begin());
        Mutex::AutoLock currentLock(m_CurrentMutex);
        m_Current = record;
    }
    ProceduralMaterial* material = record->material;
    std::vector<ProceduralMaterial*> list{material};
    PackSubstances(list);
    if (material->IsLinked())
        Generate(record);
    // A material that could not be linked, or whose textures all failed, has nothing to integrate,
    // so its record is dropped.
    FinishCurrent(record, material->IsLinked() && !record->outputs.empty());
    return true;
}

bool SubstanceSystem::TakeRequest()
{
    SubstanceRecord* record;
    {
        Mutex::AutoLock lock(m_RequestsMutex);
        if (m_Requests.empty())
            return false;
        record = m_Requests.front();
        m_Requests.pop_front();
        Mutex::AutoLock currentLock(m_CurrentMutex);
        m_Current = record;
    }
    ProceduralMaterial* material = record->material;
    // Applied here, before Generate, because rendering reads the values from the material and not
    // from the record.
    for (const auto& value : record->inputValues)
        material->ApplyInputValue(value.first, value.second);
    record->inputValues.clear();
    if (material->IsLinked())
        Generate(record);
    FinishCurrent(record, !record->outputs.empty());
    return true;
}

// Ends the worker's use of a record. If kept, it belongs to the finished list and is not touched
// here again. If not, m_Current is cleared before the delete, so nobody holding the mutex finds a
// deleted record.
void SubstanceSystem::FinishCurrent(SubstanceRecord* record, bool keep)
{
    if (keep)
    {
        Mutex::AutoLock lock(m_FinishedMutex);
        m_Finished.push_back(record);
    }
    {
        Mutex::AutoLock lock(m_CurrentMutex);
        m_Current = nullptr;
    }
    if (!keep)
        DeleteSubstanceRecord(record);
}

// Renders every output texture of the record's material from its inputs' current values.
void SubstanceSystem::Generate(SubstanceRecord* record)
{
    ProceduralMaterial* material = record->material;
    ProceduralKit::EngineHandle* handle = material->GetSubstanceHandle();
    int logWidth = material->m_Width, logHeight = material->m_Height;
    {
        // The lock covers only the copying of values to the kit and is released before the slow
        // rendering.
        Mutex::AutoLock lock(GetSubstanceInputLock());
        for (SubstanceInput& input : material->m_Inputs)
        {
            // Read before the skip test below, so this input sets the size even if it is not sent
            // to the kit. Its values are base-2 logarithms and replace the material's own size.
            if (input.name == "$outputsize")
            {
                logWidth = int(input.value.scalar[0]);
                logHeight = int(input.value.scalar[1]);
            }
            if (input.internalIndex == 0xFFFFFFFFu || input.internalType == 5)
                continue;
            ProceduralKit::SetInputValue(handle, input.internalIndex, input.value.scalar);
            input.flags &= ~uint32_t(kSubstanceInputResend);
        }
    }
    // Limits each side to between 1 and 4096 texels: 9 and 8 give 512 x 256, while 14 is cut to
    // 12.
    logWidth = std::min(12, std::max(0, logWidth));
    logHeight = std::min(12, std::max(0, logHeight));
    const int width = 1 << logWidth, height = 1 << logHeight;
    for (ProceduralTexture* texture : material->GetTextures())
    {
        if (!texture)
            continue;
        int mips = material->m_GenerateMipmaps ? texture->m_Mipmaps : 1;
        const int full = CalculateMipMapCount(width, height, 1);
        // For 512 x 256 the full chain has 10 levels. A count of 0 or 20 gives 10, and 3 stays 3.
        const int chain = mips <= 0 || mips > full ? full : mips;
        // Block formats are rendered as RGBA32 and encoded here; one without an encoder stays
        // RGBA32 (the texture warns when it uploads it).
        const int deviceFormat = texture->GetDeviceFormat();
        const bool block = IsBlockCompressedTextureFormat(deviceFormat);
        const bool encode = block && CanCompressTextureFormat(deviceFormat);
        const int format = block && !encode ? int(kTexFormatRGBA32) : deviceFormat;
        const size_t bytes = size_t(CalculateMipChainSize(width, height, format, chain));
        uint8_t* pixels = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::Substance, bytes ? bytes : 1));
        if (!pixels)
            continue;
        bool rendered;
        if (encode)
        {
            // Holds the whole chain uncompressed. The loop below encodes it level by level into
            // the final buffer.
            std::vector<uint8_t> rgba(size_t(CalculateMipChainSize(width, height, kTexFormatRGBA32, chain)));
            rendered = ProceduralKit::RenderOutput(handle, texture->GetLinkedIdentifier(), width, height, chain,
                                                   SubstanceOutputFormatCode(kTexFormatRGBA32), rgba.data(),
                                                   rgba.size()) == 0;
            const uint8_t* from = rgba.data();
            uint8_t* to = pixels;
            for (int level = 0; rendered && level < chain; ++level)
            {
                // The shorter side reaches 1 first: level 9 of 512 x 256 would be 1 x 0 without
                // the lower limit. Source and target advance by different amounts, as their
                // formats differ in size.
                const int w = std::max(1, width >> level), h = std::max(1, height >> level);
                rendered = CompressTextureLevel(format, from, w, h, to);
                from += CalculateImageSize(w, h, kTexFormatRGBA32);
                to += CalculateImageSize(w, h, format);
            }
        }
        else
            rendered = ProceduralKit::RenderOutput(handle, texture->GetLinkedIdentifier(), width, height, chain,
                                                   SubstanceOutputFormatCode(format), pixels, bytes) == 0;
        // A failed render or encode frees this buffer and leaves the texture out of the outputs.
        // The material's other textures are still rendered.
        if (!rendered)
        {
            VELTO_FREE(MemoryLabel::Substance, pixels);
            continue;
        }
        SubstanceTextureOutput output;
        output.pixels = pixels;
        output.width = uint16_t(width);
        output.height = uint16_t(height);
        // A request of zero or less is passed on as 0, although the buffer holds the full chain.
        // Otherwise this is the number of levels rendered.
        output.mipCount = uint8_t(mips <= 0 ? 0 : chain);
        output.format = format;
        // From here the record owns the pixels, and FreeOutputs releases them if nobody takes them
        // over.
        record->outputs[texture] = output;
    }
}

size_t SubstanceSystem::GetPendingInputCount()
{
    Mutex::AutoLock lock(m_PendingInputsMutex);
    return m_PendingInputs.size();
}

size_t SubstanceSystem::GetRequestCount()
{
    Mutex::AutoLock lock(m_RequestsMutex);
    return m_Requests.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    Mutex::AutoLock lock(m_FinishedMutex);
    return m_Finished.size();
}

size_t SubstanceSystem::GetLoadQueueCount()
{
    Mutex::AutoLock lock(m_LoadQueueMutex);
    return m_LoadQueue.size();
}

size_t SubstanceSystem::GetAnimatedCount()
{
    Mutex::AutoLock lock(m_AnimatedMutex);
    return m_Animated.size();
}

const SubstanceRecord* SubstanceSystem::FindRequest(ProceduralMaterial* material)
{
    Mutex::AutoLock lock(m_RequestsMutex);
    for (SubstanceRecord* r : m_Requests)
        if (r->material == material)
            return r;
    return nullptr;
}

// Takes ownership of the record. Update integrates it like a result of the worker and then deletes
// it.
void SubstanceSystem::AppendFinished(SubstanceRecord* record)
{
    Mutex::AutoLock lock(m_FinishedMutex);
    m_Finished.push_back(record);
}
