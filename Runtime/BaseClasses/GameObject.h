// GameObject: a named, tagged, layered container that owns an ordered list of components, with
// its own active flag, its cached state in the hierarchy, the activation walk and the active lists.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageForwarder.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

class Transform;
class LoadAwakeQueue;

// Intrusive node of the active lists; previous and next are null while unlinked.
struct GameObjectListNode
{
    GameObjectListNode* previous = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

// Circular lists with sentinel heads of the game objects active in the hierarchy, in the order in
// which they last became active: the tagged ones and the untagged ones.
struct ActiveGameObjectLists
{
    GameObjectListNode tagged;
    GameObjectListNode untagged;

    ActiveGameObjectLists();
    static void Append(GameObjectListNode& head, GameObjectListNode& node);
    static void Unlink(GameObjectListNode& node);
};

class GameObject : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(GameObject, 1, EditorExtension)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum { kActiveStateUnknown = 255, kMaxLayer = 31 };

    // One entry of the component list. The class identifier is a cache of the component's class,
    // read by the message dispatch; the identifier survives a component that failed to load.
    // The two identifiers side by side keep an entry at 16 bytes.
    struct ComponentPair
    {
        int32_t classID;
        int32_t instanceID;
        Component* component;
    };
    typedef dynamic_array<ComponentPair> Container;

    explicit GameObject(MemoryLabel label);
    ~GameObject() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object overrides.
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    // The component list and its queries; none allocates.
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[uint64_t(index)].component; }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[uint64_t(index)].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[uint64_t(index)].classID; }
    const Container& GetComponentContainer() const { return m_Component; }
    Component* FindComponentExact(int classID) const;
    // The first entry of class 4 or 224.
    Transform* FindTransform() const;
    Transform& GetTransform() const { return *FindTransform(); }
    Component* FindComponentDerivedFrom(int classID) const;
    int CountDerivedComponents(int classID) const;
    Component* FindConflictingComponent(int classID) const;
    int GetComponentIndex(const Component* component) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentDerivedFrom(T::GetClassIDStatic()));
    }

    // Changing the list.
    void AddComponentInternal(Component* component);
    void AppendComponentNoMessages(Component* component);
    void RemoveComponentAtIndex(int index);

    // Repair after loading.
    int EnsureSingleTransform(bool preferPlainTransform, bool force);
    static void MergeTransform(Transform& from, Transform& to, bool copyPose);

    // Activity.
    // Inline for the cached answer: every script update asks.
    bool IsActive() const { return m_IsActiveCached != kActiveStateUnknown ? m_IsActiveCached != 0 : FindIsActive(); }
    // Starts loading the cached activity, for callers that ask for it after other work.
    void PrefetchActiveState() const { __builtin_prefetch(&m_IsActiveCached); }
    bool IsSelfActive() const { return m_IsActive; }
    // The stored flag alone, with no activation: for tools that write objects they never wake.
    void SetSelfActiveFlag(bool active) { m_IsActive = active; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int deactivateMode);
    void ActivateRecursively(int deactivateMode);
    void ActivateAwakeRecursively(int deactivateMode, LoadAwakeQueue& queue);
    void TransformParentHasChanged();
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }
    bool IsActivating() const { return m_IsActivating; }
    // 0 or 1, or kActiveStateUnknown.
    int GetCachedActiveState() const { return m_IsActiveCached; }

    // Layer, tag, name.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Moves the game object to the list of its new tag when it is active.
    void SetTag(uint16_t tag);

    // Messages.
    void SendEngineMessage(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void RefreshSupportedMessages();
    static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                                       int parameterKind);
    static void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler,
                                           CanHandleMessageFunction canHandle);

    void MarkComponentsReachable(MarkInstanceIDReachableFunction mark, void* collector) const;
    void CopyForClone(GameObject& clone) const;

    void UpdateActiveListNode();
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

    // Adding components by class, with the refusals of the component rules; the reason of a
    // refusal goes to error (may be null). Script components are added by the scripting bridge.
    static Component* AddComponentByClassID(GameObject& gameObject, int classID, std::string* error);
    static Component* AddComponentWithRules(GameObject& gameObject, int classID, std::string* error);

private:
    void RemoveDuplicateEntries();
    void RemoveUnavailableEntries();
    void RefreshEntryClassIDs();
    void RepairOwnerLinks();

    bool FindIsActive() const;

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    EngineString m_Name;
    GameObjectListNode m_ActiveGONode;
};

// Repairs the game objects, components and transforms of a loaded level before they are woken
// (what the object table or a changed byte left inconsistent), logging each repair.
class LoadAwakeQueue;
void RepairLoadedSceneObjects(LoadAwakeQueue& queue);

// Null before the class initialiser of GameObject ran and after its clean-up.
ActiveGameObjectLists* GetActiveGameObjectLists();

void RegisterClass_GameObject();
