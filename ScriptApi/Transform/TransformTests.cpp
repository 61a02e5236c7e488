/*
 * Checks the script-side Transform against real native transforms: world and local pose, movement
 * and turning, the hierarchy, and the errors raised after destruction. The fixture creates a game
 * object, takes the script object that belongs to its native transform, and the tests then drive
 * that script object. Native state is reached through the cached pointer when a test has to act
 * behind the script's back. Expectations build on each other within a test, because the same few
 * transforms are moved, turned and reparented step by step. Reordering statements therefore
 * changes the expected numbers.
 */
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/ValueTypes.h"

using namespace ScriptApiTesting;
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Vector3;
using ScriptTransform = VeltoEngine::Transform;

namespace
{
// The argument is evaluated once into a local, so a getter that makes an internal call runs a
// single time. The tolerance absorbs the rounding left by sines, cosines and matrix products. The
// do/while wrapper makes the macro one statement.
#define EXPECT_VECTOR_NEAR(actual, ex, ey, ez)    \
    do                                            \
    {                                             \
        const Vector3 v = (actual);               \
        EXPECT_NEAR(v.x, (ex), 1e-4f);            \
        EXPECT_NEAR(v.y, (ey), 1e-4f);            \
        EXPECT_NEAR(v.z, (ez), 1e-4f);            \
    } while (0)

class ScriptTransformTest : public ScriptApiTest
{
protected:
    // Passing false to SetParent keeps the local pose, so a new child starts at its parent's pose
    // instead of holding its world position.
    Ref<ScriptTransform> Make(const char* name, ScriptTransform* parent = nullptr)
    {
        Ref<ScriptTransform> made = static_cast<ScriptTransform*>(GetScriptingObject(&MakeGameObject(name).GetTransform()));
        if (parent)
            made->SetParent(parent, false);
        return made;
    }
    // Reads the native pointer held by the script object, so it may be used only while the native
    // transform is alive.
    static Transform& Native(Ref<ScriptTransform> transform) { return *static_cast<Transform*>(transform->m_CachedPtr); }
    static std::string NameOf(Ref<ScriptTransform> transform) { return ManagedStringToCpp(transform->get_name().Get()).c_str(); }
};

TEST_F(ScriptTransformTest, RegistersTheCallsOfTransform)
{
    // Translate, Rotate and get_eulerAngles are used further down but do not appear in this list
    // of internal calls.
    ExpectInternalCallsOfClass(
        "Transform",
        {"INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_localPosition", "INTERNAL_set_localPosition",
         "INTERNAL_get_rotation", "INTERNAL_set_rotation", "INTERNAL_get_localRotation", "INTERNAL_set_localRotation",
         "INTERNAL_get_localEulerAngles", "INTERNAL_set_localEulerAngles", "INTERNAL_get_localScale",
         "INTERNAL_set_localScale", "INTERNAL_get_worldToLocalMatrix", "get_parentInternal", "set_parentInternal",
         "SetParent", "INTERNAL_CALL_TransformPoint", "INTERNAL_CALL_InverseTransformPoint",
         "INTERNAL_CALL_TransformDirection", "INTERNAL_CALL_LookAt", "get_childCount", "GetChild", "Find",
         "SetAsFirstSibling", "SetAsLastSibling", "GetSiblingIndex"});
}

TEST_F(ScriptTransformTest, PoseInWorldAndLocalSpace)
{
    Ref<ScriptTransform> parent = Make("Parent");
    Ref<ScriptTransform> child = Make("Child", parent.Get());
    // With the parent at (1, 2, 3) and scale 2, the child's local (1, 0, 0) lands at x = 1 + 2 * 1
    // = 3, giving (3, 2, 3). The point and matrix checks below run the same numbers forwards and
    // backwards.
    parent->set_position(Vector3(1, 2, 3));
    parent->set_localScale(Vector3(2, 2, 2));
    child->set_localPosition(Vector3(1, 0, 0));
    EXPECT_VECTOR_NEAR(child->get_position(), 3, 2, 3);
    EXPECT_VECTOR_NEAR(child->get_localPosition(), 1, 0, 0);
    EXPECT_VECTOR_NEAR(parent->TransformPoint(Vector3(1, 0, 0)), 3, 2, 3);
    EXPECT_VECTOR_NEAR(parent->InverseTransformPoint(Vector3(3, 2, 3)), 1, 0, 0);
    EXPECT_VECTOR_NEAR(parent->get_worldToLocalMatrix().MultiplyPoint3x4(Vector3(3, 2, 3)), 1, 0, 0);

    // A quarter turn about y carries +z onto +x and +x onto -z.
    parent->set_eulerAngles(Vector3(0, 90, 0));
    EXPECT_VECTOR_NEAR(parent->get_eulerAngles(), 0, 90, 0);
    EXPECT_VECTOR_NEAR(parent->get_forward(), 1, 0, 0);
    EXPECT_VECTOR_NEAR(parent->get_right(), 0, 0, -1);
    // A direction takes the rotation but not the scale: the length stays 1 although the parent is
    // scaled by 2.
    EXPECT_VECTOR_NEAR(parent->TransformDirection(Vector3(0, 0, 1)), 1, 0, 0);
    EXPECT_VECTOR_NEAR(child->get_localEulerAngles(), 0, 0, 0);
    child->set_localEulerAngles(Vector3(0, 0, 90));
    EXPECT_VECTOR_NEAR(child->get_localEulerAngles(), 0, 0, 90);
    parent->set_up(Vector3(1, 0, 0));
    EXPECT_VECTOR_NEAR(parent->get_up(), 1, 0, 0);

    // Rotations too short to normalise store the identity, world and local alike.
    for (bool world : {true, false})
    {
        SCOPED_TRACE(world ? "rotation" : "localRotation");
        // The child enters the first pass turned by 90 degrees, so an ignored call would show. The
        // parent is turned too, yet the world setter must also leave an identity in the local
        // rotation.
        const Quaternion tiny(0, 0, 4e-6f, 0);
        world ? child->set_rotation(tiny) : child->set_localRotation(tiny);
        const Quaternion stored = child->get_localRotation();
        EXPECT_FLOAT_EQ(stored.w, 1.0f);
        // A float comparison with zero leaves practically no tolerance, so even the square of 4e-6
        // left in z would fail.
        EXPECT_FLOAT_EQ(stored.x * stored.x + stored.y * stored.y + stored.z * stored.z, 0.0f);
    }
    // A longer quaternion is normalised when stored: w = 2 becomes 1.
    child->set_localRotation(Quaternion(0, 0, 0, 2));
    EXPECT_FLOAT_EQ(child->get_localRotation().w, 1.0f);
}

TEST_F(ScriptTransformTest, TranslateRotateAndLookAt)
{
    Ref<ScriptTransform> mover = Make("Mover");
    mover->set_rotation(Quaternion::Euler(0, 90, 0));
    mover->Translate(Vector3(0, 0, 1), Space::World);
    EXPECT_VECTOR_NEAR(mover->get_position(), 0, 0, 1);
    // Without a space argument the move follows the mover's own axes. It faces +x, so its local z
    // step goes from (0, 0, 1) to (1, 0, 1).
    mover->Translate(Vector3(0, 0, 1));
    EXPECT_VECTOR_NEAR(mover->get_position(), 1, 0, 1);

    mover->Rotate(Vector3(0, 90, 0), Space::Self);
    EXPECT_VECTOR_NEAR(mover->get_forward(), 0, 0, -1);
    // The space matters here: after two quarter turns the mover faces -z, and pitching about the
    // world x axis lifts it to +y. About its own x axis it would end at -y.
    mover->Rotate(Vector3(90, 0, 0), Space::World);
    EXPECT_VECTOR_NEAR(mover->get_forward(), 0, 1, 0);

    Ref<ScriptTransform> looker = Make("Looker");
    // The looker stands on the target, so there is no direction to turn to. The 30 degree start
    // tells an untouched rotation from one reset to the identity, whose dot product would be about
    // 0.97.
    looker->set_rotation(Quaternion::Euler(0, 30, 0));
    const Quaternion before = looker->get_rotation();
    looker->LookAt(Vector3(0, 0, 0), Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(Quaternion::Dot(before, looker->get_rotation()), 1.0f);
    // Straight up along the up vector: (0, 0, 1) turns onto the direction.
    looker->LookAt(Vector3(0, 5, 0), Vector3(0, 1, 0));
    EXPECT_VECTOR_NEAR(looker->get_forward(), 0, 1, 0);
    // The mover stands at (1, 0, 1), so the normalised direction from the origin is (0.707, 0,
    // 0.707). A null target afterwards leaves that rotation alone.
    looker->LookAt(mover, Vector3(0, 1, 0));
    EXPECT_VECTOR_NEAR(looker->get_forward(), 1 / std::sqrt(2.0f), 0, 1 / std::sqrt(2.0f));
    looker->LookAt(Ref<ScriptTransform>(), Vector3(0, 1, 0));
    EXPECT_VECTOR_NEAR(looker->get_forward(), 1 / std::sqrt(2.0f), 0, 1 / std::sqrt(2.0f));
}

TEST_F(ScriptTransformTest, ChildrenSiblingsAndPaths)
{
    Ref<ScriptTransform> root = Make("Root");
    Ref<ScriptTransform> a = Make("A", root.Get());
    Ref<ScriptTransform> b = Make("B", root.Get());
    Ref<ScriptTransform> leaf = Make("Leaf", a.Get());
    // Made inactive so that the path lookups below also prove that inactive objects are found.
    Native(leaf).GetGameObject().SetActive(false);

    EXPECT_EQ(root->get_childCount(), 2);
    EXPECT_EQ(root->GetChild(1), b);
    // Both ends of the range: 2 equals the count, one past the last valid index.
    for (int32_t index : {2, -1})
        EXPECT_EQ(ScriptExceptionOf([&] { root->GetChild(index); }), "VeltoEngine.VeltoException: Transform child out of bounds");
    EXPECT_EQ(a->get_parent(), root);
    EXPECT_EQ(root->get_parent().Get(), nullptr);

    // An empty path yields the start itself and ".." climbs one level. Names match direct children
    // only, with case, so "Leaf" is not found from the root, and an empty segment breaks the path.
    const struct
    {
        Ref<ScriptTransform> from;
        const char* path;
        Ref<ScriptTransform> found;
    } paths[] = {
        {root, "", root}, {a, "..", root}, {root, "A/Leaf", leaf}, {a, "Leaf", leaf}, {leaf, "../../B", b},
        {root, "Leaf", nullptr}, {root, "A//Leaf", nullptr}, {root, "a", nullptr},
    };
    for (const auto& each : paths)
    {
        SCOPED_TRACE(each.path);
        EXPECT_EQ(each.from->Find(ManagedStringNew(each.path)), each.found);
    }

    EXPECT_EQ(root->GetSiblingIndex(), 0);
    root->SetAsLastSibling();
    EXPECT_EQ(root->GetSiblingIndex(), 0);
    b->SetAsLastSibling();
    EXPECT_EQ(root->GetChild(1), b);
    b->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(a->GetSiblingIndex(), 1);

    // A transform is never made a child of its own descendant; a null parent makes a root.
    root->set_parent(leaf);
    EXPECT_EQ(root->get_parent().Get(), nullptr);
    EXPECT_EQ(leaf->get_parent(), a);
    a->set_localPosition(Vector3(5, 0, 0));
    // Detaching without the second argument keeps the world position: the leaf sat at A's (5, 0,
    // 0) and stays there. Reattaching with false keeps the local value instead.
    leaf->SetParent(nullptr);
    EXPECT_EQ(leaf->get_parent().Get(), nullptr);
    EXPECT_VECTOR_NEAR(leaf->get_position(), 5, 0, 0);
    leaf->SetParent(a, false);
    EXPECT_VECTOR_NEAR(leaf->get_localPosition(), 5, 0, 0);

    // The enumerator reads the count on every step.
    std::vector<std::string> walked;
    Ref<ScriptTransform::Enumerator> children = static_cast<ScriptTransform::Enumerator*>(root->GetEnumerator().Get());
    while (children->MoveNext())
    {
        Ref<ScriptTransform> child = static_cast<ScriptTransform*>(children->get_Current().Get());
        walked.push_back(NameOf(child));
        // Added after the first step, this child must still be visited.
        if (walked.size() == 1)
            Make("Late", root.Get());
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"B", "A", "Late"}));
    children->Reset();
    EXPECT_TRUE(children->MoveNext());
    // An enumerator created without a transform has nothing to walk and raises on its first step.
    EXPECT_EQ(ScriptExceptionClassOf([] { ManagedNew<ScriptTransform::Enumerator>()->MoveNext(); }),
              "System.NullReferenceException");
}

TEST_F(ScriptTransformTest, DestroyedTransformsRaise)
{
    Ref<ScriptTransform> gone = Make("Gone");
    // The script object outlives its native half, so later calls must raise instead of touching
    // freed memory. Translate is included because it must fail the same way as the plain getters.
    DestroyObjectWithRules(&Native(gone).GetGameObject(), true);
    EXPECT_EQ(ScriptExceptionOf([&] { gone->get_position(); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { gone->get_childCount(); }), "System.NullReferenceException: ");
    EXPECT_EQ(ScriptExceptionOf([&] { gone->Translate(Vector3(1, 0, 0)); }), "System.NullReferenceException: ");
}
}
