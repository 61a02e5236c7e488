/*
 * Exercises the script-side object API against native game objects, transforms, lights and a mesh,
 * which are compared, renamed, copied, searched for and destroyed through ScriptObject. The
 * fixture builds some wrappers by hand: an identifier plus a native pointer stands for a live
 * object, an identifier without a pointer for a destroyed one. Expected exceptions are read back
 * as one text of class and message, which is empty when nothing is raised. Delayed destruction
 * takes effect in RunDelayedCalls, so a test has to call it before looking for the result. The
 * last test covers TrackedReference, which needs no fixture.
 */
#include "ScriptApi/Object/Object.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ScriptingWrappers.h"

using namespace ScriptApiTesting;
using ScriptObject = VeltoEngine::Object;

namespace
{
// With leading colons, ::Object is the native class, while ScriptObject is the managed wrapper;
// the helpers lead from one side to the other.
class ScriptObjectTest : public ScriptApiTest
{
protected:
    // The wrapper scripts hold for the native object (the script class of its own class).
    static Ref<ScriptObject> WrapperOf(::Object& native) { return static_cast<ScriptObject*>(GetScriptingObject(&native)); }
    // A second wrapper of the object's identifier, as a script object bound elsewhere would be.
    static Ref<ScriptObject> PlainWrapper(::Object& native)
    {
        // Allocated directly instead of through GetScriptingObject, so the result is a separate
        // managed object of the base class. Comparing it with the usual wrapper shows whether
        // equality rests on the identifier or on the reference.
        ScriptObject* wrapper = static_cast<ScriptObject*>(ManagedObjectNew(ManagedClassOf<ScriptObject>()));
        wrapper->m_InstanceID = native.GetInstanceID();
        wrapper->m_CachedPtr = &native;
        return wrapper;
    }
    // m_CachedPtr is not filled in, which is what makes the wrapper count as destroyed. The
    // identifier may still belong to a live native object, and calls that go by identifier then
    // reach that object.
    static Ref<ScriptObject> DestroyedWrapperOf(int32_t instanceID)
    {
        ScriptObject* wrapper = static_cast<ScriptObject*>(ManagedObjectNew(ManagedClassOf<ScriptObject>()));
        wrapper->m_InstanceID = instanceID;
        return wrapper;
    }
    // The pointer is dereferenced unchecked, so the wrapper must be a live one and not a result of
    // DestroyedWrapperOf.
    static ::Object& NativeOf(Ref<ScriptObject> wrapper) { return *static_cast<::Object*>(wrapper->m_CachedPtr); }
    static Ref<System::Type> TypeOf(ManagedClass* klass) { return static_cast<System::Type*>(ManagedClassGetSystemType(klass)); }

