// Unused-asset collection: roots are scene components, objects flagged never to unload and the
// managers; references are followed through each object's stored object references.
#include "Runtime/Player/Loading/UnusedAssetCollection.h"

#include <sparsehash/dense_hash_map>

#include <atomic>
#include <vector>

#include "Platform/Managed/ManagedGC.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Serialize/RemapPPtr.h"

namespace
{
// The class identifier and the marks share one 32-bit word: bits 0 to 28 hold the class, bits 29
// to 31 the marks. A scene component of class 114 marked as a root therefore reads (1u << 29) |
// 114, and the class must be masked out before it is compared.
enum : uint32_t
{
    kClassIDMask = (1u << 29) - 1,
    kMarkedBit = 1u << 29,
    kPersistentFlag = 1u << 30,
    kDontUnloadFlag = 1u << 31,
    // Tested against the object's own hide flags, not against the packed word above, where 32
    // would be part of the class.
    kDontUnloadHideFlag = 32,
};

enum
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kTransformClassID = 4,
    kMonoBehaviourClassID = 114,
    kAssetBundleClassID = 142,
};

// The flags every reference walk of the collection runs with.
const uint32_t kCollectorTransferFlags = 0x2002000;

// The pointer is raw and owns nothing, so it is good only until the deletion begins.
struct Candidate
{
    Object* object;
    uint32_t flags;
};

// Objects of these classes are marked but never queued, so the walk does not look inside them. A
// class that does hold references must stay off this list, or whatever is reachable only through
// it is deleted as unused.
bool IsLeafClass(int classID)
{
    switch (classID)
    {
    case 27: case 28: case 43: case 78: case 84: case 89: case 115: case 117:
    case 142: case 147: case 149: case 150: case 158: case 171:
        return true;
    default:
        return false;
    }
}

// Instance identifier to position in the candidates. The positions hold only while the candidates
// are neither reordered nor removed.
typedef google::dense_hash_map<int32_t, int32_t, InstanceIDHash> ObjectIndex;

struct GarbageCollectorState
{
    dynamic_array<Candidate> candidates{MemoryLabel::TempAlloc};
    // Positions of marked candidates whose references are still to be followed. It is filled by
    // the root search and the managers, then consumed from the back through workCounter.
    dynamic_array<uint32_t> markQueue{MemoryLabel::DynamicArray};
    std::atomic<int32_t> workCounter{0};
    ObjectIndex index;
    int32_t registeredAtStart = 0;
    bool includeScriptHeap = false;

    // Answers the candidate index of an unmarked object it just marked, -1 otherwise.
    int32_t MarkIndex(int32_t instanceID)
    {
        // Identifier 0 is an empty reference.
        if (instanceID == 0)
            return -1;
        ObjectIndex::const_iterator found = index.find(instanceID);
        // A miss is normal: the identifier may belong to a root marked before the index was built,
        // to a scene object taken out of the candidates, or to something not loaded.
        if (found == index.end())
            return -1;
        Candidate& candidate = candidates[uint64_t(found->second)];
        if (candidate.flags & kMarkedBit)
            return -1;
        // The mark is set before the leaf test, so a leaf is kept although -1 is returned. As a
        // marked candidate is never handed out again, reference cycles end and no position is
        // queued twice.
        candidate.flags |= kMarkedBit;
        if (IsLeafClass(int(candidate.flags & kClassIDMask)))
            return -1;
        return found->second;
    }
    void MarkQueued(int32_t instanceID)
    {
        const int32_t marked = MarkIndex(instanceID);
        if (marked >= 0)
            markQueue.push_back(uint32_t(marked));
    }
};

