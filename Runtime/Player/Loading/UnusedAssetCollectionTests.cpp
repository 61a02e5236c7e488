// The unused-asset collection over the script heap: script objects reachable from the statics of
// the heap or from a live script's instance keep the engine objects they stand for.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Player/Loading/UnusedAssetCollection.h"

// A script-only object, and a script whose field holds one.
struct TestHeldScript : VeltoEngine::ScriptableObject
{
    // Static storage outlives a test, so TearDown sets this back to null; otherwise a script
    // object from one test would stay held in the next.
    static inline Ref<TestHeldScript> s_Static;
};
struct TestHolderScript : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Object> held;
};

namespace
{
// The assembly and class names given here are the ones MakeScript looks up, so they must match the
// strings in SetUp and in the test.
ManagedClassRegistration<TestHeldScript, VeltoEngine::ScriptableObject> s_Held(
    "Assembly-CSharp.dll", "", "TestHeldScript",
    [](ManagedClassBuilder<TestHeldScript>& c) { c.StaticField("s_Static", &TestHeldScript::s_Static); });
ManagedClassRegistration<TestHolderScript, VeltoEngine::MonoBehaviour> s_Holder(
    "Assembly-CSharp.dll", "", "TestHolderScript",
    [](ManagedClassBuilder<TestHolderScript>& c) { c.Field("held", &TestHolderScript::held); });

class UnusedAssetCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeManagerClassIDs();
        ClearManagerTable();
        InitializeBatchDelete();
        m_Scripts = Object::Produce<MonoManager>();
        // The assembly names go in before Awake, and MakeScript later finds its classes under the
        // second of them.
        m_Scripts->GetAssemblyNames() = {kManagedEngineImageName, "Assembly-CSharp.dll"};
        m_Scripts->Awake(0);
    }
    void TearDown() override
    {
        TestHeldScript::s_Static = nullptr;
        // The holder's hierarchy goes first and may take listed scripts with it. The loop below
        // therefore works from instance IDs: PPtrToObject gives null for an object already
        // deleted, so nothing is deleted twice.
        if (m_Holder)
            DestroyGameObjectHierarchy(*m_Holder);
        for (int32_t id : m_Made)
            if (Object* object = PPtrToObject(id))
                DeleteObject(object);
        WaitForBatchDeleteIdle();
        DeleteObject(m_Scripts);
        CleanupBatchDelete();
    }
    // Makes a script object without a GameObject and records its ID for TearDown. No instance is
    // passed in; the test checks that GetInstance is non-null afterwards.
    MonoBehaviour& MakeScript(const char* className)
    {
        MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
        behaviour->Reset();
        behaviour->SetClassAndInstance(FindScriptingClass("Assembly-CSharp.dll", "", className), nullptr);
        m_Made.push_back(behaviour->GetInstanceID());
        return *behaviour;
    }

    MonoManager* m_Scripts = nullptr;
    std::vector<int32_t> m_Made;
    GameObject* m_Holder = nullptr;
};
} // namespace

TEST_F(UnusedAssetCollectionTest, ScriptObjectsTheScriptHeapReachesKeepTheirEngineObjects)
{
    MonoBehaviour& byStatic = MakeScript("TestHeldScript");
    MonoBehaviour& byField = MakeScript("TestHeldScript");
    MonoBehaviour& loose = MakeScript("TestHeldScript");
    ASSERT_NE(nullptr, byStatic.GetInstance());
    // The cast is unchecked: it holds because MakeScript was given the name of this same class.
    TestHeldScript::s_Static = static_cast<TestHeldScript*>(byStatic.GetInstance());
    m_Holder = &CreateGameObjectWithComponents("Holder", "Transform", nullptr);
    MonoBehaviour& holder = MakeScript("TestHolderScript");
    // Attached to a GameObject, this script counts as live, which lets its field keep byField. The
    // other three have no GameObject.
    m_Holder->AddComponentInternal(&holder);
    static_cast<TestHolderScript*>(holder.GetInstance())->held = static_cast<VeltoEngine::Object*>(byField.GetInstance());
    // Taken before collecting, since the reference loose dangles once its object is deleted.
    const int32_t byStaticID = byStatic.GetInstanceID(), byFieldID = byField.GetInstanceID(),
                  looseID = loose.GetInstanceID();

    UnloadUnusedAssetsImmediate(true);
    WaitForBatchDeleteIdle();
    EXPECT_NE(nullptr, PPtrToObject(byStaticID)) << "a static field holds it";
    EXPECT_NE(nullptr, PPtrToObject(byFieldID)) << "a live script's field holds it";
    EXPECT_EQ(nullptr, PPtrToObject(looseID)) << "nothing holds it";

    // Without the script heap the static field counts for nothing.
    UnloadUnusedAssetsImmediate(false);
    WaitForBatchDeleteIdle();
    EXPECT_EQ(nullptr, PPtrToObject(byStaticID));
}
