// Canvas group: alpha with its clamp, the stored flags, and the change broadcast to the
// renderers below.
#include "Runtime/Canvas/CanvasGroup.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace UI
{
// Holds an alpha and three flags for a UI subtree and broadcasts a message down the transform
// hierarchy when the group changes. Alpha is kept within 0-1 by one clamp shared by the setter,
// loading and the consistency check. Waking, a new parent, an alpha change and joining or leaving
// the manager all end in NotifyChanged, while the flag setters only store their value.
VELTO_IMPLEMENT_CLASS(CanvasGroup)
VELTO_IMPLEMENT_OBJECT_TRANSFER(CanvasGroup)

namespace
{
// A new parent can put other groups above this one, so the subtree is told. The cast relies on the
// handler being registered under this class's own ID.
void OnTransformParentChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(receiver)->NotifyChanged();
}

// NaN keeps no meaning as an alpha: it reads as fully visible.
float ClampAlpha(float value)
{
    // This has to come first: NaN compares false with both bounds and would pass through the line
    // below unchanged.
    if (std::isnan(value))
        return 1.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

CanvasGroup::CanvasGroup(MemoryLabel label)
    : Behaviour(label), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformParentChanged, &OnTransformParentChangedMessage,
                                       kMessageDataNone);
}

void CanvasGroup::Reset()
{
    Super::Reset();
    m_Alpha = 1.0f;
    m_Interactable = true;
    m_BlocksRaycasts = true;
    m_IgnoreParentGroups = false;
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", 2048);
    transfer.Transfer(m_Interactable, "m_Interactable", 2048);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", 2048);
    // Only the last of the three flags asks for alignment, so reordering them changes the stored
    // layout.
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", 2048 | AlignAfter);
    // Written as a negated range test so that NaN is caught as well. A stored -0.5 is reported and
    // becomes 0.
    if (transfer.IsReading() && !(m_Alpha >= 0.0f && m_Alpha <= 1.0f))
    {
        ErrorStringObject("CanvasGroup alpha is outside 0-1; it is clamped", GetInstanceID());
        m_Alpha = ClampAlpha(m_Alpha);
    }
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    m_Alpha = ClampAlpha(m_Alpha);
}

void CanvasGroup::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Skipped only when both bits are set: modes 1 and 4 notify, 5 and 7 do not.
    if ((awakeMode & 0x05) != 0x05)
        NotifyChanged();
}

void CanvasGroup::SetAlpha(float value)
{
    // NaN equals nothing, so it gets past this test and is stored as 1.
    if (value == m_Alpha)
        return;
    m_Alpha = ClampAlpha(value);
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = go->FindTransform())
    {
        MessageData data;
        t->BroadcastEngineMessage(kOnCanvasGroupChanged, data);
    }
}
} // namespace UI

void RegisterClass_CanvasGroup()
{
    using UI::CanvasGroup;
    Object::RegisterClassCallbacks(CanvasGroup::kClassID, &CanvasGroup::RegisterClass, &CanvasGroup::InitializeClass,
                                   nullptr, nullptr);
}
