// Test support of the 2D physics library: a fixture with the 2D settings and a time manager in
// their slots, game objects made and destroyed the way the engine does, and fixed steps.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Time/TimeManager.h"

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A class the program failed to register cannot be made: stop the test here instead of
        // letting it reach a null object.
        for (int classID : {Physics2DSettings::kClassID, PhysicsMaterial2D::kClassID, Rigidbody2D::kClassID,
                            BoxCollider2D::kClassID, CircleCollider2D::kClassID, EdgeCollider2D::kClassID,
                            PolygonCollider2D::kClassID,
                            TimeManager::kClassID})
        {
            const ClassInfo* info = Object::GetClassInfo(classID);
            ASSERT_TRUE(info != nullptr && !info->isAbstract) << "class " << classID << " is not registered";
        }
        ASSERT_TRUE(GetPhysics2DManager() != nullptr);
        ASSERT_TRUE(GetBox2DWorld() != nullptr);
        m_Settings = Object::Produce<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, m_Settings);
        m_Time = Object::Produce<TimeManager>();
        m_Time->Reset();
        m_Time->Awake(0);
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        m_Settings->Awake(0);
    }

    void TearDown() override
    {
        DestroyCreatedRoots(m_Created);
        for (int32_t id : m_Assets)
            if (Object* object = PPtrToObject(id))
                DeleteObject(object);
        // Every body a test made is gone with its game object: only the ground body is left. A
        // SetUp that stopped early may have found no world.
        b2World* world = GetBox2DWorld();
        if (world)
        {
            EXPECT_EQ(1, world->GetBodyCount());
            EXPECT_EQ(0, world->GetJointCount());
            EXPECT_EQ(nullptr, GetGroundBody()->GetFixtureList());
        }
        SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        if (m_Settings)
            DeleteObject(m_Settings);
        if (m_Time)
            DeleteObject(m_Time);
        if (world)
            world->SetGravity(b2Vec2(0.0f, -9.81f));
    }

    // An active game object with a transform at (x, y), under parent when one is given.
    GameObject& Make(const char* name, Transform* parent = nullptr, float x = 0.0f, float y = 0.0f)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Created.push_back(gameObject.GetInstanceID());
        if (parent)
            gameObject.GetTransform().SetParent(parent, SetParentMode::LocalPositionStays);
        gameObject.GetTransform().SetLocalPosition(Vector3f(x, y, 0.0f));
        return gameObject;
    }

    // Adds a T to gameObject into out; a failure is fatal to the test (callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or use the reference form below).
    template<class T>
    void AddInto(GameObject& gameObject, T*& out)
    {
        std::string error;
        out = static_cast<T*>(GameObject::AddComponentByClassID(gameObject, T::kClassID, &error));
        ASSERT_TRUE(out != nullptr) << error;
    }

    // The classes are known to be producible (SetUp), so a failed add here is a broken test:
    // it is reported and the program stops with the reason instead of reading through null.
    template<class T>
    T& Add(GameObject& gameObject)
    {
        T* component = nullptr;
        AddInto(gameObject, component);
        if (component == nullptr)
        {
            std::fprintf(stderr, "Add<%s> failed; stopping\n", Object::GetClassNameByID(T::kClassID));
            std::abort();
        }
        return *component;
    }

    PhysicsMaterial2D& MakeMaterial(float friction, float bounciness)
    {
        PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
        material->Reset();
        material->SetFriction(friction);
        material->SetBounciness(bounciness);
        m_Assets.push_back(material->GetInstanceID());
        return *material;
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->Step();
    }

    Physics2DSettings* m_Settings = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<int32_t> m_Created;
    std::vector<int32_t> m_Assets;
};

// Position of a transform, in (x, y).
inline Vector2f Position2D(const GameObject& gameObject)
{
    const Vector3f p = gameObject.GetTransform().GetPosition();
    return Vector2f(p.x, p.y);
}

// Contact messages as each receiving game object got them: the test program registers a handler
// on the transform, which every game object has once.
struct ContactMessage2D
{
    std::string message;
    GameObject* receiver = nullptr;
    // The collision record's view for collision messages, the other collider for triggers.
    Collision2DView collision;
    Collider2D* other = nullptr;
};

inline std::vector<ContactMessage2D>& ContactMessages2D()
{
    static std::vector<ContactMessage2D> s_Messages;
    return s_Messages;
}

// Runs inside a handler: a test can act on a message (disable a collider) as a script would.
inline void (*&ContactMessageHook2D())(const ContactMessage2D&)
{
    static void (*s_Hook)(const ContactMessage2D&) = nullptr;
    return s_Hook;
}

inline void RecordContactMessage2D(Object* receiver, int messageID, MessageData& data)
{
    ContactMessage2D recorded;
    recorded.message = GetMessageHandler().GetMessageIdentifier(messageID).messageName;
    recorded.receiver = static_cast<Component*>(receiver)->GetGameObjectPtr();
    if (data.type == kMessageDataCollision2D)
        recorded.collision = DescribeCollision2D(*data.GetData<const ContactRecord2D*>());
    else
        recorded.other = static_cast<Collider2D*>(data.GetObject());
    ContactMessages2D().push_back(recorded);
    if (ContactMessageHook2D())
        ContactMessageHook2D()(recorded);
}

inline void RegisterContactMessageRecorders2D()
{
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
        GameObject::RegisterMessageHandler(Transform::kClassID, *message, &RecordContactMessage2D,
                                           kMessageDataCollision2D);
    for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
        GameObject::RegisterMessageHandler(Transform::kClassID, *message, &RecordContactMessage2D,
                                           Collider2D::kClassID);
}