// Depth-first walk over the candidates. References reported by the serializer, by Process and by
// the script heap all end in Mark, which pushes new finds on m_Stack rather than recursing, so
// long reference chains do not deepen the call stack.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorState& state)
        : m_State(state), m_Stack(MemoryLabel::DynamicArray), m_Remap(kCollectorTransferFlags, false)
    {
        // Transfer hands each reference it meets to GenerateInstanceID below through this functor,
        // so the collector has to stay in place while m_Remap is in use.
        m_Remap.SetGenerateIDFunctor(this);
        m_Stack.reserve(state.candidates.size());
    }
    ~GenericSlowGarbageCollector() override
    {
        if (m_ScriptHeap)
            ManagedLivenessEnd(m_ScriptHeap);
    }

    // Script objects reachable from the statics of the script heap keep the engine objects they
    // stand for. Without the script-side object base there is nothing of the heap to follow.
    void BeginScriptHeap()
    {
        ScriptingManager* scripting = GetScriptingManagerPtr();
        ScriptingClassPtr objectClass = scripting ? scripting->ClassIDToScriptingClass(0) : nullptr;
        if (objectClass == nullptr)
            return;
        // The callback receives this collector as its user pointer. What the statics reach lands
        // on m_Stack and waits there for the next DrainStack.
        m_ScriptHeap = ManagedLivenessBegin(objectClass, int(m_State.candidates.size()), &MarkScriptObjects, this);
        ManagedLivenessFromStatics(m_ScriptHeap);
    }

    // Returning the identifier unchanged turns a remapping pass into a plain visit: the object's
    // references keep their values.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        Mark(instanceID);
        return instanceID;
    }

    void Mark(int32_t instanceID)
    {
        const int32_t marked = m_State.MarkIndex(instanceID);
        if (marked >= 0)
            m_Stack.push_back(uint32_t(marked));
    }

    // Follows the references of one candidate that is already marked. Cases that return have named
    // all they want kept; those that break go on to the generic walk through Transfer.
    void Process(uint32_t candidateIndex)
    {
        const Candidate candidate = m_State.candidates[candidateIndex];
        Object& object = *candidate.object;
        const bool persistent = (candidate.flags & kPersistentFlag) != 0;
        switch (int(candidate.flags & kClassIDMask))
        {
        case kGameObjectClassID:
        {
            if (!persistent)
                return;
            GameObject& gameObject = static_cast<GameObject&>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                Mark(gameObject.GetComponentPtrAtIndex(i)->GetInstanceID());
            return;
        }
        case kMonoBehaviourClassID:
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
            // Scene game objects are no longer candidates, so the way back to the owner matters
            // only for persistent objects.
            if (persistent && behaviour.GetGameObjectPtr())
                Mark(behaviour.GetGameObjectPtr()->GetInstanceID());
            // Without a script heap the serialized fields are the only source of references, so
            // the behaviour takes the generic walk below.
            if (m_ScriptHeap == nullptr)
                break;
            // The script and what its instance and its coroutines reach; the fields are in there.
            Mark(behaviour.GetScript().GetInstanceID());
            if (ScriptingObjectPtr instance = behaviour.GetInstance())
                ManagedLivenessFromRoot(m_ScriptHeap, instance);
            std::vector<ScriptingObjectPtr> enumerators;
            behaviour.GetCoroutineEnumerators(enumerators);
            for (ScriptingObjectPtr enumerator : enumerators)
                ManagedLivenessFromRoot(m_ScriptHeap, enumerator);
            return;
        }
        case kTransformClassID:
        {
            Transform& transform = static_cast<Transform&>(object);
            if (persistent && transform.GetGameObjectPtr())
                Mark(transform.GetGameObjectPtr()->GetInstanceID());
            // Following both children and parent means that one reached transform keeps its whole
            // persistent hierarchy, since each transform marked here is processed in turn.
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                Mark(transform.GetChild(i).GetInstanceID());
            if (transform.GetParent())
                Mark(transform.GetParent()->GetInstanceID());
            return;
        }
        default:
            break;
        }
        // A reference to a single persistent component keeps its game object, which in turn keeps
        // its other components.
        if (persistent && object.IsDerivedFrom(kComponentClassID))
            if (GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr())
                Mark(gameObject->GetInstanceID());
        object.Transfer(m_Remap);
    }

    void DrainStack()
    {
        while (!m_Stack.empty())
        {
            // The position is copied and popped first because Process may push onto the same
            // stack.
            const uint32_t top = m_Stack.back();
            m_Stack.pop_back();
            Process(top);
        }
    }

