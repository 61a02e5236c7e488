// Tests of the start-up method lists: the walk over both lists, skipped entries, a method that
// throws, and the stored form.
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// A function-local static is built on first use, so it is ready however early it is called. It
// lives through the whole run, which is why SetUp clears it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
} // namespace

// Script classes with static start-up methods.
struct TestStartupA : ManagedObject
{
    static void Prepare() { Calls().push_back("A.Prepare"); }
    static void Boom()
    {
        // Recorded before the raise, so the test can see that the method was entered although it
        // never returns normally.
        Calls().push_back("A.Boom");
        ManagedRaiseFormat("System", "InvalidOperationException", "%s", "start-up failed");
    }
};

struct TestStartupB : ManagedObject
{
    // The parameter is deliberate: the walk passes no arguments, so this body is not reached and
    // "B.Prepare" must not appear among the calls.
    static void Prepare(int32_t) { Calls().push_back("B.Prepare"); }
    static void Later() { Calls().push_back("B.Later"); }
};

namespace
{
// Static objects like this one register the script classes before any test runs. TestStartupA has
// an empty namespace and TestStartupB is in "Game", matching entries 0 and 1 of the namespace list
// in SetUp.
ManagedClassRegistration<TestStartupA> s_StartupA("Assembly-CSharp.dll", "", "TestStartupA",
                                                  [](ManagedClassBuilder<TestStartupA>& c) {
                                                      c.Method("Prepare", &TestStartupA::Prepare)
                                                          .Method("Boom", &TestStartupA::Boom);
                                                  });
ManagedClassRegistration<TestStartupB> s_StartupB("Assembly-CSharp.dll", "Game", "TestStartupB",
                                                  [](ManagedClassBuilder<TestStartupB>& c) {
                                                      c.Method("Prepare", &TestStartupB::Prepare)
                                                          .Method("Later", &TestStartupB::Later);
                                                  });

std::vector<std::string> g_Exceptions;
// The listener is a plain function and can carry no state of its own, so the messages go to a
// global list.
void ListenForExceptions(const char* message, const char*, uint32_t, int32_t)
{
    g_Exceptions.push_back(message);
}

typedef RuntimeInitializeOnLoadManager::List<int32_t> Order;

// Builds one table of good and broken entries that the tests share; each test then picks entries
// by index through the order lists.
class RuntimeInitializeOnLoadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Scripts = Object::Produce<MonoManager>();
        // Both assemblies are named before Awake; the test classes are registered under the
        // second.
        m_Scripts->GetAssemblyNames() = {kManagedEngineImageName, "Assembly-CSharp.dll"};
        m_Scripts->Awake(0);
        m_Manager = Object::Produce<RuntimeInitializeOnLoadManager>();
        // The assembly name is not what decides the class: the lookup searches every assembly.
        m_Manager->m_AssemblyNames = {"Assembly-CSharp.dll", "Other.dll"};
        m_Manager->m_NamespaceNames = {"", "Game"};
        // Entries 0 and 1 can be found. Entry 2 names an unknown class, and entry 3 names a real
        // class but has assembly index 5 in a list of two.
        m_Manager->m_ClassInfos = {Class(0, 0, "TestStartupA"), Class(1, 1, "TestStartupB"),
                                   Class(0, 0, "NoSuchClass"), Class(5, 0, "TestStartupA")};
        // The tests refer to these by position: 0 A.Prepare, 1 A.Boom, 2 B.Prepare, 3 B.Later,
        // then four entries that cannot run. Add new ones at the end, or the numbers in the tests
        // shift.
        m_Manager->m_ClassMethodInfos = {Method(0, "Prepare"), Method(0, "Boom"), Method(1, "Prepare"),
                                         Method(1, "Later"), Method(2, "Prepare"), Method(0, "Missing"),
                                         Method(3, "Prepare"), Method(9, "Prepare")};
        Calls().clear();
        g_Exceptions.clear();
        SetScriptingExceptionLogListener(&ListenForExceptions);
    }
    void TearDown() override
    {
        // The listener is global, so it is taken off before the objects go and does not reach into
        // other tests.
        SetScriptingExceptionLogListener(nullptr);
        DeleteObject(m_Manager);
        DeleteObject(m_Scripts);
    }

    // Leaves the method count, method index and engine flag at their defaults, since the walk
    // reads none of them.
    static RuntimeInitializeClassInfo Class(int32_t assembly, int32_t nameSpace, const char* name)
    {
        RuntimeInitializeClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = nameSpace;
        info.m_ClassName = name;
        return info;
    }
    // The order number stays 0: the walk follows only the order lists and does not sort by it.
    static RuntimeInitializeClassMethodInfo Method(int32_t classIndex, const char* name)
    {
        RuntimeInitializeClassMethodInfo info;
        info.m_ClassIndex = classIndex;
        info.m_MethodName = name;
        return info;
    }

    MonoManager* m_Scripts = nullptr;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};

