// LoadOperation: the preload thread fills the early-integration queue; the main thread drains it
// without a lock, one object per hold of the persistent manager's integration lock.
#include "Runtime/Player/Loading/LoadOperation.h"

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"

bool ShouldIntegrateEarly(int classID)
{
    return Object::IsDerivedFromClassID(classID, 74) || Object::IsDerivedFromClassID(classID, 27) ||
           Object::IsDerivedFromClassID(classID, 43);
}

bool ShouldIntegrateEarlyInScene(int classID)
{
    return ShouldIntegrateEarly(classID) || Object::IsDerivedFromClassID(classID, 21) ||
           Object::IsDerivedFromClassID(classID, 213);
}

LoadOperation::LoadOperation()
    : m_InstanceIDs(MemoryLabel::DynamicArray), m_Queue(MemoryLabel::Serialization, IntegrationQueue::kFirstBlockSize),
      m_LoadingProgress(0.0f)
{
}

LoadOperation::~LoadOperation() = default;

void LoadOperation::OnObjectRead(Object* object, void* self)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(self);
    operation.SetProgress(operation.m_LoadingProgress);
    if (object && ShouldIntegrateEarly(object->GetClassIDVirtual()))
        operation.m_Queue.Write(object->GetInstanceID());
}

void LoadOperation::SetUpProgress(LoadProgress& progress, float total)
{
    m_LoadingProgress = 0.0f;
    progress = LoadProgress(&m_LoadingProgress, 0.9f, total);
    progress.userData = this;
    progress.callback = &LoadOperation::OnObjectRead;
}

void LoadOperation::Perform()
{
    BeginProceduralLoadBatch();
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    SetUpProgress(progress, float(m_InstanceIDs.size()));
    manager.Lock();
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), int32_t(m_InstanceIDs.size()), progress);
    // Everything read (referenced objects included) is integrated by this operation.
    manager.QueueObjectsForIntegration(m_Queue);
    manager.Unlock();
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    // The queue is written by the preload thread; what it wrote so far is integrated now. The
    // procedural materials it woke are generated before the operation completes.
    return IntegrateQueuedObjects(GetPersistentManager(), m_Queue, float(budgetMs)) && IsProceduralLoadBatchDone();
}

void LoadOperation::IntegrateMainThread()
{
    UploadThreadLoadedTextures();
    // Whatever the slices left behind.
    PersistentManager& manager = GetPersistentManager();
    while (!IntegrateQueuedObjects(manager, m_Queue, 50.0f))
    {
    }
    m_Queue.FreeBlocks();
}