private:
    static void MarkScriptObjects(ManagedObject** objects, int count, void* self)
    {
        for (int i = 0; i < count; ++i)
            static_cast<GenericSlowGarbageCollector*>(self)->Mark(GetManagedInstanceID(objects[i]));
    }

    GarbageCollectorState& m_State;
    dynamic_array<uint32_t> m_Stack;
    RemapPPtr m_Remap;
    ManagedLivenessState* m_ScriptHeap = nullptr;
};

float TicksToMilliseconds(uint64_t ticks)
{
    // Nanoseconds become seconds, then milliseconds: 2,500,000 ns gives 0.0025 s and so 2.5 ms.
    return float(double(TicksToNanoseconds(ticks)) * 1e-9) * 1000.0f;
}
} // namespace

namespace
{
// Every registered object with its class and its persistent and keep-loaded marks.
void GatherCandidates(GarbageCollectorState& state, InstanceIDMap* registry)
{
    // With no registry the candidates stay empty, and the later steps find nothing to mark or
    // delete.
    if (!registry)
        return;
    state.candidates.reserve(registry->size());
    for (InstanceIDMap::const_iterator it = registry->begin(); it != registry->end(); ++it)
    {
        Object* object = it->second;
        if (object == nullptr)
            continue;
        uint32_t flags = uint32_t(object->GetClassID()) & kClassIDMask;
        if (object->IsPersistent())
            flags |= kPersistentFlag;
        if (object->GetHideFlags() & kDontUnloadHideFlag)
            flags |= kDontUnloadFlag;
        state.candidates.push_back(Candidate{object, flags});
    }
}

// Scene objects and bundles leave the candidates (swap-removed); scene components and objects kept loaded are the
// roots, queued when they can reference others.
void FindRoots(GarbageCollectorState& state)
{
    for (uint64_t i = 0; i < state.candidates.size();)
    {
        Candidate& candidate = state.candidates[i];
        const int classID = int(candidate.flags & kClassIDMask);
        const bool persistent = (candidate.flags & kPersistentFlag) != 0;
        bool remove = false;
        bool root = false;
        // Removed candidates are neither marked nor deleted: the collection leaves them alone,
        // whatever refers to them.
        if (!persistent && (classID == kGameObjectClassID || classID == kTransformClassID))
            remove = true;
        else if (classID == kAssetBundleClassID)
            remove = true;
        else if (!persistent && Object::IsDerivedFromClassID(classID, kComponentClassID))
            root = !(classID == kMonoBehaviourClassID &&
                     static_cast<Component*>(candidate.object)->GetGameObjectPtr() == nullptr);
        if (!remove && !root && (candidate.flags & kDontUnloadFlag))
            root = true;
        if (remove)
        {
            // The last candidate fills the gap and i stays put so that it is examined too:
            // removing B from A, B, C puts C at position 1, which is looked at next. Positions
            // already queued are below i and are not disturbed.
            candidate = state.candidates.back();
            state.candidates.pop_back();
            continue;
        }
        if (root)
        {
            candidate.flags |= kMarkedBit;
            if (!IsLeafClass(classID))
                state.markQueue.push_back(uint32_t(i));
        }
        ++i;
    }
}

// Unmarked candidates by instance identifier, for the marking to find.
void IndexUnmarked(GarbageCollectorState& state)
{
    // dense_hash_map needs its empty key before the first insertion, and neither reserved key may
    // occur as a real identifier.
    state.index.set_empty_key(kInstanceIDMapEmptyKey);
    state.index.set_deleted_key(kInstanceIDMapDeletedKey);
    // Sized up front, so the table need not grow while it is filled.
    state.index.resize(state.candidates.size() * 2);
    // Has to run after FindRoots, which still moves candidates and marks the roots left out here.
    for (uint64_t i = 0; i < state.candidates.size(); ++i)
        if ((state.candidates[i].flags & kMarkedBit) == 0)
            state.index[state.candidates[i].object->GetInstanceID()] = int32_t(i);
}

// Marks what the managers and the roots reach (and the script heap when asked).
void MarkReachable(GarbageCollectorState& state)
{
    // Managers join the queue before its size is stored in workCounter; entries added later would
    // not be processed.
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (GameManager* manager = GetManagerByIndexPtr(slot))
            state.MarkQueued(manager->GetInstanceID());
    GenericSlowGarbageCollector collector(state);
    if (state.includeScriptHeap)
        collector.BeginScriptHeap();
    state.workCounter.store(int32_t(state.markQueue.size()));
    for (;;)
    {
        // fetch_sub answers the value before the subtraction, hence the extra - 1. A queue of
        // three yields 2, 1, 0 and then -1.
        const int32_t index = state.workCounter.fetch_sub(1, std::memory_order_seq_cst) - 1;
        if (index >= 0)
            collector.Process(state.markQueue[uint64_t(index)]);
        // Draining comes before the exit test, so finds from the script statics are followed even
        // when the queue was empty from the start.
        collector.DrainStack();
        if (index < 0)
            break;
    }
}

// Scripts left unmarked hear of it first; then every unmarked object is deleted in one batch.
void DeleteUnmarked(const GarbageCollectorState& state)
{
    // Identifiers are collected before any script is called, so the candidate pointers are not
    // touched once objects may start to go away.
    dynamic_array<int32_t> unused(MemoryLabel::DynamicArray);
    dynamic_array<int32_t> unusedScripts(MemoryLabel::DynamicArray);
    for (const Candidate& candidate : state.candidates)
    {
        if (candidate.flags & kMarkedBit)
            continue;
        unused.push_back(candidate.object->GetInstanceID());
        if (int(candidate.flags & kClassIDMask) == kMonoBehaviourClassID)
            unusedScripts.push_back(candidate.object->GetInstanceID());
    }
    for (int32_t instanceID : unusedScripts)
        if (Object* script = FindObjectFromInstanceIDThreadSafe(instanceID))
            static_cast<MonoBehaviour*>(script)->WillUnloadScriptableObject();
    BatchDeleteObjectsByInstanceID(unused.data(), unused.size());
}
} // namespace

