// Test support of the 3D physics library: a box or triangle-mesh collider kind of the tests, a
// component whose supported messages a test sets, a recorder of log messages with their modes, and
// a fixture with the physics and time managers in their slots and game objects made and destroyed
// the way the engine does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Time/TimeManager.h"

// A collider kind of the tests: a box of the transform's scale, or a triangle-mesh quad.
class TTestCollider : public Collider
{
    VELTO_DECLARE_OBJECT_CLASS(TTestCollider, 272, Collider)
public:
    explicit TTestCollider(MemoryLabel label) : Collider(label) {}
    ~TTestCollider() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override { ReCreate(); }

    bool useMesh = false;
    int createCount = 0;

private:
    PhysicsKit::TriangleMesh* m_Mesh = nullptr;
};

// A component that answers the supported-messages mask a test gives it.
class TMessageReceiver : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TMessageReceiver, 273, Component)
public:
    explicit TMessageReceiver(MemoryLabel label) : Component(label) {}
    uint32_t GetSupportedMessagesMask() const override { return mask; }
    uint32_t mask = 0;
};

// A component that records the physics messages its game object receives, in order, with the
// argument: the other collider, the collision record as delivered, or the float.
class TEventRecorder : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TEventRecorder, 275, Component)
public:
    explicit TEventRecorder(MemoryLabel label) : Component(label) {}
    static void InitializeClass();
    uint32_t GetSupportedMessagesMask() const override { return mask; }
    struct Event
    {
        std::string message;
        Object* collider = nullptr;
        CollisionPairRecord pair;
        float value = 0.0f;
    };
    std::vector<Event> events;
    uint32_t mask = 0;
    int Count(const char* message) const;
};

void RegisterPhysicsTestClasses();

// Log messages as LogMessage got them, while one lives.
class LogRecorder
{
public:
    struct Entry
    {
        std::string message, file;
        int line;
        uint32_t mode;
    };
    LogRecorder();
    ~LogRecorder();
    int Count(const char* text) const;
    const Entry* Find(const char* text) const;
    static std::vector<Entry>& Entries();
};

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject& Make(const char* name, Transform* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0));
    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        T* component = static_cast<T*>(GameObject::AddComponentByClassID(gameObject, T::kClassID, &error));
        if (component == nullptr)
        {
            std::fprintf(stderr, "Add<%s> failed: %s\n", Object::GetClassNameByID(T::kClassID), error.c_str());
            std::abort();
        }
        return *component;
    }
    PhysicMaterial& MakeMaterial();
    void Step(int count = 1);

    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<int32_t> m_Created;
    std::vector<int32_t> m_Assets;
};
