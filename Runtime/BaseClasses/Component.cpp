// Component: the owner link, its stored form and the defaults of the component hooks.
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Name, active state, messages and reachability marks all pass through to the game object in
// m_GameObject, and each of them accepts a detached component, whose pointer is null. Transfer
// stores that link as an instance identifier and turns it back into a pointer when reading.
VELTO_IMPLEMENT_CLASS(Component)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Component)

Component::~Component() {}

void RegisterClass_Component()
{
    Object::RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
}

void Component::Awake(int) {}
uint32_t Component::GetSupportedMessagesMask() const { return 0; }
void Component::SupportedMessagesDidChange(uint32_t) {}
void Component::WillRemove() {}
void Component::Deactivate(int) {}

const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject)
        m_GameObject->SetName(name);
}

bool Component::IsActive() const
{
    return m_GameObject && m_GameObject->IsActive();
}

void Component::SendEngineMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject)
        m_GameObject->SendEngineMessage(message, data);
}

void Component::MarkGameObjectReachable(MarkInstanceIDReachableFunction mark, void* collector) const
{
    if (m_GameObject)
        mark(m_GameObject->GetInstanceID(), collector);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // With this flag the method returns before touching m_GameObject, so the owner stays as it was
    // and no field is written.
    if (transfer.GetFlags() & kTransferSkipsHierarchyReferences)
        return;
    PPtr<GameObject> gameObject;
    // When reading, the local reference stays at its default until the transfer fills it; when
    // writing, a detached component stores 0.
    if (!transfer.IsReading())
        gameObject.SetInstanceID(m_GameObject ? m_GameObject->GetInstanceID() : 0);
    transfer.Transfer(gameObject, "m_GameObject", kHierarchyReferenceMetaFlags);
    // Only a transfer that resolves references and did find the field may change the owner;
    // otherwise the present link would be overwritten from a reference that was never read.
    if (!transfer.IsReadingPPtr() || !transfer.DidReadLastField())
        return;
    // An identifier that leads to nothing, or to an object of another class, leaves the component
    // detached instead of casting to a wrong type.
    Object* object = ResolveReference(gameObject.GetInstanceID(), (transfer.GetFlags() & LoadingRead) != 0);
    // Objects produced for loading are not registered yet: their class comes from the object.
    const bool isGameObject = object && object->GetClassIDVirtual() == GameObject::kClassID;
    m_GameObject = isGameObject ? static_cast<GameObject*>(object) : nullptr;
}
