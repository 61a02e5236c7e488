// Repair of game objects after loading: duplicate, unloadable and foreign component entries, the
// owner links, and the rule that keeps exactly one transform, first in the list.
#include <algorithm>
#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

namespace
{
enum
{
    kTransformClassID = 4,
    kClass17 = 17,
    kRectTransformClassID = 224,
    // The hide flags of a component dropped from a game object that does not own it.
    kDroppedComponentHideFlags = 61,
};

// Matches the two class identifiers exactly, asking the object itself and not the class cached in
// its entry. Null answers false, so entries without a component can be passed in.
bool IsTransformComponent(const Component* component)
{
    if (component == nullptr)
        return false;
    const int classID = component->GetClassIDVirtual();
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

// The live component is the better source; the stored identifier serves when the pointer is
// missing, which is how an entry that failed to load can still be looked up.
int32_t EntryInstanceID(const GameObject::ComponentPair& entry)
{
    return entry.component ? entry.component->GetInstanceID() : entry.instanceID;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// One transform

int GameObject::EnsureSingleTransform(bool preferPlainTransform, bool force)
{
    // Counts the transforms met, including those merged away, so the caller can tell that a merge
    // took place. It stays 0 when none was found, even though one is added below. The index
    // advances past kept entries only: after a removal the next entry has moved down to i.
    int count = 0;
    Transform* kept = nullptr;
    bool mergedDifferentClasses = false;
    for (uint64_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (!IsTransformComponent(component))
        {
            ++i;
            continue;
        }
        ++count;
        Transform* transform = static_cast<Transform*>(component);
        if (kept == nullptr)
        {
            kept = transform;
            ++i;
            continue;
        }
        // Without force a persistent object is left exactly as it is: the second transform ends
        // the walk with the result 2, before any merge and before the reordering at the end.
        if (!force && IsPersistent())
            return count;

        // The pose moves at most once, when the first pair of different classes meets. In the
        // order plain, rect, plain, the rect takes the pose of the first plain one; the third
        // gives up its links but not its pose.
        if (transform->GetClassIDVirtual() == kept->GetClassIDVirtual() || mergedDifferentClasses)
        {
            MergeTransform(*transform, *kept, false);
            // The entry goes before the object is deleted, so the list does not hold a pointer to
            // a deleted transform.
            RemoveComponentAtIndex(int(i));
            DeleteObject(transform);
            continue;
        }
        mergedDifferentClasses = true;
        // The preference for a plain transform counts only when the rect transform is the one
        // already kept. A plain one followed by a rect one falls through to the last case, where
        // the rect transform wins whatever the flag says.
        if (kept->GetClassIDVirtual() == kRectTransformClassID && !preferPlainTransform)
        {
            MergeTransform(*transform, *kept, true);
            RemoveComponentAtIndex(int(i));
            DeleteObject(transform);
            continue;
        }
        // The later one wins: the kept entry lies before i, so the next entry moves down to i.
        MergeTransform(*kept, *transform, true);
        RemoveComponentAtIndex(GetComponentIndex(kept));
        DeleteObject(kept);
        kept = transform;
    }

    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        kept = static_cast<Transform*>(AddComponentByClassID(*this, kTransformClassID, nullptr));
    }
    // The add can return null, in which case the list keeps its order.
    if (kept)
    {
        const int index = GetComponentIndex(kept);
        // A swap, not a shift: with the transform last in [A, B, T] the list becomes [T, B, A], so
        // the former first entry changes its place as well.
        if (index > 0)
            std::swap(m_Component[0], m_Component[uint64_t(index)]);
    }
    return count;
}

// Moves the hierarchy links of one transform to another, and the pose if asked. Afterwards from
// has neither parent nor children; taking it off the component list and deleting it is left to the
// caller.
void GameObject::MergeTransform(Transform& from, Transform& to, bool copyPose)
{
    to.m_SupportsTransformChanged = from.m_SupportsTransformChanged;

    if (Transform* parent = from.m_Father)
    {
        from.m_Father = nullptr;
        Transform::TransformComList::iterator found = parent->FindChildEntry(&from);
        if (found != parent->m_Children.end())
        {
            // A transform has one parent. If the target already has its own, the old slot is
            // erased; otherwise the target takes over the slot, which keeps the sibling order: [X,
            // from, Y] becomes [X, to, Y].
            if (to.m_Father)
                parent->m_Children.erase(found);
            else
            {
                *found = &to;
                to.m_Father = parent;
            }
        }
    }

    for (Transform* child : from.m_Children)
    {
        if (child == nullptr)
            continue;
        // The search keeps a child that both transforms list from being entered twice.
        if (to.FindChildEntry(child) == to.m_Children.end())
            to.m_Children.push_back(child);
        // A child listed by both must not keep pointing at the transform about to be deleted.
        child->m_Father = &to;
    }
    // The swap leaves from with an empty child list under the same memory label.
    Transform::TransformComList empty(from.m_Children.label());
    from.m_Children.swap(empty);

    if (copyPose)
    {
        // The fields are written directly and not through the setters, so the change bits and the
        // scale class have to be brought up to date here as well.
        to.m_LocalPosition = from.m_LocalPosition;
        to.m_PendingChangeMask |= TransformChangeMask::Position;
        to.m_LocalRotation = from.m_LocalRotation;
        to.m_LocalScale = from.m_LocalScale;
        to.m_PendingChangeMask |= TransformChangeMask::Rotation | TransformChangeMask::Scale;
        to.UpdateScaleClass();
    }
}

// ---------------------------------------------------------------------------------------------
// Repair after loading

// Damaged data can list many entries: every pass below is linear or sorts once, and removes by
// compacting the list, so the repair stays cheap.
void GameObject::RemoveDuplicateEntries()
{
    if (m_Component.size() < 2)
        return;
    struct Entry
    {
        int32_t id;
        uint64_t index;
    };
    dynamic_array<Entry> sorted(MemoryLabel::TempAlloc);
    sorted.resize_uninitialized(m_Component.size());
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        // A missing component counts as identifier 0.
        sorted[i] = Entry{m_Component[i].component ? m_Component[i].component->GetInstanceID() : 0, i};
    }
    // Equal identifiers become neighbours, and the index as second key puts the earliest list
    // entry at the head of its run. Identifiers [10, 20, 10, 10] sort to indices 0, 2, 3, 1, so
    // entries 2 and 3 get 0 as their first and entries 0 and 1 stay unmarked.
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return a.id != b.id ? a.id < b.id : a.index < b.index; });
    // For every later entry of a component: the index of its first entry.
    dynamic_array<uint64_t> firstOf(MemoryLabel::TempAlloc);
    // All bits set means no earlier entry. Zero could not serve as the mark, because index 0 is a
    // valid first entry.
    firstOf.resize_initialized(m_Component.size(), ~uint64_t(0));
    uint64_t groupFirst = 0;
    for (uint64_t i = 1; i < sorted.size(); ++i)
    {
        if (sorted[i].id != sorted[i - 1].id)
        {
            groupFirst = i;
            continue;
        }
        firstOf[sorted[i].index] = sorted[groupFirst].index;
    }
    // The write position never passes the read position, so compacting in place does not overwrite
    // an entry still to be read, and the surviving entries keep their order.
    uint64_t kept = 0;
    for (uint64_t j = 0; j < m_Component.size(); ++j)
    {
        if (firstOf[j] == ~uint64_t(0))
        {
            m_Component[kept++] = m_Component[j];
            continue;
        }
        ErrorStringObject(FormatString("Object %s (named '%s') has multiple entries of the same %s component. "
                                       "Removing it!",
                                       GetClassName(), GetName(),
                                       Object::GetClassNameByID(m_Component[firstOf[j]].classID)),
                          GetInstanceID());
    }
    m_Component.resize_uninitialized(kept);
}

