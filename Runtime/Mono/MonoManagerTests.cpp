// Scripting bridge tests: the scripting manager's start-up, class search, class tables, the
// class identifiers behind script classes and the script-cache registry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// The tests drive the scripting manager through its fixture: Wake starts it with a list of
// assembly names, and the test then asks m_Manager or the free functions for classes, identifiers
// and caches. Messages are counted by a TestConsoleCapture, which has to exist before the step
// whose output it counts. The registry test builds its caches by hand to get two with one hash.
// The stored-form test needs no woken manager, so it produces and deletes its own.
TEST_F(MonoManagerFixture, MissingRequiredClassesLogOnceAndStartUpGoesOn)
{
    TestConsoleCapture capture;
    Wake({kManagedEngineImageName, kMonoTestImageName});
    EXPECT_EQ(capture.CountContaining("Unable to find type [VeltoEngine.dll]VeltoEngine.Resolution"), 1);
    EXPECT_EQ(capture.CountContaining("Unable to find type [VeltoEngine.dll]VeltoEngine.MonoBehaviour"), 0);
    EXPECT_EQ(capture.CountContaining("VeltoEngine.RaycastHit"), 0);  // optional
    EXPECT_EQ(capture.CountContaining("Unable to find method ExtractStackTrace"), 0);
    CommonScriptingClasses& common = m_Manager->GetCommonClasses();
    EXPECT_NE(common.monoBehaviour, nullptr);
    // A required class that is missing leaves a null field after its one message, so users of the
    // common classes must allow for null.
    EXPECT_EQ(common.resolution, nullptr);
    EXPECT_NE(common.stackTraceUtility_ExtractStringFromExceptionInternal, nullptr);
    EXPECT_NE(common.systemHashtable, nullptr);
    EXPECT_EQ(common.engineImage, ManagedGetEngineImage());
    EXPECT_EQ(common.floatSingleArray, GetScriptingArrayClass(ManagedCorlib().single, 1));
    EXPECT_EQ(GetMonoManager(), m_Manager);
}

TEST_F(MonoManagerFixture, EngineAssemblyListedSecondIsStillSearched)
{
    // The empty name keeps its place in the list, which is why the engine image is expected at
    // index 2 and not 1.
    Wake({kMonoTestImageName, "", kManagedEngineImageName});
    EXPECT_NE(FindScriptingClass("", "VeltoEngine", "MonoBehaviour"), nullptr);
    EXPECT_NE(FindScriptingClass("", "System", "String"), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyImage(0), ManagedImageFind(kMonoTestImageName));
    EXPECT_EQ(m_Manager->GetAssemblyImage(1), nullptr);
    EXPECT_EQ(m_Manager->GetAssemblyIndex(ManagedGetEngineImage()), 2);
    TestConsoleCapture capture;
    // The same class was found above by FindScriptingClass, so the two searches are not
    // interchangeable. The second argument only decides whether a miss is logged.
    EXPECT_EQ(m_Manager->FindClassInEngineAssembly("MonoBehaviour", false), nullptr);
    EXPECT_TRUE(capture.Contains("Mono Class MonoBehaviour couldn't be found! This might lead to random crashes later on!"));
    EXPECT_EQ(m_Manager->FindClassInEngineAssembly("Nothing", true), nullptr);
    EXPECT_EQ(capture.CountContaining("Nothing"), 0);
}

