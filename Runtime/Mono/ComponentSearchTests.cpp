// Scripting bridge tests: component search by native and script types, interfaces, directions,
// inactive objects and caller-supplied lists.
#include <gtest/gtest.h>

#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

// Checks component search against one fixed hierarchy: which components match a type, in what
// order, and in which container they come back. The script types are registered at namespace
// scope, with TestBoss deriving from TestEnemy and implementing ITestTarget, so that the fixture
// can attach them by name. SetUp builds the tree anew for each test, All makes a recursive request
// towards the children that tests then adjust, and Natives turns a result array back into native
// pointers so that contents and order are compared together.
struct ITestTarget
{
};
struct TestEnemy : VeltoEngine::MonoBehaviour
{
};
struct TestBoss : TestEnemy
{
};

namespace
{
ManagedInterfaceRegistration<ITestTarget> s_Target(kMonoTestImageName, "", "ITestTarget", nullptr);
ManagedClassRegistration<TestEnemy, VeltoEngine::MonoBehaviour> s_Enemy(kMonoTestImageName, "", "TestEnemy", nullptr);
// The interface is declared on TestBoss alone, so a search for ITestTarget must leave plain
// TestEnemy components out.
ManagedClassRegistration<TestBoss, TestEnemy> s_Boss(kMonoTestImageName, "", "TestBoss",
                                                     [](ManagedClassBuilder<TestBoss>& c) { c.Implements<ITestTarget>(); });

typedef System::Collections::Generic::List<Ref<VeltoEngine::Component>> ComponentList;

class ComponentSearchTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // root: enemy, boss; child a (inactive): enemy, its child: enemy; child b: boss.
        m_Root = &MakeObject("Root");
        m_A = &MakeObject("A");
        m_Deep = &MakeObject("Deep");
        m_B = &MakeObject("B");
        // A is attached before B, and the expected orders below rely on that sibling order.
        m_A->FindTransform()->SetParent(m_Root->FindTransform());
        m_Deep->FindTransform()->SetParent(m_A->FindTransform());
        m_B->FindTransform()->SetParent(m_Root->FindTransform());
        m_RootEnemy = &AddScript(*m_Root, "TestEnemy");
        m_RootBoss = &AddScript(*m_Root, "TestBoss");
        m_AEnemy = &AddScript(*m_A, "TestEnemy");
        m_DeepEnemy = &AddScript(*m_Deep, "TestEnemy");
        m_BBoss = &AddScript(*m_B, "TestBoss");
        // Only A is switched off; Deep becomes inactive through its parent.
        m_A->SetActive(false);
    }
    static ScriptingObjectPtr Type(const char* name, const char* nameSpace = "")
    {
        return GetScriptingClassSystemType(FindScriptingClass("", nameSpace, name));
    }
    // The native objects behind an array of wrappers.
    static std::vector<Object*> Natives(ScriptingObjectPtr array)
    {
        std::vector<Object*> out;
        ScriptingArrayPtr elements = reinterpret_cast<ScriptingArrayPtr>(array);
        for (uint64_t i = 0; elements && i < GetScriptingArrayLength(elements); ++i)
            out.push_back(static_cast<Object*>(GetCachedNativePointer(GetScriptingArrayElementRef(elements, i))));
        return out;
    }
    ComponentSearchRequest All(GameObject& from, ScriptingObjectPtr type, bool includeInactive)
    {
        ComponentSearchRequest request;
        request.gameObject = &from;
        request.type = type;
        request.recursive = true;
        request.includeInactive = includeInactive;
        request.arrayOfRequestedType = true;
        return request;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_Deep = nullptr;
    GameObject* m_B = nullptr;
    MonoBehaviour* m_RootEnemy = nullptr;
    MonoBehaviour* m_RootBoss = nullptr;
    MonoBehaviour* m_AEnemy = nullptr;
    MonoBehaviour* m_DeepEnemy = nullptr;
    MonoBehaviour* m_BBoss = nullptr;
};

TEST_F(ComponentSearchTest, ScriptTypesMatchTheirClassAndDerivedClassesDepthFirst)
{
    // A and Deep are left out as inactive, and TestBoss counts as a TestEnemy.
    EXPECT_EQ(Natives(SearchComponents(All(*m_Root, Type("TestEnemy"), false))),
              (std::vector<Object*>{m_RootEnemy, m_RootBoss, m_BBoss}));
    // The full visiting order: Root, A, Deep below A, then B.
    EXPECT_EQ(Natives(SearchComponents(All(*m_Root, Type("TestEnemy"), true))),
              (std::vector<Object*>{m_RootEnemy, m_RootBoss, m_AEnemy, m_DeepEnemy, m_BBoss}));
    EXPECT_EQ(Natives(SearchComponents(All(*m_Root, Type("TestBoss"), true))), (std::vector<Object*>{m_RootBoss, m_BBoss}));
    // An interface matches the classes that implement it.
    EXPECT_EQ(Natives(SearchComponents(All(*m_Root, Type("ITestTarget"), true))),
              (std::vector<Object*>{m_RootBoss, m_BBoss}));
}