void GameObject::RemoveUnavailableEntries()
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t id = EntryInstanceID(m_Component[i]);
        if (IsObjectAvailable(id))
        {
            m_Component[kept++] = m_Component[i];
            continue;
        }
        // An entry of class 17 leaves without a message, and the object of its identifier is
        // deleted; an entry of another class is only dropped and logged.
        if (m_Component[i].classID == kClass17)
            DeleteObjectFromInstanceID(id);
        else
            ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                           Object::GetClassNameByID(m_Component[i].classID)),
                              GetInstanceID());
    }
    m_Component.resize_uninitialized(kept);
}

void GameObject::RefreshEntryClassIDs()
{
    // The pointer is filled in before the class is compared, so a component found just now also
    // has its class refreshed in the same turn.
    for (ComponentPair& entry : m_Component)
    {
        // A component that was only loadable at read time is loaded by now.
        if (entry.component == nullptr && entry.instanceID != 0)
        {
            Object* object = PPtrToObject(entry.instanceID);
            // The identifier may name an object that is no component. The entry then stays without
            // a pointer, and RepairOwnerLinks removes it.
            if (object && object->IsDerivedFrom(Component::kClassID))
                entry.component = static_cast<Component*>(object);
        }
        if (entry.component && entry.component->GetClassID() != entry.classID)
            entry.classID = entry.component->GetClassID();
    }
}

