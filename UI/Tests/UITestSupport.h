// UI tests: a fixture with the managers script calls need (delayed calls for coroutines, a time
// manager), frames that resume coroutines, game objects with rect transforms, and delegates.
// Header only.
#pragma once

#include <gtest/gtest.h>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptApi/GameObject/GameObject.h"

namespace UITesting
{
// A delegate of the class bound to the target's one-argument method of that name.
inline Ref<System::Delegate> Callback(ManagedObject* target, const char* method, ManagedClass* delegateClass)
{
    return ManagedDelegateCreate(delegateClass, target, ManagedClassFindMethod(target->m_Class, method, 1));
}

inline int& TestFrame()
{
    static int s_Frame = 1;
    return s_Frame;
}
inline double TestFrameTime() { return TestFrame(); }
inline int TestFrameCount() { return TestFrame(); }
inline const DelayedCallClock kTestFrameClock = {&TestFrameTime, &TestFrameTime, &TestFrameTime, &TestFrameCount};

class UITest : public ScriptApiTesting::ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        TestFrame() = 1;
        SetDelayedCallClock(&kTestFrameClock);
        m_Time = ::Object::Produce<TimeManager>();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
    }
    void TearDown() override
    {
        ScriptApiTest::TearDown();
        SetDelayedCallClock(nullptr);
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
    }
    void SetUnscaledDeltaTime(float seconds)
    {
        m_Time->unscaledDeltaTime = seconds;
        m_Time->activeTime.deltaTime = seconds;
    }
    // One frame of coroutine steps.
    void Frame()
    {
        ++TestFrame();
        RunDelayedCalls();
    }
    // A game object with a rect transform (and the other native components named), as a script
    // object.
    Ref<VeltoEngine::GameObject> MakeUIObject(const char* name, const char* component1 = nullptr,
                                              const char* component2 = nullptr)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "RectTransform", component1, component2, nullptr);
        m_Objects.push_back(go.GetInstanceID());
        return static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&go));
    }
    template<typename T>
    Ref<T> AddUIComponent(Ref<VeltoEngine::GameObject> gameObject)
    {
        return gameObject->AddComponent<T>();
    }
    TimeManager* m_Time = nullptr;
};
} // namespace UITesting
