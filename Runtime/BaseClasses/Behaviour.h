// Behaviour: a component that can be enabled; while enabled on an active game object it sits in
// the update lists its class asks for.
#pragma once

#include "Runtime/BaseClasses/Component.h"

struct BehaviourDirectCall;

class Behaviour : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Behaviour, 8, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Behaviour(MemoryLabel label) : Component(label), m_Enabled(true), m_IsAdded(false) {}

    void Awake(int awakeMode) override;
    void Deactivate(int deactivateMode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // What an update list may call in place of Update, FixedUpdate or LateUpdate (kind, as
    // BehaviourUpdateKind) while the list records no change; false to be called through them.
    virtual bool GetDirectUpdateCall(int kind, BehaviourDirectCall& call)
    {
        (void)kind, (void)call;
        return false;
    }
    // An equal value does nothing, even when the owner's active state changed since.
    virtual void SetEnabled(bool enabled);
    // Puts the behaviour into the lists it needs.
    virtual void AddToManager() = 0;
    // Takes it out of every list it is in.
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }

private:
    // In the lists exactly while enabled and active.
    void UpdateManagerState(bool active);

    uint8_t m_Enabled;
    bool m_IsAdded;
};

void RegisterClass_Behaviour();
