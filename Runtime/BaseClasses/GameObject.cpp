// GameObject: the component list, activation, the active lists, messages and the stored form.
#include "Runtime/BaseClasses/GameObject.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Keeps a game object's components in order and derives two cached values from them and the
// hierarchy: the activity state and the mask of supported messages. A change of activity runs
// through ActivateRecursively, which walks the object and its descendants, deactivates components
// on the spot, and queues those to be woken until the walk is over. Active objects are linked into
// one of two lists shared by all game objects, which exist between InitializeClass and
// CleanupClass. Transfer fills the component list without telling the components who owns them;
// activation does that later.
ActiveGameObjectLists* s_ActiveGameObjects = nullptr;

enum
{
    kTransformClassID = 4,
    kRectTransformClassID = 224,
};

// Compares the exact identifiers, so a class derived from either one is not taken for a transform.
bool IsTransformClass(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

// The stored form of one component entry: the class identifier and the reference.
struct StoredComponentPair
{
    VELTO_DECLARE_SERIALIZE(pair)
    int32_t first = 0;
    PPtr<Component> second;
};

template<class TransferFunction>
void StoredComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// The component of a stored reference, or null when it names nothing or no component. Objects
// produced for loading are not registered yet, so their class comes from the object itself.
Component* ResolveComponent(int32_t instanceID, bool loadingRead)
{
    Object* object = ResolveReference(instanceID, loadingRead);
    // The class check is what makes the cast below valid: a stored reference may name an object
    // that is not a component.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassIDVirtual(), Component::kClassID))
        return nullptr;
    return static_cast<Component*>(object);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Active lists

ActiveGameObjectLists::ActiveGameObjectLists()
{
    // Each head is a sentinel in a circular list, so an empty list is a head linked to itself, and
    // linking needs no null checks.
    tagged.previous = tagged.next = &tagged;
    untagged.previous = untagged.next = &untagged;
}

// Puts the node at the tail, just before the head. With A in the list, appending B gives head, A,
// B and back to head. The node must be unlinked beforehand, or its old neighbours keep pointing at
// it.
void ActiveGameObjectLists::Append(GameObjectListNode& head, GameObjectListNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

void ActiveGameObjectLists::Unlink(GameObjectListNode& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Null links mark the node as being in no list, which makes a second Unlink do nothing.
    node.previous = nullptr;
    node.next = nullptr;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveGameObjects;
}

// ---------------------------------------------------------------------------------------------
// Class

VELTO_IMPLEMENT_CLASS(GameObject)
VELTO_IMPLEMENT_OBJECT_TRANSFER(GameObject)

GameObject::GameObject(MemoryLabel label)
    : EditorExtension(label), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_IsActiveCached(kActiveStateUnknown), m_IsDestroying(false), m_IsActivating(false), m_SupportedMessages(0)
{
    // The owner lets code that walks an active list get from a node back to its game object.
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // A game object deleted while linked must not leave its node in a list.
    ActiveGameObjectLists::Unlink(m_ActiveGONode);
}

void GameObject::InitializeClass()
{
    if (s_ActiveGameObjects == nullptr)
        s_ActiveGameObjects = VELTO_NEW(ActiveGameObjectLists, MemoryLabel::BaseObject)();
}

void GameObject::CleanupClass()
{
    VELTO_DELETE(s_ActiveGameObjects, MemoryLabel::BaseObject);
    // With the pointer null, UpdateActiveListNode only unlinks, and a later InitializeClass can
    // create the lists anew.
    s_ActiveGameObjects = nullptr;
    CleanupMessageHandler();
}

void RegisterClass_GameObject()
{
    Object::RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass,
                                   nullptr, &GameObject::CleanupClass);
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name ? name : "");
}

// Components carry the same flags as their game object; AddComponentInternal hands them to
// components added later.
void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (uint64_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
}

void GameObject::Awake(int)
{
    RefreshSupportedMessages();
    UpdateActiveListNode();
}

// ---------------------------------------------------------------------------------------------
// Queries

Component* GameObject::FindComponentExact(int classID) const
{
    // Returns the first match in list order. An entry whose reference did not resolve keeps its
    // stored class and a null component, so null can also mean that such an entry matched.
    for (const ComponentPair& entry : m_Component)
        if (entry.classID == classID)
            return entry.component;
    return nullptr;
}

Transform* GameObject::FindTransform() const
{
    for (const ComponentPair& entry : m_Component)
        if (IsTransformClass(entry.classID))
            return static_cast<Transform*>(entry.component);
    return nullptr;
}

Component* GameObject::FindComponentDerivedFrom(int classID) const
{
    for (const ComponentPair& entry : m_Component)
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            return entry.component;
    return nullptr;
}

// Goes by the class stored in each entry, so entries without a resolved component count too.
int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& entry : m_Component)
        count += Object::IsDerivedFromClassID(entry.classID, classID) ? 1 : 0;
    return count;
}

