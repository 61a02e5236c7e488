// Scripting bridge tests: script caches: script types, the message table with its signature
// checks and fixed texts, and sharing one cache per class.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Checks what building a class's script cache yields: its script type, which message entries are
// filled, which texts are logged for refused methods, and how references keep the cache
// registered. The fixture wakes a scripting manager before each test. Build takes one reference
// per call and notes it in m_Held, and TearDown gives these back while the manager still exists.
// Tests that expect log texts start their console capture before the build, because the signature
// checks log during it.
class MonoScriptCacheTest : public MonoManagerFixture
{
protected:
    // Takes the class name before the namespace, the reverse of FindScriptingClass.
    ScriptingClassPtr Class(const char* name, const char* nameSpace = "") { return FindScriptingClass("", nameSpace, name); }

    // Each call retains once and adds one entry to m_Held, so building a class twice is balanced
    // by two releases. The null owner means errors are logged against no object.
    MonoScriptCache* Build(ScriptingClassPtr klass)
    {
        MonoScriptCache* cache = BuildMonoScriptCache(klass, nullptr);
        RetainMonoScriptCache(cache);
        m_Held.push_back(cache);
        return cache;
    }
    void TearDown() override
    {
        // This must come before the base TearDown, which deletes the manager: a release by default
        // also notifies the manager's registry.
        for (MonoScriptCache* cache : m_Held)
            ReleaseMonoScriptCache(cache);
        m_Held.clear();
        MonoManagerFixture::TearDown();
    }
    std::vector<MonoScriptCache*> m_Held;
};

TEST_F(MonoScriptCacheTest, ScriptTypesOfEachKindOfClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int type;
    } cases[] = {
        {Class("TestMover"), kScriptTypeMonoBehaviour},  {Class("TestSettings"), kScriptTypeScriptableObject},
        {Class("TestNotAScript"), kScriptTypeNotInherited}, {Class("TestAbstractScript"), kScriptTypeAbstract},
        {nullptr, kScriptTypeClassNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.klass)->scriptType, c.type) << GetScriptingClassName(c.klass);
    EXPECT_EQ(FormatScriptTypeError(kScriptTypeAbstract, "Game.Foo"),
              "The class named 'Game.Foo' is abstract. The script class can't be abstract!");
    // An empty class name is replaced by 'Unknown' in the text.
    EXPECT_EQ(FormatScriptTypeError(kScriptTypeNotInherited, ""),
              "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");
    // A usable script type has no error, so the result is an empty string.
    EXPECT_EQ(FormatScriptTypeError(kScriptTypeMonoBehaviour, "x"), "");
}

TEST_F(MonoScriptCacheTest, MessageEntriesFollowTheMostDerivedDeclaration)
{
    TestConsoleCapture capture;
    MonoScriptCache* mover = Build(Class("TestMover"));
    ASSERT_GE(mover->methods.size(), size_t(kMessageMethodCount));
    EXPECT_EQ(mover->GetMethod(kUpdate), FindScriptingMethod(Class("TestMover"), "Update", 0));
    EXPECT_NE(mover->GetMethod(kAwake), nullptr);
    EXPECT_NE(mover->GetMethod(kRenderImage), nullptr);
    // Start returns IEnumerator: only its coroutine form is entered, silently.
    EXPECT_EQ(mover->GetMethod(kStart), nullptr);
    EXPECT_EQ(mover->GetMethod(kCoroutineStart), FindScriptingMethod(Class("TestMover"), "Start", 0));
    EXPECT_TRUE(capture.Empty()) << capture.Text();

    MonoScriptCache* fast = Build(Class("TestFastMover"));
    // TestFastMover declares no Update, so its entry holds the very method found for TestMover.
    EXPECT_EQ(fast->GetMethod(kUpdate), mover->GetMethod(kUpdate));
    EXPECT_NE(fast->GetMethod(kLateUpdate), nullptr);
    MonoScriptCache* own = Build(Class("TestOwnUpdate", "Game"));
    EXPECT_EQ(GetScriptingMethodClass(own->GetMethod(kUpdate)), Class("TestOwnUpdate", "Game"));
}

TEST_F(MonoScriptCacheTest, BadSignaturesAreDroppedWithTheirTexts)
{
    TestConsoleCapture capture;
    MonoScriptCache* bad = Build(Class("TestBadSignatures"));
    EXPECT_EQ(bad->GetMethod(kUpdate), nullptr);
    EXPECT_EQ(bad->GetMethod(kStart), nullptr);
    EXPECT_EQ(bad->GetMethod(kCoroutineStart), nullptr);
    EXPECT_EQ(bad->GetMethod(kLateUpdate), nullptr);
    EXPECT_EQ(bad->GetMethod(kRenderImage), nullptr);
    EXPECT_EQ(capture.CountContaining("Script error (TestBadSignatures): Update() can not take parameters."), 1);
    // One bad Start gives two texts, because both kStart and kCoroutineStart look at it and refuse
    // it. Update and LateUpdate have a single entry each, hence one text.
    EXPECT_EQ(capture.CountContaining("Script error (TestBadSignatures): Start() can not take parameters."), 2);
    EXPECT_EQ(capture.CountContaining("Script error (TestBadSignatures): LateUpdate() can not be a coroutine."), 1);
    EXPECT_EQ(capture.CountContaining("Script error (TestBadSignatures): OnRenderImage.\nThe function must have exactly 2 "
                                      "parameters.\nThe function will be ignored."),
              1)
        << capture.Text();

    // Parameters declared as the base ManagedObject are accepted where a RenderTexture is passed.
    MonoScriptCache* objects = Build(Class("TestObjectRenderImage"));
    EXPECT_NE(objects->GetMethod(kRenderImage), nullptr);
}

