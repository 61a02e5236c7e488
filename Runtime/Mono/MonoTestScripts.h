// Scripting bridge tests: script classes written the way game scripts are, and a fixture with
// a woken scripting manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"

#define kMonoTestImageName "Assembly-CSharp.dll"

struct TestMover : VeltoEngine::MonoBehaviour
{
    int32_t updates = 0;
    void Update() { ++updates; }
    void Awake() {}
    ManagedCoroutine Start();
    void OnRenderImage(Ref<VeltoEngine::RenderTexture>, Ref<VeltoEngine::RenderTexture>) {}
    void Fail();
    bool IsReady() { return updates > 0; }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    // Logs from inside a script method, so the log hook finds a script stack.
    void Shout(int32_t mode);
};

struct TestFastMover : TestMover
{
    void LateUpdate() {}
};

struct TestOwnUpdate : TestMover
{
    int32_t own = 0;
    void Update() { ++own; }
};

struct TestBadSignatures : VeltoEngine::MonoBehaviour
{
    void Update(int32_t) {}
    void Start(int32_t) {}
    ManagedCoroutine LateUpdate();
    void OnRenderImage(Ref<VeltoEngine::RenderTexture>) {}
};

struct TestObjectRenderImage : VeltoEngine::MonoBehaviour
{
    void OnRenderImage(Ref<ManagedObject>, Ref<ManagedObject>) {}
};

struct TestSettings : VeltoEngine::ScriptableObject {};

struct TestCollisions : VeltoEngine::MonoBehaviour
{
    void OnCollisionEnter(Ref<VeltoEngine::Transform>) {}
    void OnCollisionExit(Ref<ManagedObject>) {}
    void OnCollisionStay(int32_t, int32_t) {}
};

struct TestState : VeltoEngine::StateMachineBehaviour
{
    void OnStateExit(Ref<VeltoEngine::Animator>, VeltoEngine::AnimatorStateInfo, int32_t) {}
    void OnStateMachineEnter(Ref<VeltoEngine::Animator>) {}
};

// Shares a native class's name but is a behaviour, so the name does not decide its class.
struct TestNamedTransform : VeltoEngine::MonoBehaviour {};
struct TestAbstractScript : VeltoEngine::MonoBehaviour {};
struct TestNotAScript : ManagedObject {};

void LinkMonoTestScripts();

// A scripting manager woken over the given assemblies; removed again after the test.
class MonoManagerFixture : public testing::Test
{
protected:
    void SetUp() override { Wake({kManagedEngineImageName, kMonoTestImageName}); }
    void TearDown() override { Remove(); }

    void Wake(const std::vector<std::string>& assemblies)
    {
        Remove();
        m_Manager = Object::Produce<MonoManager>();
        m_Manager->GetAssemblyNames() = assemblies;
        m_Manager->Awake(0);
    }
    void Remove()
    {
        if (m_Manager)
            DeleteObject(m_Manager);
        m_Manager = nullptr;
    }

    MonoManager* m_Manager = nullptr;
};
