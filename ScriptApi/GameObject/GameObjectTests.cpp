/*
 * Runs the script-side GameObject and Component calls against live native objects and checks the
 * results, the exceptions raised and the console text. Small script classes registered at
 * namespace scope give AddComponent and the searches something to work on. The fixture installs a
 * tag manager around each test and offers helpers that build objects from script code or wrap
 * native ones. Tests act through the wrapper and often read the native object behind it through
 * m_CachedPtr, so both sides are compared. The listener records messages in static members, which
 * SetUp has to reset between tests.
 */
#include "ScriptApi/GameObject/GameObject.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ScriptMath/ValueTypes.h"

using namespace ScriptApiTesting;
using ScriptComponent = VeltoEngine::Component;
using ScriptGameObject = VeltoEngine::GameObject;
using ScriptTransform = VeltoEngine::Transform;

namespace
{
#define kGameObjectTestImage "Assembly-CSharp.dll"

// Scripts of the tests: a plain one, one that records messages, one that needs a light and a mover, one
// that allows itself once per game object (its subclass too).
struct TestMover : VeltoEngine::MonoBehaviour {};
// Its handlers write to statics, so a test can read what arrived without holding the instance.
struct TestListener : VeltoEngine::MonoBehaviour
{
    static inline int s_Pings = 0;
    // Holds on to the last value received until SetUp clears it.
    static inline Ref<ManagedObject> s_Value;
    void Ping() { ++s_Pings; }
    void Take(Ref<ManagedObject> value) { s_Value = value; }
    // Raises inside a message handler, to show that the sender does not see the exception.
    void Throw() { ManagedRaiseArgument("listener failed"); }
};
struct TestNeedsLight : VeltoEngine::MonoBehaviour {};
struct TestSingle : VeltoEngine::MonoBehaviour {};
// Carries no attribute of its own; the single-component rule has to reach it through its base
// class.
struct TestSingleChild : TestSingle {};
// A managed class that is not a component, for the case where AddComponent refuses the type.
struct TestPlainClass : ManagedObject {};
// Stands for the engine's light, which has no script class in this program: the name finds the
// native class.
struct StandInLight : VeltoEngine::Behaviour {};

// A null callback registers the class without extra members; the tests need it merely as a type
// that can be added and found.
ManagedClassRegistration<TestMover, VeltoEngine::MonoBehaviour> s_Mover(kGameObjectTestImage, "", "TestMover", nullptr);
// Messages find their handler by name, so the three methods must be registered under the names the
// tests send.
ManagedClassRegistration<TestListener, VeltoEngine::MonoBehaviour> s_Listener(
    kGameObjectTestImage, "", "TestListener", [](ManagedClassBuilder<TestListener>& c) {
        c.Method("Ping", &TestListener::Ping).Method("Take", &TestListener::Take).Method("Throw", &TestListener::Throw);
    });
ManagedClassRegistration<TestNeedsLight, VeltoEngine::MonoBehaviour> s_NeedsCamera(
    kGameObjectTestImage, "", "TestNeedsLight", [](ManagedClassBuilder<TestNeedsLight>& c) {
        // This attribute takes arguments, so a finished object is passed in. Its order, light and
        // then mover, is the order in which the test expects the required components to appear.
        c.Attribute(ManagedClassOf<VeltoEngine::RequireComponent>(),
                    ManagedNew<VeltoEngine::RequireComponent>(VeltoEngine::TypeOf<StandInLight>(), VeltoEngine::TypeOf<TestMover>()).Get());
    });
ManagedClassRegistration<TestSingle, VeltoEngine::MonoBehaviour> s_Single(
    kGameObjectTestImage, "", "TestSingle",
    [](ManagedClassBuilder<TestSingle>& c) { c.Attribute<VeltoEngine::DisallowMultipleComponent>(); });
ManagedClassRegistration<TestSingleChild, TestSingle> s_SingleChild(kGameObjectTestImage, "", "TestSingleChild", nullptr);
ManagedClassRegistration<TestPlainClass> s_Plain(kGameObjectTestImage, "", "TestPlainClass", nullptr);
ManagedClassRegistration<StandInLight, VeltoEngine::Behaviour> s_StandInLight(kGameObjectTestImage, "StandIn", "Light", nullptr);

template<typename T>
Ref<System::Type> TypeOf()
{
    // Turns the raw pointer into a Ref, so the tests can pass it to the overloads taking
    // Ref<System::Type> and call Get() on it.
    return VeltoEngine::TypeOf<T>();
}
// Reaches engine classes by name, for tests that need a type object and not a template argument.
Ref<System::Type> EngineType(const char* name)
{
    return static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassFromName(ManagedGetEngineImage(), "VeltoEngine", name)));
}

class ScriptGameObjectTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Tags = Object::Produce<TagManager>();
        // The tag tests depend on these defaults: "Untagged" and "MainCamera" must be defined, or
        // CompareTag would raise where a plain true or false is expected.
        m_Tags->RegisterDefaultTagsAndLayers();
        SetManagerPtrByIndex(kTagManagerSlot, m_Tags);
        // Static state outlives a test, so counts left over from an earlier one would spoil the
        // exact comparisons.
        TestListener::s_Pings = 0;
        TestListener::s_Value = nullptr;
    }
    void TearDown() override
    {
        // The base teardown runs while the tag manager is still in its slot. The slot is then
        // emptied before the manager is deleted, so it does not point at freed memory in between.
        ScriptApiTest::TearDown();
        SetManagerPtrByIndex(kTagManagerSlot, nullptr);
        DeleteObject(m_Tags);
    }
    // Unqualified GameObject is the native class here, and ScriptGameObject is the managed wrapper
    // of the same thing.
    Ref<ScriptGameObject> Wrap(GameObject& native) { return static_cast<ScriptGameObject*>(GetScriptingObject(&native)); }
    // A game object made from script code, destroyed after the test.
    Ref<ScriptGameObject> New(const char* name)
    {
        Ref<ScriptGameObject> made = ManagedNew<ScriptGameObject>(ManagedStringNew(name));
        // The instance ID is noted and not a pointer, so the list holds nothing dangling if the
        // test destroys the object itself.
        m_Objects.push_back(made->m_InstanceID);
        return made;
    }
    // root -> child (active) and root -> hidden (inactive), each with a TestListener.
    Ref<ScriptGameObject> MakeFamily()
    {
        GameObject& root = MakeGameObject("Root");
        GameObject& child = MakeGameObject("Child");
        GameObject& hidden = MakeGameObject("Hidden");
        // Each object has just its transform at this point, so the listener lands at component
        // index 1 in all three.
        for (GameObject* each : {&root, &child, &hidden})
            Wrap(*each)->AddComponent<TestListener>();
        // The order of the two SetParent calls fixes the child indices that tests use: Child is 0
        // and Hidden is 1.
        child.GetTransform().SetParent(&root.GetTransform());
        hidden.GetTransform().SetParent(&root.GetTransform());
        hidden.SetActive(false);
        return Wrap(root);
    }

    TagManager* m_Tags = nullptr;
};

TEST_F(ScriptGameObjectTest, RegistersTheCallsOfGameObjectAndComponent)
{
    // Names every internal call that the wrappers bind for this class. A call added to or removed
    // from the bindings has to be changed here as well.
    ExpectInternalCallsOfClass("GameObject", {"Internal_CreateGameObject", "Internal_AddComponentWithType",
                                              "GetComponentFastPath", "GetComponent", "GetComponentsInternal",
                                              "get_transform", "get_layer", "set_layer", "SetActive", "get_activeSelf",
                                              "get_activeInHierarchy", "get_tag", "CompareTag", "SendMessage", "Find"});
    ExpectInternalCallsOfClass("Component", {"get_transform", "get_gameObject", "GetComponentFastPath",
                                             "GetComponentsForListInternal", "CompareTag", "SendMessage"});
}