TEST_F(MonoScriptCacheTest, EngineMessagesAreCheckedAgainstTheirParameterType)
{
    MessageHandler& messages = GetMessageHandler();
    int enter = messages.MessageNameToIndex("OnCollisionEnter");
    int exit = messages.MessageNameToIndex("OnCollisionExit");
    int stay = messages.MessageNameToIndex("OnCollisionStay");
    // A negative index would fall back among the fixed entries: with kMessageMethodCount at 28, -1
    // would read entry 27, kOnStateMachineExit.
    ASSERT_GE(enter, 0);
    TestConsoleCapture capture;
    MonoScriptCache* cache = Build(Class("TestCollisions"));
    EXPECT_EQ(cache->GetMethod(kMessageMethodCount + enter), nullptr);
    // OnCollisionExit takes a ManagedObject, a base that can hold the Collision, so it stays.
    // OnCollisionEnter takes a Transform and is dropped.
    EXPECT_NE(cache->GetMethod(kMessageMethodCount + exit), nullptr);
    EXPECT_EQ(cache->GetMethod(kMessageMethodCount + stay), nullptr);
    EXPECT_TRUE(capture.Contains("Script error: OnCollisionEnter\nThis message parameter has to be of type: Collision\nThe "
                                 "message will be ignored."))
        << capture.Text();
    EXPECT_TRUE(capture.Contains("Script error: OnCollisionStay\nThe message must have 0 or 1 parameters.\nThe message "
                                 "will be ignored."));
}

TEST_F(MonoScriptCacheTest, StateMachineEntriesComeFromTheScriptsOwnClasses)
{
    TestConsoleCapture capture;
    MonoScriptCache* cache = Build(Class("TestState"));
    EXPECT_TRUE(cache->isStateMachineBehaviour);
    EXPECT_EQ(cache->scriptType, kScriptTypeScriptableObject);
    // The base declares every state callback; the script only some.
    EXPECT_EQ(cache->GetMethod(kOnStateEnter), nullptr);
    EXPECT_EQ(cache->GetMethod(kOnStateUpdate), nullptr);
    EXPECT_EQ(cache->GetMethod(kOnStateMachineExit), nullptr);
    EXPECT_NE(cache->GetMethod(kOnStateExit), nullptr);
    // The script does declare this one, but with one parameter instead of two, so it is empty for
    // another reason than the entries above: it was refused and logged.
    EXPECT_EQ(cache->GetMethod(kOnStateMachineEnter), nullptr);
    EXPECT_TRUE(capture.Contains("Script error (TestState): OnStateMachineEnter.\nThe function must have exactly 2 parameters."));
}

TEST_F(MonoScriptCacheTest, OneCachePerClassSharedAndReleased)
{
    // Later counts are compared with this figure, so they hold whatever the registry already
    // contains.
    size_t before = m_Manager->GetScriptCacheCount();
    MonoScriptCache* a = BuildMonoScriptCache(Class("TestMover"), nullptr);
    RetainMonoScriptCache(a);
    MonoScriptCache* b = BuildMonoScriptCache(Class("TestMover"), nullptr);
    RetainMonoScriptCache(b);
    EXPECT_EQ(a, b);
    // The count starts at 1 for the registry and each of the two retains adds 1. The second build
    // returns the existing cache without counting itself.
    EXPECT_EQ(a->referenceCount.load(), 3);
    MonoScriptCache* other = BuildMonoScriptCache(Class("TestOwnUpdate", "Game"), nullptr);
    RetainMonoScriptCache(other);
    EXPECT_NE(other, a);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before + 2);
    // This takes the count from 2 to 1, leaving the registry as last holder, so the cache goes.
    // The TestMover cache needs both releases below, 3 to 2 to 1.
    ReleaseMonoScriptCache(other);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before + 1);
    ReleaseMonoScriptCache(a);
    ReleaseMonoScriptCache(b);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before);
    // The key text: image name without suffix, namespace and class name.
    EXPECT_EQ(MonoScriptCacheNameHash(Class("TestOwnUpdate", "Game")),
              MurmurHash2("Assembly-CSharp:Game:TestOwnUpdate", 34, 0xD00DD00D));
    // Both lengths leave out the terminating zero: 15 + 1 + 4 + 1 + 13 = 34 for the key above and
    // 13 here. A null class hashes the bare word, with no colons.
    EXPECT_EQ(MonoScriptCacheNameHash(nullptr), MurmurHash2("ClassNotFound", 13, 0xD00DD00D));
}
}