// The manager's own ScriptingClassToClassID knows exact classes only and answers -1 for a script
// class. The free function of the same name climbs the base classes, so TestMover ends at 114.
TEST_F(MonoManagerFixture, ClassTablesMapNativeClassesBothWays)
{
    int transformID = Object::GetClassIDByName("Transform");
    ScriptingClassPtr transform = FindScriptingClass("", "VeltoEngine", "Transform");
    EXPECT_EQ(m_Manager->ClassIDToScriptingClass(transformID), transform);
    EXPECT_EQ(m_Manager->ClassIDToScriptingClass(0), FindScriptingClass("", "VeltoEngine", "Object"));
    EXPECT_EQ(m_Manager->ScriptingClassToClassID(transform), transformID);
    EXPECT_EQ(m_Manager->ScriptingClassToClassID(FindScriptingClass(kMonoTestImageName, "", "TestMover")), -1);

    // Through the base classes: a behaviour script is a MonoBehaviour, a string is nothing.
    EXPECT_EQ(ScriptingClassToClassID(FindScriptingClass(kMonoTestImageName, "", "TestMover")), 114);
    EXPECT_EQ(ScriptingClassToClassID(FindScriptingClass(kMonoTestImageName, "", "TestSettings")), 114);
    EXPECT_EQ(ScriptingClassToClassID(ManagedCorlib().string), -1);
    // This script class shares its short name with an engine class, yet must come out as a
    // behaviour: the class itself counts, not its name.
    EXPECT_EQ(ScriptingClassToClassID(FindScriptingClass(kMonoTestImageName, "Game", "Transform")), 114);
    EXPECT_EQ(ScriptingClassToClassID(transform), transformID);

    // Every mapped engine class finds its way back, whatever slots the classes share.
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(0, classIDs, false);
    int mapped = 0;
    for (int id : classIDs)
        if (ScriptingClassPtr klass = m_Manager->ClassIDToScriptingClass(id))
        {
            // Classes are compared, not identifiers, so the check also holds if two identifiers
            // lead to one class.
            EXPECT_EQ(m_Manager->ClassIDToScriptingClass(m_Manager->ScriptingClassToClassID(klass)), klass) << id;
            ++mapped;
        }
    // Without this the loop above would pass even if no class were mapped.
    EXPECT_GT(mapped, 2);
    // Empty slots of the table hold a null class, so null has to be turned away before the probe
    // or it would match one of them.
    EXPECT_EQ(m_Manager->ScriptingClassToClassID(nullptr), -1);
}

TEST_F(MonoManagerFixture, CacheRegistryKeepsTheFirstAndDropsItsLastReference)
{
    // BuildMonoScriptCache would hand out the existing cache for a known hash, so two caches with
    // one hash can only be made directly.
    MonoScriptCache* first = new MonoScriptCache();
    first->nameHash = 1234;
    MonoScriptCache* second = new MonoScriptCache();
    second->nameHash = 1234;
    RetainMonoScriptCache(first);
    RetainMonoScriptCache(second);
    EXPECT_EQ(m_Manager->FindScriptCache(1234), first);
    // One retain of the second cache left two references, its own and one from registering, so it
    // takes two releases to delete it. The first cache stays registered throughout.
    ReleaseMonoScriptCache(second);  // its own, then the extra one: gone
    ReleaseMonoScriptCache(second);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), 1u);
    ReleaseMonoScriptCache(first);   // only the registry's reference was left
    EXPECT_EQ(m_Manager->FindScriptCache(1234), nullptr);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), 0u);
}
}

namespace
{
TEST(MonoManagerStoredForm, ScriptsAscendingThenAssemblyNames)
{
    MonoManager* written = Object::Produce<MonoManager>();
    // Inserted out of order on purpose: the set iterates as -3, 5, 9, so -3 must be the first
    // identifier in the bytes.
    for (int32_t id : {5, -3, 9})
        written->GetScripts().insert(id);
    written->GetAssemblyNames() = {"VeltoEngine.dll", "", "Game.dll"};
    Bytes bytes = WriteToBytes(*written);
    // Without file references an identifier is stored as the file identifier, the path as 0.
    ASSERT_GE(bytes.size(), 4u + 3 * 12u);
    int32_t count = 0;
    int32_t firstID = 0;
    memcpy(&count, bytes.data(), 4);
    memcpy(&firstID, bytes.data() + 4, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(firstID, -3);

    MonoManager* read = Object::Produce<MonoManager>();
    // A leftover entry shows that reading replaces the list: 77 must be gone afterwards.
    read->GetScripts().insert(77);
    ReadFromBytes<StreamRead>(bytes, *read);
    EXPECT_EQ(read->GetScripts(), (std::set<int32_t>{-3, 5, 9}));
    EXPECT_EQ(read->GetAssemblyNames(), (std::vector<std::string>{"VeltoEngine.dll", "", "Game.dll"}));
    DeleteObject(written);
    DeleteObject(read);
    EXPECT_EQ(GetMonoManager(), nullptr);
}
}