TEST_F(ScriptGameObjectTest, ConstructorsNameTheObjectAndAddTheListedComponents)
{
    // A null string, not a missing argument: this goes through the constructor that takes a name.
    Ref<ScriptGameObject> unnamed = ManagedNew<ScriptGameObject>(Ref<ManagedString>());
    m_Objects.push_back(unnamed->m_InstanceID);
    EXPECT_EQ(ManagedStringToCpp(unnamed->get_name().Get()), "New Game Object");
    // The constructor's own object is the wrapper of the new game object and its transform is first.
    GameObject& native = *static_cast<GameObject*>(unnamed->m_CachedPtr);
    // Looking up the wrapper from the native side must give the very object the constructor ran
    // on, not a second wrapper.
    EXPECT_EQ(GetScriptingObject(&native), unnamed.Get());
    EXPECT_EQ(unnamed->get_transform().Get(), GetScriptingObject(native.FindTransform()));
    EXPECT_EQ(unnamed->get_gameObject(), unnamed);

    Ref<System::Array<Ref<System::Type>>> types = System::Array<Ref<System::Type>>::New(2);
    (*types)[0] = TypeOf<StandInLight>();
    (*types)[1] = TypeOf<TestMover>();
    Ref<ScriptGameObject> lit = ManagedNew<ScriptGameObject>(ManagedStringNew("Lit"), types);
    m_Objects.push_back(lit->m_InstanceID);
    GameObject& litNative = *static_cast<GameObject*>(lit->m_CachedPtr);
    // The transform plus the two listed types.
    ASSERT_EQ(litNative.GetComponentCount(), 3);
    EXPECT_STREQ(litNative.GetComponentAtIndex(1).GetClassName(), "Light");
    EXPECT_EQ(static_cast<MonoBehaviour&>(litNative.GetComponentAtIndex(2)).GetClass(), ManagedClassOf<TestMover>());

    // A null list raises after the object exists.
    EXPECT_EQ(ScriptExceptionClassOf([] { ManagedNew<ScriptGameObject>(ManagedStringNew("Half"), nullptr); }),
              "System.NullReferenceException");
    // The constructor raised, so no reference came back. Finding the object by name proves that it
    // exists and lets the test track it for cleanup.
    Ref<ScriptGameObject> half = ScriptGameObject::Find(ManagedStringNew("Half"));
    ASSERT_NE(half.Get(), nullptr);
    Track(*static_cast<GameObject*>(half->m_CachedPtr));
}

TEST_F(ScriptGameObjectTest, AddComponentLogsWhatItCannotAddAndHonoursScriptAttributes)
{
    Ref<ScriptGameObject> object = New("Adds");
    GameObject& native = *static_cast<GameObject*>(object->m_CachedPtr);
    {
        TestConsoleCapture console;
        // The refusals in this block return null and leave a console line; none of them raises.
        EXPECT_EQ(object->AddComponent(TypeOf<TestPlainClass>()).Get(), nullptr);
        EXPECT_TRUE(console.Contains("AddComponent asking for \"TestPlainClass\" which is not a Velto engine type."));
        EXPECT_EQ(object->AddComponent(nullptr).Get(), nullptr);
        EXPECT_TRUE(console.Contains("AddComponent asking for invalid type"));
        // A refusal of the component rules is logged and gives null.
        EXPECT_EQ(object->AddComponent(EngineType("Transform")).Get(), nullptr);
        EXPECT_TRUE(console.Contains("Can't add"));
    }
    // Still the transform alone, so the refused calls left nothing behind.
    EXPECT_EQ(native.GetComponentCount(), 1);

    // RequireComponent adds the light and the mover before the script, once.
    Ref<ScriptComponent> needs = object->AddComponent(TypeOf<TestNeedsLight>());
    ASSERT_NE(needs.Get(), nullptr);
    // One transform, then the light, the mover and the script that needs them: 1 + 3 = 4.
    ASSERT_EQ(native.GetComponentCount(), 4);
    EXPECT_STREQ(native.GetComponentAtIndex(1).GetClassName(), "Light");
    EXPECT_EQ(static_cast<MonoBehaviour&>(native.GetComponentAtIndex(2)).GetClass(), ManagedClassOf<TestMover>());
    EXPECT_EQ(GetScriptingObject(&native.GetComponentAtIndex(3)), needs.Get());
    // The requirements are already met this time, so just the script is added and the count goes
    // from 4 to 5.
    EXPECT_EQ(object->AddComponent<TestNeedsLight>()->m_Class, ManagedClassOf<TestNeedsLight>());
    EXPECT_EQ(native.GetComponentCount(), 5);

    // DisallowMultipleComponent holds for the class and everything derived from it.
    ASSERT_NE(object->AddComponent(TypeOf<TestSingleChild>()).Get(), nullptr);
    TestConsoleCapture console;
    // The object holds a TestSingleChild and the request is for its base class. It is still
    // refused, because the rule is kept for the class that declares the attribute.
    EXPECT_EQ(object->AddComponent(TypeOf<TestSingle>()).Get(), nullptr);
    EXPECT_TRUE(console.Contains("Can't add 'TestSingle' to Adds because a 'TestSingle' is already added to the game "
                                 "object!\nA GameObject can only contain one 'TestSingle' component"));
    // Five from before plus the TestSingleChild; the refused TestSingle adds nothing.
    EXPECT_EQ(native.GetComponentCount(), 6);
    // Engine code adding by type meets the same rule.
    EXPECT_EQ(AddComponentByType(native, TypeOf<TestSingleChild>().Get()), nullptr);
    // The first name is the class asked for, the second the class that carries the rule.
    EXPECT_TRUE(console.Contains("Can't add 'TestSingleChild' to Adds because a 'TestSingle' is already added"));
    EXPECT_EQ(native.GetComponentCount(), 6);
}