void UnloadUnusedAssetsImmediate(bool includeScriptHeap)
{
    const uint64_t start = GetPlatformTicks();
    GarbageCollectorState state;
    state.includeScriptHeap = includeScriptHeap;
    InstanceIDMap* registry = GetInstanceIDMap();
    state.registeredAtStart = registry ? int32_t(registry->size()) : 0;
    const uint64_t t1 = GetPlatformTicks();
    GatherCandidates(state, registry);
    FindRoots(state);
    const uint64_t t2 = GetPlatformTicks();
    const uint64_t t3 = GetPlatformTicks();
    IndexUnmarked(state);
    const uint64_t t4 = GetPlatformTicks();
    const uint64_t t5 = GetPlatformTicks();
    MarkReachable(state);
    const uint64_t t8 = GetPlatformTicks();
    // Marking must not load anything, because a newly loaded object would not be among the
    // candidates. The test compares counts alone, and has to precede the deletion, which changes
    // them. A mismatch is reported and the collection goes on.
    if (registry && int32_t(registry->size()) != state.registeredAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
    const uint64_t t9 = GetPlatformTicks();
    DeleteUnmarked(state);
    const uint64_t t10 = GetPlatformTicks();

    // The printed figure is the net change in registered objects: 1000 at the start and 940 now
    // gives 60.
    const int32_t now = registry ? int32_t(registry->size()) : 0;
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 state.registeredAtStart - now, now);
    const uint64_t end = GetPlatformTicks();
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                 "%f ms)\n\n",
                 double(TicksToMilliseconds(end - start)), double(TicksToMilliseconds(t2 - t1)),
                 double(TicksToMilliseconds(t4 - t3)), double(TicksToMilliseconds(t8 - t5)),
                 double(TicksToMilliseconds(t10 - t9)));
}