Component* GameObject::FindConflictingComponent(int classID) const
{
    const dynamic_array<int>& conflicts = GetConflictingClasses(classID);
    if (conflicts.empty())
        return nullptr;
    // List order decides which component is reported when several conflict. Classes derived from a
    // conflicting class conflict as well.
    for (const ComponentPair& entry : m_Component)
        for (int conflicting : conflicts)
            if (Object::IsDerivedFromClassID(entry.classID, conflicting))
                return entry.component;
    return nullptr;
}

// The result can go straight to RemoveComponentAtIndex, which ignores -1.
int GameObject::GetComponentIndex(const Component* component) const
{
    for (uint64_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Changing the list

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    // The entry goes in before the component is woken, so its Awake already finds itself in the
    // list and its owner set. Only then is the addition announced, and the mask is rebuilt last.
    m_Component.push_back(ComponentPair{component->GetClassID(), component->GetInstanceID(), component});
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    component->Awake(IsActive() ? kActivateAwake : kDefaultAwake);

    MessageData data;
    data.SetData(component, Component::kClassID);
    SendEngineMessage(kOnDidAddComponent, data);
    RefreshSupportedMessages();
}

// For building up a list quietly: no Awake, no hide flags, no message and no new mask. The mask
// stays as it was until RefreshSupportedMessages runs, as it does in Awake.
void GameObject::AppendComponentNoMessages(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair{component->GetClassID(), component->GetInstanceID(), component});
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || uint64_t(index) >= m_Component.size())
        return;
    Component* component = m_Component[uint64_t(index)].component;
    // The entry is gone before the message is sent, so the removed component does not receive it
    // itself; the others get its pointer in the data. For an unresolved entry that pointer is
    // null.
    m_Component.erase(m_Component.begin() + index);
    if (component)
        component->SetGameObjectInternal(nullptr);

    MessageData data;
    data.SetData(component, Component::kClassID);
    SendEngineMessage(kOnDidRemoveComponent, data);
    RefreshSupportedMessages();
}

// ---------------------------------------------------------------------------------------------
// Activity

