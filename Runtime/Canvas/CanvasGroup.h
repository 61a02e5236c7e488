// Canvas group (class 225): fades a whole subtree of UI. Natively only its alpha takes effect;
// interactable and raycast blocking are stored for the UI library.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

namespace UI
{
class CanvasGroup : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(CanvasGroup, 225, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit CanvasGroup(MemoryLabel label);
    ~CanvasGroup() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override { NotifyChanged(); }
    void RemoveFromManager() override { NotifyChanged(); }

    void SetAlpha(float value);
    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool on) { m_Interactable = on; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool on) { m_BlocksRaycasts = on; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool on) { m_IgnoreParentGroups = on; }
    void NotifyChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};
} // namespace UI

void RegisterClass_CanvasGroup();