    Ref<ScriptObject> MakeTransform(const char* name) { return WrapperOf(MakeGameObject(name).GetTransform()); }
};

TEST_F(ScriptObjectTest, NullAndDestroyedObjectsRaiseAnEmptyNullReferenceWhereANativeObjectIsNeeded)
{
    Ref<ScriptObject> live = MakeTransform("Alive");
    EXPECT_EQ(ManagedStringToCpp(live->get_name().Get()), "Alive");
    // A destroyed object raises with an empty message; a null reference fails in script code
    // already, with the runtime's own text.
    Ref<ScriptObject> destroyed = DestroyedWrapperOf(live->m_InstanceID);
    // The identifier is that of the transform "Alive", which still exists, yet these calls raise:
    // they need the cached pointer and do not look the object up again by its identifier.
    EXPECT_EQ(ScriptExceptionOf([&] { destroyed->get_name(); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { destroyed->set_name(ManagedStringNew("x")); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { destroyed->set_hideFlags(VeltoEngine::HideFlags::DontSave); }),
              "System.NullReferenceException: ");
    // Instantiate tells the two empty cases apart: a destroyed wrapper raises
    // NullReferenceException, while a null reference raises ArgumentException with its own
    // message.
    EXPECT_EQ(ScriptExceptionOf([&] { ScriptObject::Instantiate(destroyed); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionClassOf([] { Ref<ScriptObject>()->get_name(); }), "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionOf([] { ScriptObject::Instantiate(Ref<ScriptObject>()); }),
              "System.ArgumentException: The Object you want to instantiate is null.");
    // Destroying or keeping nothing is quiet.
    for (Ref<ScriptObject> object : {destroyed, Ref<ScriptObject>()})
        EXPECT_EQ(ScriptExceptionOf([&] {
                      // The three calls share one lambda, so an exception from any of them would
                      // show up as a non-empty text.
                      ScriptObject::Destroy(object);
                      ScriptObject::DestroyImmediate(object);
                      ScriptObject::DontDestroyOnLoad(object);
                  }),
                  "");
}

TEST_F(ScriptObjectTest, ComparisonCountsDestroyedObjectsAsNull)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    Ref<ScriptObject> a = WrapperOf(first.GetTransform());
    Ref<ScriptObject> aAgain = PlainWrapper(first.GetTransform());
    Ref<ScriptObject> b = WrapperOf(second.GetTransform());
    // Two different managed objects with one identifier are equal, through the operator and
    // through Equals alike.
    EXPECT_TRUE(ScriptObject::op_Equality(a, aAgain));
    EXPECT_TRUE(a->Equals(aAgain));
    EXPECT_FALSE(ScriptObject::op_Equality(a, b));
    EXPECT_FALSE(ScriptObject::op_Equality(a, nullptr));
    EXPECT_TRUE(ScriptObject::op_Implicit(a));
    EXPECT_FALSE(ScriptObject::op_Implicit(nullptr));
    // The hash is the instance identifier itself, which keeps it in step with equality: a and
    // aAgain share an identifier and so must share a hash.
    EXPECT_EQ(a->GetHashCode(), first.GetTransform().GetInstanceID());

    Ref<ScriptObject> deadA = DestroyedWrapperOf(a->m_InstanceID);
    Ref<ScriptObject> deadB = DestroyedWrapperOf(b->m_InstanceID);
    EXPECT_TRUE(ScriptObject::op_Equality(deadA, nullptr));
    EXPECT_TRUE(ScriptObject::op_Equality(nullptr, deadB));
    EXPECT_TRUE(deadA->Equals(nullptr));
    // Each of the two equals null, but they do not equal each other, because their identifiers
    // differ. Equality is therefore not transitive once destroyed objects are involved.
    EXPECT_FALSE(ScriptObject::op_Equality(deadA, deadB));
    EXPECT_TRUE(ScriptObject::op_Inequality(deadA, deadB));
    EXPECT_TRUE(ScriptObject::op_Equality(deadA, a));  // same identifier, alive or not
    EXPECT_FALSE(ScriptObject::op_Implicit(deadA));
    // Any other class counts as null.
    EXPECT_TRUE(deadA->Equals(ManagedStringNew("text")));
    // The string is treated as null here, so the destroyed wrapper above equals it and this live
    // one does not.
    EXPECT_FALSE(a->Equals(ManagedStringNew("text")));
    // Unlike op_Implicit, which answers false for null, this call needs a wrapper to look at.
    EXPECT_EQ(ScriptExceptionClassOf([] { ScriptObject::IsNativeObjectAlive(nullptr); }), "System.NullReferenceException");
}

TEST_F(ScriptObjectTest, TextFormNamesTheObjectAndItsClass)
{
    Mesh* mesh = ::Object::Produce<Mesh>();
    mesh->SetName("Cube");
    // The wrapper's managed class is plain VeltoEngine.Object, yet the text below says
    // VeltoEngine.Mesh: the class name comes from the native object and not from the wrapper.
    Ref<ScriptObject> wrapper = PlainWrapper(*mesh);
    EXPECT_EQ(ManagedStringToCpp(wrapper->ToString().Get()), "Cube (VeltoEngine.Mesh)");
    EXPECT_EQ(ManagedStringToCpp(MakeTransform("Player")->ToString().Get()), "Player (VeltoEngine.Transform)");
    // Read before the mesh is destroyed, since the native pointer must not be used afterwards.
    const int32_t id = mesh->GetInstanceID();
    DestroyObjectWithRules(mesh, true);
    EXPECT_EQ(ManagedStringToCpp(DestroyedWrapperOf(id)->ToString().Get()), "null");
}

TEST_F(ScriptObjectTest, NamesOfComponentsAreTheirGameObjectsNames)
{
    GameObject& gameObject = MakeGameObject("Before");
    Ref<ScriptObject> transform = WrapperOf(gameObject.GetTransform());
    transform->set_name(ManagedStringNew("After"));
    EXPECT_STREQ(gameObject.GetName(), "After");
    // A null string is accepted and stored as an empty name; it raises nothing.
    transform->set_name(nullptr);
    EXPECT_STREQ(gameObject.GetName(), "");
}

TEST_F(ScriptObjectTest, CopiesAreNamedWithCloneAndCastToTheirClass)
{
    GameObject& player = MakeGameObject("Player");
    Ref<VeltoEngine::Transform> source = static_cast<VeltoEngine::Transform*>(WrapperOf(player.GetTransform()).Get());
    Ref<VeltoEngine::Transform> copy = ScriptObject::Instantiate(source);
    ASSERT_TRUE(ScriptObject::op_Implicit(copy));
    // Copying a transform copies its whole game object. MakeGameObject did not create that one, so
    // it is passed to Track separately.
    Track(static_cast<Transform&>(NativeOf(copy)).GetGameObject());
    EXPECT_EQ(ManagedStringToCpp(copy->get_name().Get()), "Player(Clone)");
    EXPECT_FALSE(ScriptObject::op_Equality(copy, source));

    const VeltoEngine::Vector3 position{1, 2, 3};
    const VeltoEngine::Quaternion rotation{0, 0, 0, 1};
    // Passing the source as the base type gives a base-typed result, so the native side is cast to
    // Transform by hand below.
    Ref<ScriptObject> placed = ScriptObject::Instantiate(Ref<ScriptObject>(source), position, rotation);
    ::Object& placedNative = NativeOf(placed);
    Track(static_cast<Transform&>(placedNative).GetGameObject());
    EXPECT_EQ(static_cast<Transform&>(placedNative).GetPosition(), Vector3f(1, 2, 3));

    // The typed form refuses null with the same message as the base form.
    EXPECT_EQ(ScriptExceptionOf([] { ScriptObject::Instantiate(Ref<VeltoEngine::Transform>()); }),
              "System.ArgumentException: The Object you want to instantiate is null.");
    // A copy that is not of the asked class raises, naming both classes.
    EXPECT_EQ(ScriptExceptionOf([&] { VeltoEngine::CastObject<VeltoEngine::MonoBehaviour>(Ref<ManagedObject>(copy)); }),
              "System.InvalidCastException: Cannot cast from source type 'VeltoEngine.Transform' to destination type "
              "'VeltoEngine.MonoBehaviour'.");
}

TEST_F(ScriptObjectTest, FindObjectsOfTypeSkipsHiddenAndInactiveObjects)
{
    Ref<ScriptObject> shown = MakeTransform("Shown");
    Ref<ScriptObject> hidden = MakeTransform("Hidden");
    GameObject& inactive = MakeGameObject("Inactive");
    inactive.SetActive(false);
    hidden->set_hideFlags(VeltoEngine::HideFlags::DontSave);

    // Of the three transforms made above, Hidden drops out through its DontSave flag and Inactive
    // through its game object's state, which leaves a length of 1. The exact count also relies on
    // no other visible transform being alive when the test runs.
    Ref<System::Array<Ref<VeltoEngine::Transform>>> found = ScriptObject::FindObjectsOfType<VeltoEngine::Transform>();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->get_Length(), 1);
    EXPECT_TRUE(ScriptObject::op_Equality((*found)[0], shown));
    EXPECT_TRUE(ScriptObject::op_Equality(ScriptObject::FindObjectOfType<VeltoEngine::Transform>(), shown));

    // A valid type without objects gives an empty array, and the single form null.
    Ref<System::Array<Ref<ScriptObject>>> none = ScriptObject::FindObjectsOfType(TypeOf(ManagedClassOf<VeltoEngine::RenderTexture>()));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_Length(), 0);
    EXPECT_FALSE(ScriptObject::FindObjectOfType(TypeOf(ManagedClassOf<VeltoEngine::RenderTexture>())));

    // The capture has to exist before the refused searches below, whose messages it collects.
    TestConsoleCapture console;
    // An invalid type logs a message and gives a null array, unlike the valid type without objects
    // above, which gives an empty one. The single form raises for a null type instead.
    EXPECT_FALSE(ScriptObject::FindObjectsOfType(nullptr));
    EXPECT_TRUE(console.Contains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_EQ(ScriptExceptionClassOf([] { ScriptObject::FindObjectOfType(nullptr); }), "System.NullReferenceException");
    EXPECT_FALSE(ScriptObject::FindObjectsOfType(TypeOf(ManagedCorlib().string)));
    EXPECT_TRUE(console.Contains(
        "FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is String."));
}

TEST_F(ScriptObjectTest, DestroyDisablesBehavioursAtOnceAndDestroysOnTheNextPass)
{
    GameObject& parent = CreateGameObjectWithComponents("Parent", "Transform", "Light", nullptr);
    Track(parent);
    GameObject& child = CreateGameObjectWithComponents("Child", "Transform", "Light", nullptr);
    GameObject& grandchild = CreateGameObjectWithComponents("Grandchild", "Transform", "Light", nullptr);
    child.GetTransform().SetParent(&parent.GetTransform());
    grandchild.GetTransform().SetParent(&child.GetTransform());
    // Kept as a number because the reference to parent is no longer usable after the delayed pass,
    // while the identifier can still be looked up.
    const int32_t parentID = parent.GetInstanceID();
    Ref<ScriptObject> wrapper = WrapperOf(parent.GetTransform());

    // The game object's own wrapper is made by the game object API; its identifier is what counts.
    Ref<ScriptObject> gameObject = DestroyedWrapperOf(parentID);
    ScriptObject::Destroy(gameObject);
    // Destroy switches behaviours off at once on the object itself and on its direct children. The
    // grandchild's light stays enabled until the pass destroys the tree.
    EXPECT_FALSE(parent.QueryComponent<Light>()->GetEnabled());
    EXPECT_FALSE(child.QueryComponent<Light>()->GetEnabled());
    EXPECT_TRUE(grandchild.QueryComponent<Light>()->GetEnabled());
    // The object is still found between the Destroy call and the pass, so code running in that
    // span can meet it with its behaviours already disabled.
    EXPECT_NE(PPtrToObject(parentID), nullptr);
    RunDelayedCalls();
    EXPECT_EQ(PPtrToObject(parentID), nullptr);
    // This wrapper was fetched while the transform was alive; destroying the parent must turn it
    // into one that counts as null.
    EXPECT_FALSE(ScriptObject::op_Implicit(wrapper));

    // A later delay keeps the behaviours running until it is due.
    GameObject& later = CreateGameObjectWithComponents("Later", "Transform", "Light", nullptr);
    Track(later);
    // The delay of 100 is not due when RunDelayedCalls runs below, so the pass leaves the object
    // alone and its light stays enabled.
    ScriptObject::Destroy(DestroyedWrapperOf(later.GetInstanceID()), 100.0f);
    EXPECT_TRUE(later.QueryComponent<Light>()->GetEnabled());
    RunDelayedCalls();
    EXPECT_NE(PPtrToObject(later.GetInstanceID()), nullptr);
}

TEST_F(ScriptObjectTest, DestroyImmediateAppliesTheEngineRules)
{
    GameObject& gameObject = MakeGameObject("Kept");
    Ref<ScriptObject> transform = WrapperOf(gameObject.GetTransform());
    TestConsoleCapture console;
    // A transform cannot be removed from its game object by itself. The refusal is a console
    // message and not an exception, and the wrapper stays alive.
    ScriptObject::DestroyImmediate(transform);
    EXPECT_TRUE(console.Contains("Can't destroy Transform component of 'Kept'"));
    EXPECT_TRUE(ScriptObject::op_Implicit(transform));
}

TEST(ScriptTrackedReference, AZeroRecordEqualsNull)
{
    Ref<VeltoEngine::TrackedReference> empty = ManagedNew<VeltoEngine::TrackedReference>();
    Ref<VeltoEngine::TrackedReference> record = ManagedNew<VeltoEngine::TrackedReference>();
    Ref<VeltoEngine::TrackedReference> sameRecord = ManagedNew<VeltoEngine::TrackedReference>();
    // Serves just as an address for two references to share; its value is not read by the test.
    int native = 0;
    record->m_Ptr = &native;
    sameRecord->m_Ptr = &native;
    // m_Ptr keeps its null default here, and a reference without a record counts as equal to null.
    EXPECT_TRUE(VeltoEngine::TrackedReference::op_Equality(empty, nullptr));
    EXPECT_TRUE(VeltoEngine::TrackedReference::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(VeltoEngine::TrackedReference::op_Equality(record, nullptr));
    // Two managed objects holding one address are equal and, as the next check demands, hash
    // alike.
    EXPECT_TRUE(record->Equals(sameRecord));
    EXPECT_EQ(record->GetHashCode(), sameRecord->GetHashCode());
    EXPECT_FALSE(record->Equals(empty));
    // An object of another class is treated as null, so the empty reference equals it.
    EXPECT_TRUE(empty->Equals(ManagedStringNew("other class")));
}
}