TEST_F(RuntimeInitializeOnLoadManagerTest, EngineListRunsFirstAndAThrowingMethodDoesNotStopTheWalk)
{
    // Traced: the engine's list runs entry 3, B.Later. The game's list then runs 1, which records
    // A.Boom and throws, 2, which is refused, and 3, B.Later again.
    m_Manager->m_VeltoMethodExecutionOrders = {3};
    m_Manager->m_MethodExecutionOrders = {1, 2, 3};
    ExecuteRuntimeInitializeOnLoadMethods(*m_Manager);
    // B.Later is listed in both lists and runs twice, the engine's list first. B.Prepare wants an
    // argument: the call without one is refused with a logged exception, and the walk goes on.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"B.Later", "A.Boom", "B.Later"}));
    // One message from A.Boom and one from the refused B.Prepare, in that order. Fatal on failure
    // because the next line indexes the list.
    ASSERT_EQ(g_Exceptions.size(), 2u);
    EXPECT_NE(g_Exceptions[0].find("start-up failed"), std::string::npos);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, MissingClassesMethodsAndIndicesAreSkippedSilently)
{
    TestConsoleCapture console;
    // 4 names a class no assembly defines, 5 a missing method, 6 an assembly index outside its
    // list, 7 a class index outside its list, 8 and -1 method indices outside theirs.
    m_Manager->ExecuteMethods(Order{4, 5, 6, 7, 8, -1, 0});
    // The valid entry 0 stands last, so its call proves that the walk got past all six broken
    // ones.
    EXPECT_EQ(Calls(), std::vector<std::string>{"A.Prepare"});
    // Nothing logged and no exception heard: the broken entries are dropped before any invocation
    // is made.
    EXPECT_TRUE(console.Empty());
    EXPECT_TRUE(g_Exceptions.empty());

    // Empty lists run nothing.
    Calls().clear();
    // A newly made manager has all its lists empty, so both walks end at once.
    RuntimeInitializeOnLoadManager* empty = Object::Produce<RuntimeInitializeOnLoadManager>();
    ExecuteRuntimeInitializeOnLoadMethods(*empty);
    EXPECT_TRUE(Calls().empty());
    DeleteObject(empty);
}

TEST_F(RuntimeInitializeOnLoadManagerTest, StoredFormRoundTripsAndNamesItsTypes)
{
    // The fields set here are ones the walk ignores, so only this test would notice if they were
    // lost in storing. They differ from their defaults, and -7 also checks the sign.
    m_Manager->m_ClassInfos[1].m_NumOfMethods = 2;
    m_Manager->m_ClassInfos[1].m_IsVeltoClass = true;
    m_Manager->m_ClassMethodInfos[3].m_OrderNumber = -7;
    m_Manager->m_VeltoMethodExecutionOrders = {3, 0};
    m_Manager->m_MethodExecutionOrders = {1};
    TypeTree tree;
    // The tree serves twice: to swap the bytes for the second read, and for the type names and
    // flags checked at the end.
    GenerateTypeTreeOfObject(*m_Manager, tree, 0);
    Bytes bytes = WriteToBytes(*m_Manager);
    for (bool swapped : {false, true})
    {
        RuntimeInitializeOnLoadManager* read = Object::Produce<RuntimeInitializeOnLoadManager>();
        if (swapped)
            ReadFromBytes<StreamReadSwapped>(SwappedCopy(tree, bytes), *read);
        else
            EXPECT_EQ(ReadFromBytes<StreamRead>(bytes, *read), bytes.size());
        EXPECT_EQ(read->m_AssemblyNames, m_Manager->m_AssemblyNames);
        EXPECT_EQ(read->m_NamespaceNames, m_Manager->m_NamespaceNames);
        // The sizes are fatal checks, because the lines after them index into the lists.
        ASSERT_EQ(read->m_ClassInfos.size(), 4u);
        EXPECT_EQ(read->m_ClassInfos[1].m_ClassName, "TestStartupB");
        EXPECT_EQ(read->m_ClassInfos[1].m_NumOfMethods, 2);
        EXPECT_TRUE(read->m_ClassInfos[1].m_IsVeltoClass);
        // An index outside its list is read back unchanged: the transfer does not validate
        // indices, so ExecuteMethods has to.
        EXPECT_EQ(read->m_ClassInfos[3].m_AssemblyNameIndex, 5);
        ASSERT_EQ(read->m_ClassMethodInfos.size(), 8u);
        EXPECT_EQ(read->m_ClassMethodInfos[3].m_MethodName, "Later");
        EXPECT_EQ(read->m_ClassMethodInfos[3].m_OrderNumber, -7);
        EXPECT_EQ(read->m_VeltoMethodExecutionOrders, (Order{3, 0}));
        EXPECT_EQ(read->m_MethodExecutionOrders, Order{1});
        DeleteObject(read);
    }
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "RuntimeInitializeOnLoadManager");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_ClassInfos.Array.data").Type(), "ClassInfo");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_ClassMethodInfos.Array.data").Type(), "ClassMethodInfo");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_ClassInfos.Array.data.m_IsVeltoClass").Type(), "bool");
    // The Align call marks the field transferred just before it, so the namespaces carry the flag
    // and the assembly names do not.
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "m_NamespaceNames").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_FALSE(FindTypeTreeNodeByPath(root, "m_AssemblyNames").GetNode().m_MetaFlag & AlignAfter);
}
} // namespace