TEST_F(ScriptGameObjectTest, GetComponentFastPathAndTheGeneralSearch)
{
    Ref<ScriptGameObject> root = MakeFamily();
    GameObject& native = *static_cast<GameObject*>(root->m_CachedPtr);
    // Comes after the transform and the listener, so the root now has three components.
    Ref<TestMover> mover = root->AddComponent<TestMover>();
    ASSERT_NE(mover.Get(), nullptr);

    EXPECT_EQ(root->GetComponent<ScriptTransform>().Get(), GetScriptingObject(native.FindTransform()));
    EXPECT_EQ(root->GetComponent<TestMover>(), mover);
    EXPECT_EQ(mover->GetComponent<TestMover>(), mover);
    // A search without a match leaves the result slot at its initial null.
    EXPECT_EQ(root->GetComponent<TestNeedsLight>().Get(), nullptr);
    EXPECT_EQ(root->GetComponent(TypeOf<TestMover>()), Ref<ScriptComponent>(mover));

    // Children in order, the inactive one only when asked.
    EXPECT_EQ(root->GetComponentsInChildren<ScriptTransform>()->get_Length(), 2);
    EXPECT_EQ(root->GetComponentsInChildren<ScriptTransform>(true)->get_Length(), 3);
    Ref<System::Array<Ref<ScriptComponent>>> own = root->GetComponents(EngineType("Component"));
    // Each component is a Component, so the transform, the listener and the mover all match.
    EXPECT_EQ(own->get_Length(), 3);
    EXPECT_EQ(own->m_Class, ManagedArrayClass(ManagedClassOf<ScriptComponent>(), 1));
    EXPECT_EQ(root->GetComponents<TestMover>()->get_Length(), 1);
    Ref<System::Collections::Generic::List<Ref<ScriptComponent>>> list =
        ManagedNew<System::Collections::Generic::List<Ref<ScriptComponent>>>();
    mover->GetComponents(TypeOf<TestListener>(), list);
    // The children have listeners too, but this form covers the mover's own game object alone.
    EXPECT_EQ(list->get_Count(), 1);

    // An inactive object finds nothing of its own or below through GetComponentInChildren, but
    // GetComponent still finds its component.
    Ref<ScriptTransform> hidden = root->get_transform()->GetChild(1);
    Ref<ScriptGameObject> hiddenObject = hidden->get_gameObject();
    EXPECT_EQ(hiddenObject->GetComponentInChildren(TypeOf<TestListener>()).Get(), nullptr);
    EXPECT_NE(hiddenObject->GetComponent(TypeOf<TestListener>()).Get(), nullptr);
    // The root's own listener wins over the child's, since an object is searched before its
    // children.
    EXPECT_EQ(root->GetComponentInChildren<TestListener>().Get(), GetScriptingObject(native.GetComponentPtrAtIndex(1)));
    EXPECT_EQ(root->GetComponentInChildren<TestMover>(), mover);

    // A destroyed receiver raises, leaving null in the result.
    DestroyObjectWithRules(hiddenObject->m_CachedPtr ? static_cast<Object*>(hiddenObject->m_CachedPtr) : nullptr, true);
    EXPECT_EQ(ScriptExceptionOf([&] { hiddenObject->GetComponent<ScriptTransform>(); }), "System.NullReferenceException: ");
    // The receiver is alive here; it is the null type that raises, with an exception of another
    // class than for a dead receiver.
    EXPECT_EQ(ScriptExceptionOf([&] { root->GetComponents(nullptr); }), "System.ArgumentException: Type cannot be null.");
}

