// Test support of game objects, components and transforms: a listening component that records
// its wake-ups, deactivations and engine messages, a plain component, the rect transform,
// and a fixture with the message table and the active lists in place. Defined in GameObjectTests.cpp.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"

// Records everything it receives into the shared event log.
class TListener : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TListener, 270, Component)
public:
    explicit TListener(MemoryLabel label) : Component(label) {}
    void Awake(int awakeMode) override;
    void Deactivate(int deactivateMode) override;
    void WillRemove() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // Called from Deactivate when set, so a test can re-enter the walk.
    void (*onDeactivate)(TListener& self) = nullptr;
    // Called after each "OnTransformChanged" it receives, so a test can act in the middle of a walk.
    void (*onChanged)(TListener& self) = nullptr;
};

// A component that handles no message.
class TPlain : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TPlain, 271, Component)
public:
    explicit TPlain(MemoryLabel label) : Component(label) {}
};

// The rect transform: a transform of class 224.
typedef UI::RectTransform TRectStandIn;

struct TEvent
{
    std::string what;
    const Object* receiver;
    int value;
};

std::vector<TEvent>& Events();
// The events named what, in order.
std::vector<TEvent> EventsNamed(const char* what);
int CountEvents(const char* what, const Object* receiver = nullptr);

// Destroys the hierarchy of every game object among the identifiers that is still loaded and a
// root: what a test made, children and all.
inline void DestroyCreatedRoots(const std::vector<int32_t>& created)
{
    for (int32_t id : created)
    {
        Object* object = PPtrToObject(id);
        if (object == nullptr || object->GetClassID() != GameObject::kClassID)
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        Transform* transform = gameObject.FindTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyGameObjectHierarchy(gameObject);
    }
}

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active root game object with a transform and a listener.
    GameObject& Make(const char* name, Transform* parent = nullptr);
    TListener& Listener(GameObject& gameObject) { return *gameObject.QueryComponent<TListener>(); }

    std::vector<int32_t> m_Created;
};
