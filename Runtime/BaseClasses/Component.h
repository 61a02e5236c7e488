// Component: an engine object that lives on exactly one game object (transforms, renderers,
// colliders, behaviours, script components).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"

class GameObject;
struct MessageIdentifier;
struct MessageData;

// Why a component leaves the active state (Component::Deactivate).
enum DeactivateMode
{
    kNormalDeactivate = 0,
    // The component alone is being removed or destroyed.
    kWillDestroySingleComponentDeactivate = 1,
    // The game object is about to be destroyed.
    kWillDestroyGameObjectDeactivate = 2,
};

// Cloning sets this transfer flag: the copies are linked by the cloning code, so the references
// between game objects, components and transforms stay out of every transfer.
enum { kTransferSkipsHierarchyReferences = 0x4000 };

// Meta flags of the hierarchy references: strong references that dependency collection follows.
enum { kHierarchyReferenceMetaFlags = 0x10041 };

// The collector of objects that nothing references any more marks through this callback.
typedef void (*MarkInstanceIDReachableFunction)(int32_t instanceID, void* collector);

class LoadAwakeQueue;

class Component : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(Component, 2, EditorExtension)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Component(MemoryLabel label) : EditorExtension(label), m_GameObject(nullptr) {}
    ~Component() override;

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Bits this component wants in its game object's supported-messages mask.
    virtual uint32_t GetSupportedMessagesMask() const;
    // Told the new mask whenever the game object's mask changes.
    virtual void SupportedMessagesDidChange(uint32_t mask);
    // Called once before the component is destroyed.
    virtual void WillRemove();
    // The component leaves the active state.
    virtual void Deactivate(int deactivateMode);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    bool IsActive() const;

    // Forwards to the owner; nothing while detached.
    void SendEngineMessage(const MessageIdentifier& message, MessageData& data);
    void MarkGameObjectReachable(MarkInstanceIDReachableFunction mark, void* collector) const;

protected:
    // Only the game object's list operations and repair set the owner.
    friend class GameObject;
    friend void RepairLoadedSceneObjects(LoadAwakeQueue& queue);
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

private:
    GameObject* m_GameObject;
};

void RegisterClass_Component();
