// Scripting bridge tests: script assets, text assets, their stored forms, the script list and
// the one wrapper of a native object.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Checks script assets and text assets from creation through storage to deletion, and the link
// between native objects and their managed wrappers. Most tests run on the fixture's woken
// manager, whose script list and cache registry they compare before and after. Stored forms are
// tested by writing one object to bytes and reading them into a second. Objects made here are
// deleted by hand, and the deletions are part of what some tests check.
ScriptingClassPtr Class(const char* name, const char* nameSpace = "") { return FindScriptingClass("", nameSpace, name); }

TEST_F(MonoManagerFixture, ScriptAssetsOfOneClassShareOneCache)
{
    size_t before = m_Manager->GetScriptCacheCount();
    MonoScript* first = CreateMonoScriptForClass(Class("TestOwnUpdate", "Game"));
    MonoScript* second = CreateMonoScriptForClass(Class("TestOwnUpdate", "Game"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClass(), Class("TestOwnUpdate", "Game"));
    EXPECT_EQ(first->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_EQ(first->GetScriptFullClassName(), "Game.TestOwnUpdate");
    EXPECT_EQ(first->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    // Two assets add one cache, since both name the same class.
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before + 1);

    // The list is walked in ascending identifier order; run-time identifiers count down.
    ASSERT_LT(second->GetInstanceID(), first->GetInstanceID());
    // Both assets match, so the walk stops at the one with the lower identifier, which is second.
    // Once it is deleted, the same search reaches first.
    EXPECT_EQ(FindScriptByClassName("TestOwnUpdate"), second);
    EXPECT_EQ(FindScriptByClass(Class("TestOwnUpdate", "Game")), second);
    EXPECT_EQ(FindScriptByClass(nullptr), nullptr);
    // Read before the deletion, as the object can't be asked afterwards.
    int32_t secondID = second->GetInstanceID();
    DeleteObject(second);
    EXPECT_EQ(FindScriptByClassName("TestOwnUpdate"), first);
    EXPECT_EQ(m_Manager->GetScripts().count(secondID), 0u);
    DeleteObject(first);
    // The shared cache goes only after both assets have dropped their references.
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before);
    EXPECT_EQ(FindScriptByClassName("TestOwnUpdate"), nullptr);
}

TEST_F(MonoManagerFixture, MissingClassGetsTheSharedClassNotFoundCache)
{
    MonoScript* script = Object::Produce<MonoScript>();
    // No test script is registered as Gone, so the lookup finds no class and the asset gets the
    // cache that stands for a null class.
    script->Init(EngineString(), "Gone", "", "Assembly-CSharp.dll", false);
    script->Awake(0);
    EXPECT_EQ(script->GetClass(), nullptr);
    EXPECT_EQ(script->GetScriptType(), kScriptTypeClassNotFound);
    // Woken on the loading thread first: the main-thread wake keeps that cache.
    const MonoScriptCache* cache = script->GetScriptCache();
    script->Awake(2);
    EXPECT_EQ(script->GetScriptCache(), cache);
    DeleteObject(script);
}

TEST_F(MonoManagerFixture, ScriptAssetRoundTripsThroughTheStream)
{
    MonoScript* written = Object::Produce<MonoScript>();
    written->Init("ignored text", "TestMover", "", "Assembly-CSharp.dll", true);
    written->SetExecutionOrder(-3);
    // A string takes a 4-byte length plus its characters, padded to a multiple of 4: TestMover is
    // 4 + 9 = 13, stored as 16, and Assembly-CSharp.dll is 4 + 19 = 23, stored as 24. The closing
    // flag is not padded, so the total is 69.
    Bytes bytes = WriteToBytes(*written);
    // Name, order, hash, three aligned strings and the flag; the text asset's fields are not stored.
    EXPECT_EQ(bytes.size(), 4u + 4u + 16u + 16u + 4u + 24u + 1u);
    MonoScript* read = Object::Produce<MonoScript>();
    ReadFromBytes<StreamRead>(bytes, *read);
    EXPECT_EQ(read->GetScriptClassName(), "TestMover");
    EXPECT_EQ(read->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_EQ(read->GetExecutionOrder(), -3);
    // The text given to Init was never written, so the asset read back has none.
    EXPECT_TRUE(read->GetScriptText().empty());
    DeleteObject(written);
    DeleteObject(read);
}

TEST(TextAssetTest, KeepsEveryByteAndSharesTheEmptyClassName)
{
    TextAsset* written = Object::Produce<TextAsset>();
    // The zeros in the middle and at the end would be lost by code that treats the text as a C
    // string: it would keep 1 byte of the 5.
    const char raw[] = {'a', 0, 'b', 0, 0};
    written->SetScriptText(EngineString(raw, sizeof(raw)));
    written->SetPathName("Assets/data.bytes");
    Bytes bytes = WriteToBytes(*written);
    TextAsset* read = Object::Produce<TextAsset>();
    ReadFromBytes<StreamRead>(bytes, *read);
    EXPECT_EQ(read->GetScriptText().size(), sizeof(raw));
    // memcmp compares all 5 bytes, where a string comparison would stop at the first zero.
    EXPECT_EQ(memcmp(read->GetScriptText().data(), raw, sizeof(raw)), 0);
    EXPECT_EQ(read->GetPathName(), "Assets/data.bytes");
    // Compares addresses, not texts: both assets must return a reference to the same string
    // object.
    EXPECT_EQ(&written->GetScriptClassName(), &read->GetScriptClassName());
    EXPECT_TRUE(read->GetScriptClassName().empty());
    DeleteObject(written);
    DeleteObject(read);
}

TEST_F(MonoManagerFixture, OneWrapperPerNativeObject)
{
    EXPECT_EQ(GetScriptingObject(nullptr), nullptr);
    Transform* transform = Object::Produce<Transform>();
    ASSERT_NE(transform, nullptr);
    ScriptingObjectPtr wrapper = GetScriptingObject(transform);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetScriptingObject(transform), wrapper);
    // The namespace matters, because a test behaviour is registered as Transform in Game.
    EXPECT_EQ(GetScriptingObjectClass(wrapper), Class("Transform", "VeltoEngine"));
    EXPECT_EQ(GetCachedNativePointer(wrapper), transform);
    EXPECT_EQ(GetManagedInstanceID(wrapper), transform->GetInstanceID());
    EXPECT_EQ(InstanceIDToScriptingObject(transform->GetInstanceID()), wrapper);
    // A wrapper made meanwhile loses to the bound one.
    ScriptingObjectPtr late = ScriptingObjectNew(Class("Transform", "VeltoEngine"));
    // The return value is the wrapper in force, which need not be the one passed in, so a caller
    // has to go on with the result. The losing wrapper stays unbound and its native pointer null.
    EXPECT_EQ(BindScriptingWrapper(late, transform), wrapper);
    EXPECT_EQ(GetCachedNativePointer(late), nullptr);
    DeleteObject(transform);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
}
}

namespace
{
TEST_F(MonoManagerFixture, FindObjectsOfTypeSkipsComponentsWithoutActiveGameObjects)
{
    TestConsoleCapture capture;
    // An unusable type gives null and a logged text, whereas a valid type without matches gives an
    // empty array, as below.
    EXPECT_EQ(FindObjectsOfType(nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(FindObjectsOfType(GetScriptingClassSystemType(ManagedCorlib().string)), nullptr);
    EXPECT_TRUE(capture.Contains("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is String."));

    // This Transform exists but belongs to no game object, so the search must leave it out.
    Transform* loose = Object::Produce<Transform>();
    ScriptingArrayPtr found = FindObjectsOfType(GetScriptingClassSystemType(Class("Transform", "VeltoEngine")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(found), 0u);
    // Even an empty result is typed as a one-dimensional array of the requested class.
    EXPECT_EQ(GetScriptingObjectClass(found), GetScriptingArrayClass(Class("Transform", "VeltoEngine"), 1));
    DeleteObject(loose);
}
}