bool GameObject::FindIsActive() const
{
    // A game object of a stored asset file is never active in the hierarchy.
    const bool own = m_IsActive && !IsPersistent();
    m_IsActiveCached = own ? 1 : 0;
    Transform* transform = FindTransform();
    // Without a parent game object there is nothing above to ask, and the object's own flag
    // decides.
    if (transform == nullptr || transform->GetParent() == nullptr || transform->GetParent()->GetGameObjectPtr() == nullptr)
        return own;
    if (!own)
        return false;
    // Asking the parent climbs the hierarchy, so one inactive ancestor makes everything below it
    // inactive, whatever the objects' own flags say.
    const bool result = transform->GetParent()->GetGameObject().IsActive();
    m_IsActiveCached = result ? 1 : 0;
    return result;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    // Under an inactive parent the flag is set but the object stays inactive: the walk finds the
    // same state as before and wakes nothing here. The flag takes effect once the parent becomes
    // active.
    m_IsActive = true;
    ActivateRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(int deactivateMode)
{
    if (!IsActive())
    {
        // An object that is inactive only because of an ancestor still loses its own flag, so it
        // stays off when that ancestor is activated.
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateRecursively(deactivateMode);
}

namespace
{
// Set when the thread's activation queues are destroyed: a game object destroyed later in the
// thread's exit (an engine shut down from an exit handler) activates with a queue of its own.
thread_local bool t_ActivationQueuesGone = false;

// One queue per nesting depth (an Awake may activate other objects), kept with its room, so an
// activation allocates nothing once the queues have grown.
struct ActivationQueues
{
    // The queues are held by pointer because a nested activation may grow the vector while an
    // outer one still uses a reference to its queue.
    std::vector<std::unique_ptr<LoadAwakeQueue>> queues;
    size_t depth = 0;
    ~ActivationQueues() { t_ActivationQueuesGone = true; }
};
thread_local ActivationQueues t_ActivationQueues;
} // namespace

// Walks first and wakes afterwards, so by the time an Awake runs, the whole subtree has its new
// state and m_IsActivating is clear again. An Awake may therefore activate or deactivate these
// objects itself.
void GameObject::ActivateRecursively(int deactivateMode)
{
    if (t_ActivationQueuesGone)
    {
        LoadAwakeQueue own(MemoryLabel::DynamicArray);
        ActivateAwakeRecursively(deactivateMode, own);
        own.AwakeFromLoad(kActivateAwake, false);
        return;
    }
    ActivationQueues& queues = t_ActivationQueues;
    if (queues.depth == queues.queues.size())
        queues.queues.push_back(std::make_unique<LoadAwakeQueue>(MemoryLabel::DynamicArray));
    // The outermost activation takes queue 0 and raises the depth to 1; an Awake that activates
    // another object then gets queue 1, and the outer queue is not disturbed while it is being
    // worked through.
    LoadAwakeQueue& queue = *queues.queues[queues.depth];
    ++queues.depth;
    // Empties the queue and gives the level back on every way out, so the next activation at this
    // depth starts with an empty queue.
    struct Nesting
    {
        ActivationQueues& queues;
        LoadAwakeQueue& queue;
        ~Nesting()
        {
            queue.Empty();
            --queues.depth;
        }
    } nesting{queues, queue};
    ActivateAwakeRecursively(deactivateMode, queue);
    queue.AwakeFromLoad(kActivateAwake, false);
}

void GameObject::ActivateAwakeRecursively(int deactivateMode, LoadAwakeQueue& queue)
{
    // A deactivation handler can lead back to this object during the walk. The flag stops that
    // second pass, which reports an error and changes nothing.
    if (m_IsActivating)
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = true;

    bool state;
    bool changed;
    if (m_IsActiveCached == kActiveStateUnknown)
    {
        // No earlier state is known, as after CopyForClone, so this counts as a change even if the
        // object turns out inactive.
        state = IsActive();
        changed = true;
    }
    else
    {
        const bool old = m_IsActiveCached != 0;
        // The cache is cleared so that IsActive works the state out afresh. This happens before
        // the children are visited, since they ask this object for its state.
        m_IsActiveCached = kActiveStateUnknown;
        state = IsActive();
        changed = old != state;
    }

    // Children first: a deactivation reaches the deepest components before their ancestors'.
    if (Transform* transform = FindTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                child->ActivateAwakeRecursively(deactivateMode, queue);
    }

    if (changed)
    {
        // The count is read again: a deactivation handler may remove components.
        for (uint64_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (state)
            {
                // Components read by Transfer have not been given their owner yet, so it is set
                // here, before they can be woken.
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
                component->Deactivate(deactivateMode);
        }
        if (state)
            UpdateActiveListNode();
        else
            ActiveGameObjectLists::Unlink(m_ActiveGONode);
    }
    m_IsActivating = false;
}

void GameObject::TransformParentHasChanged()
{
    // With no state worked out yet there is nothing to compare with; the first activation will
    // treat the object as changed.
    if (m_IsActiveCached == kActiveStateUnknown)
        return;
    // A new parent of the same activity changes nothing below this object: the children's
    // cached states stay right, and no component is woken or deactivated.
    if (!m_IsActivating)
    {
        const uint8_t old = m_IsActiveCached;
        m_IsActiveCached = kActiveStateUnknown;
        if (IsActive() == (old != 0))
            return;
        // The old state must be put back for the walk to notice the change. If an active object
        // moves under an inactive parent, old is 1 and the new state 0; with 0 left in the cache,
        // the walk would compare 0 with 0 and deactivate nothing.
        m_IsActiveCached = old;
    }
    ActivateRecursively(kNormalDeactivate);
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so that any RefreshSupportedMessages from now on leaves
    // the mask at 0.
    m_IsDestroying = true;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->WillRemove();
}

void GameObject::UpdateActiveListNode()
{
    // Unlinking first lets the same call add, move or drop the node. A tag change from 0 to 5 on
    // an active object takes it from the untagged list to the end of the tagged one.
    ActiveGameObjectLists::Unlink(m_ActiveGONode);
    if (s_ActiveGameObjects == nullptr || !IsActive())
        return;
    ActiveGameObjectLists::Append(m_Tag != 0 ? s_ActiveGameObjects->tagged : s_ActiveGameObjects->untagged,
                                  m_ActiveGONode);
}

// ---------------------------------------------------------------------------------------------
// Layer and tag

void GameObject::SetLayer(uint32_t layer)
{
    if (layer > kMaxLayer)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    // Stored before the message goes out, so handlers that read the layer see the new one. A layer
    // out of range leaves the old value and sends nothing.
    m_Layer = layer;
    MessageData data;
    SendEngineMessage(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // An unlinked object needs no move: the list is chosen by tag when it is next linked.
    if (m_ActiveGONode.IsLinked())
        UpdateActiveListNode();
}

// ---------------------------------------------------------------------------------------------
// Messages

void GameObject::SendEngineMessage(const MessageIdentifier& message, MessageData& data)
{
    // Without a message handler the message is dropped silently.
    if (!HasMessageHandler())
        return;
    GetMessageHandler().SendToComponents(m_Component, &ComponentPair::classID, &ComponentPair::component, message,
                                         data);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    if (!HasMessageHandler())
        return false;
    return GetMessageHandler().WillComponentsHandle(m_Component, &ComponentPair::classID, &ComponentPair::component,
                                                    message);
}

// Combines the masks of all components and tells them only if the result differs. If masks 1 and 4
// give 5 and the old mask was 5, no component is notified.
void GameObject::RefreshSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    // A game object about to be destroyed keeps an empty mask.
    if (m_IsDestroying)
        return;
    uint32_t mask = 0;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            mask |= component->GetSupportedMessagesMask();
    m_SupportedMessages = mask;
    if (mask == old)
        return;
    for (uint64_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(mask);
}

void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                                        int parameterKind)
{
    ::RegisterMessageHandler(classID, message, handler, parameterKind);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler,
                                            CanHandleMessageFunction canHandle)
{
    ::RegisterAllMessagesHandler(classID, handler, canHandle);
}

// ---------------------------------------------------------------------------------------------
// Reachability and cloning

void GameObject::MarkComponentsReachable(MarkInstanceIDReachableFunction mark, void* collector) const
{
    // An unresolved entry still marks its stored identifier, so the object it names counts as
    // reachable.
    for (const ComponentPair& entry : m_Component)
        mark(entry.component ? entry.component->GetInstanceID() : entry.instanceID, collector);
}

void GameObject::CopyForClone(GameObject& clone) const
{
    clone.m_Layer = m_Layer;
    clone.m_Tag = m_Tag;
    clone.m_IsActive = m_IsActive;
    clone.m_Name = m_Name;
    // The source's state says nothing about the clone, whose components have not been woken.
    // Leaving it unknown makes the clone's first activation count as a change. The component list
    // is not copied here.
    clone.m_IsActiveCached = kActiveStateUnknown;
}

// ---------------------------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // When hierarchy references are skipped, the component list is neither written nor touched by
    // a read.
    if ((transfer.GetFlags() & kTransferSkipsHierarchyReferences) == 0)
    {
        dynamic_array<StoredComponentPair> stored(MemoryLabel::TempAlloc);
        if (!transfer.IsReading())
        {
            stored.resize_initialized(m_Component.size());
            for (uint64_t i = 0; i < m_Component.size(); ++i)
            {
                stored[i].first = m_Component[i].classID;
                // A reference that did not resolve is written back with the identifier it was read
                // with, so saving does not lose it.
                stored[i].second.SetInstanceID(m_Component[i].component ? m_Component[i].component->GetInstanceID()
                                                                        : m_Component[i].instanceID);
            }
        }
        transfer.Transfer(stored, "m_Component", kHierarchyReferenceMetaFlags);
        // A converting read that found no stored list leaves the list as it was.
        if (transfer.IsReadingPPtr() && transfer.DidReadLastField())
        {
            const bool loadingRead = (transfer.GetFlags() & LoadingRead) != 0;
            // Uninitialised room is enough because the loop below writes every entry.
            m_Component.resize_uninitialized(stored.size());
            for (uint64_t i = 0; i < stored.size(); ++i)
            {
                // Messages are dispatched by the entry's class: it is the component's own, never
                // what the bytes claim it to be.
                const int32_t instanceID = stored[i].second.GetInstanceID();
                Component* component = ResolveComponent(instanceID, loadingRead);
                // If nothing resolves, the entry keeps the stored class and identifier with a null
                // component, so positions in the list do not shift.
                m_Component[i] = ComponentPair{component ? component->GetClassIDVirtual() : stored[i].first, instanceID,
                                               component};
            }
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Stored game objects of version 3 and older had no own flag that meant anything.
    if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
        m_IsActive = true;
}