TEST_F(ComponentSearchTest, NativeTypesMatchByClassDerivation)
{
    std::vector<Object*> transforms = Natives(SearchComponents(All(*m_Root, Type("Transform", "VeltoEngine"), false)));
    EXPECT_EQ(transforms, (std::vector<Object*>{m_Root->FindTransform(), m_B->FindTransform()}));
    // Behaviours: every script component derives from it.
    EXPECT_EQ(Natives(SearchComponents(All(*m_B, Type("Behaviour", "VeltoEngine"), true))), (std::vector<Object*>{m_BBoss}));
    ComponentSearchRequest request = All(*m_Root, Type("Component", "VeltoEngine"), false);
    request.recursive = false;
    request.arrayOfRequestedType = false;
    ScriptingObjectPtr array = SearchComponents(request);
    // The three are Root's transform and its two scripts; without recursion the children add
    // nothing.
    EXPECT_EQ(Natives(array).size(), 3u);
    // With arrayOfRequestedType off, the array is typed as Component[].
    EXPECT_EQ(GetScriptingObjectClass(array), GetScriptingArrayClass(FindScriptingClass("", "VeltoEngine", "Component"), 1));
}

TEST_F(ComponentSearchTest, FindOneAnswersTheFirstInVisitingOrderOrNull)
{
    ComponentSearchRequest request = All(*m_Deep, Type("TestEnemy"), true);
    request.findOne = true;
    request.direction = kSearchTowardsParents;
    // The start object is visited first, so Deep's own enemy wins over the one on A.
    EXPECT_EQ(SearchComponents(request), m_DeepEnemy->GetInstance());
    request.gameObject = m_B;
    request.type = Type("TestEnemy");
    // Still searching towards the parents: B's boss matches as a derived class before Root is
    // reached.
    EXPECT_EQ(SearchComponents(request), m_BBoss->GetInstance());
    request.recursive = false;
    request.gameObject = m_Deep;
    request.type = Type("TestBoss");
    // Root has a boss two levels up, but without recursion only Deep is tested.
    EXPECT_EQ(SearchComponents(request), nullptr);
    // An unknown direction visits nothing, so not even Deep's own enemy is found.
    request.direction = 7;
    request.type = Type("TestEnemy");
    EXPECT_EQ(SearchComponents(request), nullptr);

    // A script class, so this takes the fallback to the general search; the transform below takes
    // the direct lookup.
    EXPECT_EQ(GetComponentFastPath(*m_Root, Type("TestBoss")), m_RootBoss->GetInstance());
    EXPECT_EQ(GetComponentFastPath(*m_Root, Type("Transform", "VeltoEngine")), GetScriptingObject(m_Root->FindTransform()));
    // Deep holds a TestEnemy, and a base class instance does not match a search for the derived
    // class.
    EXPECT_EQ(GetComponentFastPath(*m_Deep, Type("TestBoss")), nullptr);
}

TEST_F(ComponentSearchTest, ListWithALongerItemArrayIsReusedAndCleared)
{
    Ref<ComponentList> list = ManagedNew<ComponentList>();
    // Eight entries guarantee an item array of at least eight slots, more than the two matches
    // need.
    for (int i = 0; i < 8; ++i)
        list->Add(Ref<VeltoEngine::Component>(static_cast<VeltoEngine::Component*>(m_AEnemy->GetInstance())));
    ManagedArray* items = reinterpret_cast<ManagedArray*>(list->_items.Get());
    const int32_t version = list->_version;
    ComponentSearchRequest request = All(*m_Root, Type("TestBoss"), true);
    request.resultList = list.Get();
    EXPECT_EQ(SearchComponents(request), nullptr);
    EXPECT_EQ(reinterpret_cast<ManagedArray*>(list->_items.Get()), items);
    EXPECT_EQ(list->_size, 2);
    // One fill raises the version once, however many elements it writes.
    EXPECT_EQ(list->_version, version + 1);
    EXPECT_EQ(GetScriptingArrayElementRef(items, 0), m_RootBoss->GetInstance());
    EXPECT_EQ(GetScriptingArrayElementRef(items, 1), m_BBoss->GetInstance());
    // Slots 2 to 7 held the old wrapper and must be null, or the list would keep it reachable.
    for (uint64_t i = 2; i < 8; ++i)
        EXPECT_EQ(GetScriptingArrayElementRef(items, i), nullptr);

    // A shorter one is replaced by an array of exactly the matches.
    request.type = Type("TestEnemy");
    // Nothing was added to this list, so its item array is too short for the five matches.
    Ref<ComponentList> shortList = ManagedNew<ComponentList>();
    request.resultList = shortList.Get();
    SearchComponents(request);
    EXPECT_EQ(shortList->_size, 5);
    // Exactly five, without spare slots: two on Root and one each on A, Deep and B.
    EXPECT_EQ(GetScriptingArrayLength(reinterpret_cast<ManagedArray*>(shortList->_items.Get())), 5u);
}

TEST_F(ComponentSearchTest, NullTypeRaisesTheArgumentException)
{
    // The game object is valid here, so the null type alone causes the exception.
    ComponentSearchRequest request = All(*m_Root, nullptr, true);
    EXPECT_ANY_THROW(SearchComponents(request));
}
}
