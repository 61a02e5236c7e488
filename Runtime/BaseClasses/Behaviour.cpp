// Behaviour: enabled state, list membership and the stored form of class 8.
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Awake and SetEnabled recompute list membership through UpdateManagerState, which calls the
// derived class's AddToManager or RemoveFromManager only when m_IsAdded has to flip; Deactivate
// removes directly. Transfer stores m_Enabled but not m_IsAdded, so membership is worked out again
// on Awake.
VELTO_IMPLEMENT_ABSTRACT_CLASS(Behaviour)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Behaviour)

void RegisterClass_Behaviour()
{
    Object::RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &CreateBehaviourManagers, nullptr,
                                   &DestroyBehaviourManagers);
}

void Behaviour::UpdateManagerState(bool active)
{
    const bool shouldBeAdded = active && m_Enabled;
    if (shouldBeAdded && !m_IsAdded)
    {
        // Set before the call, so a nested SetEnabled or Deactivate from AddToManager sees the new
        // state.
        m_IsAdded = true;
        AddToManager();
    }
    else if (!shouldBeAdded && m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    // The cast matters for a loaded byte such as 2: it counts as true, where a plain 2 == true
    // would differ.
    if (bool(m_Enabled) == enabled)
        return;
    m_Enabled = enabled;
    UpdateManagerState(IsActive());
}

void Behaviour::Awake(int awakeMode)
{
    Component::Awake(awakeMode);
    UpdateManagerState(IsActive());
}

// Leaves m_Enabled alone, so a later Awake on an active object adds the behaviour again.
void Behaviour::Deactivate(int)
{
    if (!m_IsAdded)
        return;
    m_IsAdded = false;
    RemoveFromManager();
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    // Base fields come first; changing the order changes the stored layout.
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101 | AlignAfter);
}