void GameObject::RepairOwnerLinks()
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair entry = m_Component[i];
        Component* component = entry.component;
        if (component == nullptr)
        {
            ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!",
                                           Object::GetClassNameByID(entry.classID)),
                              GetInstanceID());
            continue;
        }
        // A component without an owner is adopted and then passes the next test, so it keeps its
        // entry. Only one owned by another game object falls through to the removal.
        if (component->GetGameObjectPtr() == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(FormatString("Component (%s) has a broken GameObject reference. Fixing!",
                                           component->GetClassName()),
                              GetInstanceID());
        }
        if (component->GetGameObjectPtr() == this)
        {
            m_Component[kept++] = entry;
            continue;
        }
        ErrorStringObject(FormatString("Failed to load component (%s)! Removing it!", component->GetClassName()),
                          GetInstanceID());
        // The foreign component is not deleted, since its own game object may still list it; it
        // loses its entry here and gets the hide flags.
        component->SetHideFlags(kDroppedComponentHideFlags);
    }
    m_Component.resize_uninitialized(kept);
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // The order matters. Missing pointers are filled in before the owner check, which would drop
    // those entries, and foreign components leave before the transforms are counted, so a
    // transform of another game object is neither merged nor deleted here.
    RemoveDuplicateEntries();
    RemoveUnavailableEntries();
    RefreshEntryClassIDs();
    RepairOwnerLinks();
    if (EnsureSingleTransform(false, false) > 1)
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              GetInstanceID());
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.",
                              GetInstanceID());
    }
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    // The reverse of the owner repair in the game object: here the component knows its owner, but
    // the owner does not list it. A component without an owner has nothing to be checked against.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                   GetClassName()),
                      m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

// ---------------------------------------------------------------------------------------------
// The level wake

// A changed byte can leave a component naming a game object that does not list it: that game
// object never destroys it, so the component would outlive it holding a freed owner. Such a
// component is detached first; then each game object repairs its list (foreign, missing and
// duplicate entries, entry classes, exactly one transform) and each transform its hierarchy.
void RepairLoadedSceneObjects(LoadAwakeQueue& queue)
{
    dynamic_array<Object*> loaded(MemoryLabel::TempAlloc);
    // Gathers the objects of all buckets into one list, so the passes below do not depend on how
    // the queue sorted them. Identifiers without an object are skipped.
    for (int bucket = 0; bucket < LoadAwakeQueue::kBucketCount; ++bucket)
        for (uint64_t i = 0; i < queue.GetBucketSize(bucket); ++i)
            if (Object* object = PPtrToObject(queue.GetItem(bucket, i).instanceID))
                loaded.push_back(object);
    for (Object* object : loaded)
    {
        if (!object->IsDerivedFrom(Component::kClassID))
            continue;
        Component& component = static_cast<Component&>(*object);
        GameObject* owner = component.GetGameObjectPtr();
        if (owner == nullptr || owner->GetComponentIndex(&component) >= 0)
            continue;
        ErrorStringObject(FormatString("The game object '%s' does not list its component %s; the component is "
                                       "detached from it.",
                                       owner->GetName(), component.GetClassName()),
                          component.GetInstanceID());
        // Detaching before the lists are repaired also lets the right owner adopt the component.
        // If it names A but only B lists it, its owner becomes null here, and the owner repair of
        // B then takes it over; still naming A, it would be dropped from B as foreign.
        component.SetGameObjectInternal(nullptr);
    }
    for (Object* object : loaded)
        if (object->GetClassID() == GameObject::kClassID)
            object->CheckConsistency();
    // IsTransformComponent takes a component, so other objects are passed as null, which it
    // answers with false.
    for (Object* object : loaded)
        if (IsTransformComponent(object->IsDerivedFrom(Component::kClassID) ? static_cast<Component*>(object) : nullptr))
            object->CheckConsistency();
}