TEST_F(ScriptGameObjectTest, TagsLayersAndActivity)
{
    Ref<ScriptGameObject> object = New("Tagged");
    // The transform is simply a component at hand, so that each case also runs through
    // Component::CompareTag.
    Ref<ScriptComponent> transform = object->get_transform();
    const struct
    {
        const char* tag;
        const char* raised;
    } cases[] = {
        {nullptr, "System.NullReferenceException: Tag: tag name is null."},
        {"nope", "VeltoEngine.VeltoException: Tag: nope is not defined."},
        {"Untagged", ""},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.tag ? each.tag : "null");
        Ref<ManagedString> tag = each.tag ? ManagedStringNew(each.tag) : nullptr;
        EXPECT_EQ(ScriptExceptionOf([&] { object->CompareTag(tag); }), each.raised);
        EXPECT_EQ(ScriptExceptionOf([&] { transform->CompareTag(tag); }), each.raised);
    }
    EXPECT_TRUE(object->CompareTag(ManagedStringNew("Untagged")));
    // False and no exception: the tag is defined but this object does not carry it, unlike "nope"
    // in the table.
    EXPECT_FALSE(object->CompareTag(ManagedStringNew("MainCamera")));
    EXPECT_EQ(ManagedStringToCpp(object->get_tag().Get()), "Untagged");
    // Set on the native object by number, which allows a tag that has no name. Reading it back as
    // a string then has nothing to return and raises.
    static_cast<GameObject*>(object->m_CachedPtr)->SetTag(12345);
    EXPECT_EQ(ScriptExceptionOf([&] { object->get_tag(); }), "VeltoEngine.VeltoException: GameObject has undefined tag!");

    object->set_layer(5);
    {
        TestConsoleCapture console;
        // 32 and -1 lie just outside the two ends of the allowed range. Each is logged and
        // ignored, which makes two lines and leaves the layer at 5.
        object->set_layer(32);
        object->set_layer(-1);
        EXPECT_EQ(console.CountContaining("The layer needs to be in the range [0...31]"), 2);
    }
    EXPECT_EQ(object->get_layer(), 5);

    object->SetActive(false);
    // The object has no parent, so its own flag alone decides both answers.
    EXPECT_FALSE(object->get_activeSelf());
    EXPECT_FALSE(object->get_activeInHierarchy());
}

TEST_F(ScriptGameObjectTest, SendMessageReachesScriptsAndNeverRaisesForMissingReceivers)
{
    Ref<ScriptGameObject> object = New("Listens");
    [[maybe_unused]] Ref<TestListener> listener = object->AddComponent<TestListener>();
    Ref<ScriptTransform> transform = object->get_transform();
    object->SendMessage(ManagedStringNew("Ping"));
    // Sent through a different component, yet it reaches the listener: the message goes to the
    // whole game object. With the one above, that makes two pings.
    transform->SendMessage(ManagedStringNew("Ping"));
    // Uses the overload with a name and a value, which Component has and GameObject lacks.
    transform->SendMessage(ManagedStringNew("Take"), ManagedStringNew("value"));
    EXPECT_EQ(TestListener::s_Pings, 2);
    EXPECT_EQ(ManagedStringToCpp(static_cast<ManagedString*>(TestListener::s_Value.Get())), "value");

    TestConsoleCapture console;
    EXPECT_EQ(ScriptExceptionOf([&] {
                  // Neither a missing handler nor one that throws may reach the caller, so both
                  // are sent inside the same lambda.
                  object->SendMessage(ManagedStringNew("NoSuchMethod"), VeltoEngine::SendMessageOptions::RequireReceiver);
                  object->SendMessage(ManagedStringNew("Throw"));
              }),
              "");
    // The handler's exception ends up in the console, while the missing method leaves no line with
    // its name, even though a receiver was required.
    EXPECT_TRUE(console.Contains("listener failed"));
    EXPECT_FALSE(console.Contains("NoSuchMethod"));
    // An inactive object receives nothing.
    object->SetActive(false);
    object->SendMessage(ManagedStringNew("Ping"));
    // Unchanged from before: the third Ping was not delivered.
    EXPECT_EQ(TestListener::s_Pings, 2);
}

TEST_F(ScriptGameObjectTest, FindMatchesNamesAndPathsOfActiveObjects)
{
    Ref<ScriptGameObject> root = MakeFamily();
    Ref<ScriptGameObject> child = root->get_transform()->GetChild(0)->get_gameObject();
    // A bare name matches at any depth, so "Child" is found under Root. A leading slash ties the
    // path to the top level: "/Root" matches and "/Child" does not. Hidden is inactive and is
    // found neither by name nor by path.
    const struct
    {
        const char* path;
        Ref<ScriptGameObject> found;
    } cases[] = {
        {"Root", root}, {"/Root", root}, {"Child", child}, {"Root/Child", child}, {"/Child", nullptr},
        {"Hidden", nullptr}, {"Root/Hidden", nullptr}, {"", nullptr}, {"Nobody", nullptr},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.path);
        EXPECT_EQ(ScriptGameObject::Find(ManagedStringNew(each.path)), each.found);
    }
    // A null name gives null and does not raise.
    EXPECT_EQ(ScriptGameObject::Find(nullptr).Get(), nullptr);
}
}
