// Tests of the transform hierarchy: pose setters and their notifications, world conversions,
// scale classes, the matrix cache, re-parenting, sibling order, deferred changes, repair and transfers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <unistd.h>

#include "Runtime/ObjectCore/ObjectMemoryPool.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Google Test takes the suite name from the fixture's name, so the alias groups these tests under
// TransformTest while they run on the shared GameObjectTest fixture.
typedef GameObjectTest TransformTest;

Transform& T(GameObject& go)
{
    return go.GetTransform();
}

// Compares axis by axis with an absolute tolerance, so a NaN on any axis fails. The failure is
// reported at the lines in here, not at the caller, so read the printed values to find the check
// that broke.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST_F(TransformTest, SettingTheSameLocalPositionTwiceSendsOneChangeReachingEveryDescendant)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &T(parent));
    GameObject& grandchild = Make("Grandchild", &T(child));
    // Drops whatever the setup recorded, so that the counts below come from the two setters alone.
    Events().clear();

    T(parent).SetLocalPosition(Vector3f(1, 2, 3));
    T(parent).SetLocalPosition(Vector3f(1, 2, 3));
    ASSERT_EQ(1, CountEvents("Changed", &Listener(parent)));
    // The walk visits a transform before its children, so the first event in the log is the
    // parent's, and its value must be the position bit and nothing else. The descendants are
    // checked for that bit only.
    EXPECT_EQ(TransformChangeMask::Position, EventsNamed("Changed")[0].value);
    EXPECT_EQ(1, CountEvents("Changed", &Listener(child)));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(grandchild)));
    for (const TEvent& event : EventsNamed("Changed"))
        EXPECT_TRUE(event.value & TransformChangeMask::Position);
    // Both descendants sit at a local position of zero, so the parent's position comes through
    // unchanged.
    ExpectNear(Vector3f(1, 2, 3), T(grandchild).GetPosition());

    // Pending bits of a deferred change travel with the next notification.
    Events().clear();
    // The deferred setter stores the scale and marks bit 8 as pending without telling anyone. The
    // rotation setter that follows sends its own bit 2 together with the pending one, 10 in all.
    T(parent).SetLocalScaleDeferred(Vector3f(2, 2, 2));
    EXPECT_EQ(0, CountEvents("Changed"));
    T(parent).SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, 1.0f));
    ASSERT_EQ(1, CountEvents("Changed", &Listener(parent)));
    EXPECT_EQ(TransformChangeMask::Rotation | TransformChangeMask::Scale, EventsNamed("Changed")[0].value);
}

// A handler may remove a component or mute the message while the walk is on its way down: the walk
// serves what is left, as the table and the component lists stand at each game object it reaches.
TEST_F(TransformTest, ChangeWalkServesTheListenersThatHandlersLeaveOnTheWay)
{
    GameObject& parent = Make("Parent");
    GameObject& first = Make("First", &T(parent));
    GameObject& second = Make("Second", &T(parent));
    // A second listener on First, placed behind the one it was made with, so that it is still
    // waiting for the message when the first handler runs.
    TListener* extra = static_cast<TListener*>(GameObject::AddComponentByClassID(first, TListener::kClassID, nullptr));
    ASSERT_NE(nullptr, extra);
    // A static can be named in a lambda without being captured. It is assigned in a separate
    // statement because a static's initialiser runs only once per process, which would leave a
    // stale pointer in a repeated run.
    static TListener* s_Removed;
    s_Removed = extra;

    // The first child's own listener removes the extra one behind it.
    Listener(first).onChanged = [](TListener& self) {
        GameObject& go = self.GetGameObject();
        // Removal takes the component out of the list but leaves the object alive: the count below
        // still compares against its address, and the test deletes it itself afterwards.
        go.RemoveComponentAtIndex(go.GetComponentIndex(s_Removed));
    };
    Events().clear();
    T(parent).SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(parent)));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(first)));
    EXPECT_EQ(0, CountEvents("Changed", extra));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(second)));
    // What is left is the transform and the listener the object was made with.
    EXPECT_EQ(2, T(first).GetGameObject().GetComponentCount());
    // The handler has to go before the next change, or it would look up a component that is no
    // longer in the list and is about to be deleted.
    Listener(first).onChanged = nullptr;
    DeleteObject(extra);

    // The parent's listener mutes the message: its children hear nothing of this change, yet their
    // cached matrices are dropped all the same.
    Listener(parent).onChanged = [](TListener&) {
        // The switch is per component class, not per object, so it silences First and Second as
        // well although only the parent's listener throws it.
        GetMessageHandler().SetMessageEnabled(TListener::kClassID, kOnTransformChanged.messageID, false);
    };
    // Fills the cache of Second; without this the check that its cached matrix was dropped would
    // hold for no reason.
    T(second).GetLocalToWorldMatrix();
    Events().clear();
    T(parent).SetLocalPosition(Vector3f(2, 0, 0));
    // The handler's table outlives the test's objects, so the message is switched on again
    // straight after the change, before anything else depends on it.
    GetMessageHandler().SetMessageEnabled(TListener::kClassID, kOnTransformChanged.messageID, true);
    Listener(parent).onChanged = nullptr;
    EXPECT_EQ(1, CountEvents("Changed"));
    // Must be asked before the next line, which fills the cache again. Element 12 is the x
    // translation, and the 2 found there shows that the matrix was rebuilt from the new pose and
    // not taken from the old one.
    EXPECT_FALSE(T(second).HasCachedMatrix());
    EXPECT_FLOAT_EQ(2.0f, T(second).GetLocalToWorldMatrix().m_Data[12]);

    T(parent).SetLocalPosition(Vector3f(3, 0, 0));
    // The log was not cleared in between: one event from the muted change plus three from this
    // one, for the parent, First and Second.
    EXPECT_EQ(4, CountEvents("Changed"));
}

// A handler may also change the hierarchy under the walk: a child it gives the transform being
// visited is reached in the same walk, and a later sibling it takes away is not.
TEST_F(TransformTest, ChangeWalkFollowsTheChildListsAsHandlersLeaveThem)
{
    GameObject& parent = Make("Parent");
    GameObject& first = Make("First", &T(parent));
    GameObject& second = Make("Second", &T(parent));
    GameObject& third = Make("Third", &T(parent));
    GameObject& adopted = Make("Adopted");
    static GameObject* s_Adopted;
    static GameObject* s_Third;
    s_Adopted = &adopted;
    s_Third = &third;
    // Runs while the walk stands at First. The first call lengthens the child list that is visited
    // next, and the second shortens the parent's list while the walk is inside it, from three
    // entries to two.
    Listener(first).onChanged = [](TListener& self) {
        T(*s_Adopted).SetParent(&self.GetGameObject().GetTransform(), SetParentMode::LocalPositionStays);
        T(*s_Third).SetParent(nullptr, SetParentMode::LocalPositionStays);
    };
    Events().clear();
    T(parent).SetLocalPosition(Vector3f(1, 0, 0));
    Listener(first).onChanged = nullptr;

    // The adopted object hears its own re-parenting, then the walk that reaches it below First.
    const std::vector<const Object*> order = {&Listener(parent), &Listener(first),  &Listener(adopted),
                                              &Listener(third),  &Listener(adopted), &Listener(second)};
    const std::vector<TEvent> changed = EventsNamed("Changed");
    // Stops the test when the counts differ, since the loop indexes the log by the expected order.
    ASSERT_EQ(order.size(), changed.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], changed[i].receiver) << i;
    // Event 2 is Adopted's own re-parenting and event 4 is the walk arriving there. The walk must
    // still carry its original mask, so the parent bit of the nested notification may not leak
    // into it.
    EXPECT_TRUE(changed[2].value & TransformChangeMask::Parent);
    EXPECT_EQ(TransformChangeMask::Position, changed[4].value);
    // Third has left and Adopted went below First, so the parent keeps two children. Adopted has a
    // zero local pose and therefore stands where the parent was moved to.
    EXPECT_EQ(&T(first), T(adopted).GetParent());
    EXPECT_EQ(2, T(parent).GetChildrenCount());
    ExpectNear(Vector3f(1, 0, 0), T(adopted).GetPosition());
}

TEST_F(TransformTest, RotationSettersNormaliseAndZeroLengthGivesTheIdentity)
{
    GameObject& go = Make("Rotated");
    // A quaternion of length zero cannot be divided by its length, so the setter has to store the
    // identity in its place.
    T(go).SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf::identity(), T(go).GetLocalRotation());
    T(go).SetLocalRotation(Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(Quaternionf(0, 0, 1, 0), T(go).GetLocalRotation());

    // Three different angles make a mix-up of axes or of rotation order visible. The looser
    // tolerance is in degrees and covers the trip through the quaternion and back.
    T(go).SetLocalEulerAngles(Vector3f(10, 20, 30));
    ExpectNear(Vector3f(10, 20, 30), T(go).GetLocalEulerAngles(), 1e-3f);

    // The local TRS setter reports a scale change only when the scale changed.
    Events().clear();
    // The first call reports 3, position and rotation, although the rotation passed in is the
    // current one. The second changes only the scale and reports 1 + 2 + 8 = 11. The third changes
    // nothing and sends nothing, which leaves two events.
    T(go).SetLocalTRS(Vector3f(1, 0, 0), T(go).GetLocalRotation(), T(go).GetLocalScale());
    T(go).SetLocalTRS(Vector3f(1, 0, 0), T(go).GetLocalRotation(), Vector3f(3, 3, 3));
    T(go).SetLocalTRS(Vector3f(1, 0, 0), T(go).GetLocalRotation(), Vector3f(3, 3, 3));
    std::vector<TEvent> changes = EventsNamed("Changed");
    ASSERT_EQ(2u, changes.size());
    EXPECT_EQ(3, changes[0].value);
    EXPECT_EQ(11, changes[1].value);
}

TEST_F(TransformTest, WorldConversionsFollowThePoseOfEveryAncestor)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &T(parent));
    T(parent).SetLocalPosition(Vector3f(10, 0, 0));
    T(parent).SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, float(M_PI / 2)));
    T(parent).SetLocalScale(Vector3f(2, 2, 2));
    T(child).SetLocalPosition(Vector3f(1, 0, 0));

    // The child's (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and moved to
    // (10, 2, 0). The point one unit further along the child's x axis starts from (2, 0, 0) and
    // ends at (10, 4, 0).
    ExpectNear(Vector3f(10, 2, 0), T(child).GetPosition());
    ExpectNear(Vector3f(10, 4, 0), T(child).TransformPoint(Vector3f(1, 0, 0)));
    ExpectNear(Vector3f(1, 0, 0), T(child).InverseTransformPoint(Vector3f(10, 4, 0)));
    // A direction is only rotated: neither the parent's scale of 2 nor its position shows up in
    // the result.
    ExpectNear(Vector3f(0, 1, 0), T(child).TransformDirection(Vector3f(1, 0, 0)));
    ExpectNear(Vector3f(2, 2, 2), T(child).GetWorldScaleLossy());
    // The pose walk and the matrix are two separate ways to the same position, and they have to
    // agree.
    ExpectNear(T(child).GetPosition(), T(child).GetLocalToWorldMatrix().GetPosition());
    ExpectNear(Vector3f(0, 0, 0), T(child).GetWorldToLocalMatrix().MultiplyPoint3(T(child).GetPosition()));

    // Goes down the same chain in reverse: (10, 6, 0) minus the parent's position is (0, 6, 0),
    // turned back it is (6, 0, 0), and divided by the scale of 2 it gives 3.
    T(child).SetPosition(Vector3f(10, 6, 0));
    ExpectNear(Vector3f(3, 0, 0), T(child).GetLocalPosition());
    T(child).SetRotation(Quaternionf::identity());
    EXPECT_TRUE(CompareApproximately(Quaternionf::identity(), T(child).GetRotation(), 1e-5f));

    // A zero scale axis gives 0 instead of infinity on the way back.
    T(parent).SetLocalScale(Vector3f(0, 1, 1));
    // Relative to the parent the point is (-5, 5, 5), and turned back by 90 degrees it is (5, 5,
    // 5). The x axis would then be 5 / 0, so the zero scale needs its own case.
    const Vector3f back = T(parent).InverseTransformPoint(Vector3f(5, 5, 5));
    EXPECT_EQ(0.0f, back.x);
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y) && std::isfinite(back.z));
}

// The lossy scale is the diagonal of the world scale matrix, bit for bit, zeros' signs included.
TEST_F(TransformTest, LossyScaleOfARootIsTheWorldScaleDiagonalExactly)
{
    GameObject& go = Make("Root");
    const float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();
    // The values on which a shortcut and the full matrix product can part: signed zeros,
    // denormals, a number near the float maximum, infinities and NaN.
    const Vector3f scales[] = {{1, 1, 1},    {-0.0f, 0.0f, -2.5f}, {1e-40f, -1e-40f, 3e38f}, {0, 0, 0},
                               {kInf, 1, 1}, {1, -kInf, kNaN},     {-0.0f, -0.0f, -0.0f}};
    // The identity, the identity with a negative zero in it, the negated identity, which is the
    // same rotation, and one that really turns. A shortcut for unrotated roots has to give exact
    // results for the first three too.
    const Quaternionf rotations[] = {Quaternionf::identity(), Quaternionf(-0.0f, 0.0f, 0.0f, 1.0f),
                                     Quaternionf(0.0f, 0.0f, 0.0f, -1.0f),
                                     AxisAngleToQuaternion(Vector3f::zAxis, 0.3f)};
    for (const Quaternionf& q : rotations)
        for (const Vector3f& s : scales)
        {
            T(go).SetLocalRotationUnnormalized(q);
            T(go).SetLocalScale(s);
            const Vector3f lossy = T(go).GetWorldScaleLossy();
            const Matrix3x3f world = T(go).GetWorldScale();
            // The expected values come from the full world scale matrix and not from the scale
            // that was set, because infinities and NaN spread to other axes once they are
            // multiplied by a rotation.
            const float expected[3] = {world.Get(0, 0), world.Get(1, 1), world.Get(2, 2)};
            const float got[3] = {lossy.x, lossy.y, lossy.z};
            // The bytes are compared because == treats -0 and 0 as equal and a NaN as different
            // from itself.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(0, std::memcmp(&expected[i], &got[i], sizeof(float)))
                    << "axis " << i << " scale " << s.x << "," << s.y << "," << s.z << " rotation w " << q.w;
        }
}

TEST_F(TransformTest, ScaleClassesOfLocalAndCombinedScales)
{
    // Small differences count as equal: 1.00005 passes for 1 and 2.00005 for 2. Three equal
    // negative axes are still non-uniform, and since three is odd they mirror. Two negative axes
    // amount to a rotation, so the odd flag stays off.
    struct Case
    {
        Vector3f scale;
        ScaleClass expected;
    } cases[] = {
        {Vector3f(1, 1.00005f, 1), ScaleClass::None},
        {Vector3f(2, 2.00005f, 2), ScaleClass::Uniform},
        {Vector3f(-2, -2, -2), ScaleClass::NonUniform | ScaleClass::OddNegativeScale},
        {Vector3f(-1, -1, 1), ScaleClass::NonUniform},
        {Vector3f(1, 2, 3), ScaleClass::NonUniform},
        {Vector3f(-1, 2, 3), ScaleClass::NonUniform | ScaleClass::OddNegativeScale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(c.expected), int(Transform::CalculateScaleClass(c.scale))) << c.scale.x << " " << c.scale.y;

    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &T(parent));
    // Each transform mirrors one axis. Along the chain the two mirrors cancel, so the child
    // reports no odd negative scale, while the parent alone still does. OR-ing the flags together
    // would get the child wrong; the parity has to be counted.
    T(parent).SetLocalScale(Vector3f(1, -1, 1));
    T(child).SetLocalScale(Vector3f(-1, 1, 1));
    Matrix4x4f matrix;
    EXPECT_EQ(int(ScaleClass::NonUniform), int(T(child).CalculateLocalToWorldMatrix(matrix)));
    EXPECT_EQ(int(ScaleClass::NonUniform | ScaleClass::OddNegativeScale), int(T(parent).CalculateLocalToWorldMatrix(matrix)));
    EXPECT_EQ(int(ScaleClass::NonUniform), int(T(child).CombineScaleClass()));
}

TEST_F(TransformTest, FortyDeepChainMatchesTheLevelByLevelProductAndCachesThirtyTwoLevels)
{
    std::vector<Transform*> chain;
    for (int i = 0; i < 40; ++i)
    {
        GameObject& go = Make("Link", chain.empty() ? nullptr : chain.back());
        Transform& t = T(go);
        // Position, axis, angle and scale repeat with different periods, so neighbouring links
        // differ and a skipped or swapped level shows in the product. Links 0, 7, 14, 21, 28 and
        // 35 get the non-uniform scale.
        t.SetLocalPosition(Vector3f(float(i % 3), 1, 0.5f));
        t.SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, float(i % 5), 2)), 0.1f * float(i)));
        t.SetLocalScale(i % 7 == 0 ? Vector3f(1.1f, 0.9f, 1) : Vector3f::one);
        chain.push_back(&t);
    }
    // The pattern of cached levels checked below only holds if no link starts out with a cached
    // matrix, so the whole chain is invalidated from its root.
    chain[0]->InvalidateWorldMatrixCache();

    // The product runs from the root to the leaf with the parent on the left, starting from a
    // default-constructed matrix that has to be the identity.
    Matrix4x4f expected;
    for (Transform* t : chain)
    {
        Matrix4x4f local;
        local.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        expected = expected * local;
    }
    Matrix4x4f actual;
    chain.back()->CalculateLocalToWorldMatrix(actual);
    // Forty products in a different grouping round differently, hence the wide tolerance.
    EXPECT_TRUE(CompareApproximately(expected, actual, 1e-3f));

    // The leaf and its 30 nearest ancestors, then the 31st ancestor alone.
    for (int depth = 0; depth < 40; ++depth)
    {
        // The leaf has depth 39, so depths 9 to 39 are the 31 transforms of one pass and depth 8
        // is the ancestor that pass builds on. Depths 0 to 7 stay uncached, which makes 32 cached
        // levels.
        const bool cached = depth >= 39 - 30 || depth == 39 - 31;
        EXPECT_EQ(cached, chain[size_t(depth)]->HasCachedMatrix()) << depth;
    }
    Matrix4x4f again;
    chain.back()->CalculateLocalToWorldMatrix(again);
    // A tolerance of zero: with its cache filled, the second call must return the very same
    // matrix.
    EXPECT_TRUE(CompareApproximately(actual, again, 0.0f));

    // A change invalidates the changed subtree only.
    chain[20]->SetLocalPosition(Vector3f(5, 5, 5));
    // Link 20 and everything below it lose their matrices. Link 19 lies above the change and was
    // among the cached levels, so it has to keep its own.
    EXPECT_FALSE(chain.back()->HasCachedMatrix());
    EXPECT_TRUE(chain[19]->HasCachedMatrix());
}

TEST_F(TransformTest, SetParentRefusesWithoutChangeAndKeepsTheWorldPoseWhenAsked)
{
    GameObject& a = Make("A");
    GameObject& b = Make("B", &T(a));
    GameObject& other = Make("Other");
    T(a).SetLocalPosition(Vector3f(1, 2, 3));
    T(b).SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f));
    T(other).SetLocalPosition(Vector3f(-4, 0, 1));
    T(other).SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 1.0f));
    T(other).SetLocalScale(Vector3f(2, 2, 2));
    Events().clear();

    // Asking for the parent it already has succeeds without an event. A descendant or the
    // transform itself as the new parent would close a loop and is refused, also without an event.
    EXPECT_TRUE(T(b).SetParent(&T(a)));
    EXPECT_FALSE(T(a).SetParent(&T(b)));
    EXPECT_FALSE(T(a).SetParent(&T(a)));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(&T(a), T(b).GetParent());

    // The world pose is read before the move, to compare with afterwards. The new parent scales by
    // 2 on all axes, so the world scale can be kept exactly, with a local scale of 0.5; a rotated
    // non-uniform parent would bring in skew.
    const Vector3f position = T(b).GetPosition();
    const Quaternionf rotation = T(b).GetRotation();
    const Vector3f scale = T(b).GetWorldScaleLossy();
    EXPECT_TRUE(T(b).SetParent(&T(other), SetParentMode::WorldPositionStays));
    EXPECT_EQ(&T(other), T(b).GetParent());
    ExpectNear(position, T(b).GetPosition());
    EXPECT_TRUE(CompareApproximately(rotation, T(b).GetRotation(), 1e-4f));
    ExpectNear(scale, T(b).GetWorldScaleLossy());
    EXPECT_EQ(1, CountEvents("ChildrenChanged", &Listener(a)));
    EXPECT_EQ(1, CountEvents("ChildrenChanged", &Listener(other)));
    const int before = int(std::find_if(Events().begin(), Events().end(), [](const TEvent& e) {
                           return e.what == "BeforeParent";
                       }) - Events().begin());
    const int after = int(std::find_if(Events().begin(), Events().end(), [](const TEvent& e) {
                          return e.what == "ParentChanged";
                      }) - Events().begin());
    // The announcement has to come while the old parent is still in place, so its position in the
    // log must be ahead of the parent change.
    EXPECT_LT(before, after);
    EXPECT_EQ(&Listener(b), Events()[size_t(before)].receiver);
    // Points into the event log, so it is valid only until the log changes. If there are several
    // matches the last one wins.
    const TEvent* moved = nullptr;
    for (const TEvent& event : Events())
        if (event.what == "Changed" && event.receiver == &Listener(b))
            moved = &event;
    ASSERT_NE(nullptr, moved);
    // The world pose stayed, so only the parent bit is sent, with no pose bits.
    EXPECT_EQ(TransformChangeMask::Parent, moved->value);

    // Keeping the local pose instead.
    const Vector3f local = T(b).GetLocalPosition();
    Events().clear();
    EXPECT_TRUE(T(b).SetParent(nullptr, SetParentMode::LocalPositionStays));
    // Without a parent the local position is the world position, so the comparison can be exact.
    EXPECT_EQ(local, T(b).GetPosition());
    // 1 + 2 + 8 + 32: with the local pose kept, the world position, rotation and scale may all
    // have moved along with the parent.
    EXPECT_EQ(43, EventsNamed("Changed")[0].value);
    EXPECT_EQ(0, T(other).GetChildrenCount());
}

TEST_F(TransformTest, SetParentDuringTheParentsActivationLogsOnceAndFails)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &T(parent));
    static GameObject* s_Mover;
    s_Mover = &Make("Mover");
    // Runs in the middle of the parent's deactivation. Gaining a child at that point would change
    // the list being worked through, so SetParent has to refuse.
    Listener(child).onDeactivate = [](TListener& self) {
        Transform* parentTransform = self.GetGameObject().GetTransform().GetParent();
        EXPECT_FALSE(s_Mover->GetTransform().SetParent(parentTransform));
    };
    // Has to exist before the deactivation starts, because the message is logged from inside it.
    TestConsoleCapture console;
    parent.SetActive(false);
    EXPECT_EQ(1, console.CountContaining("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(nullptr, T(*s_Mover).GetParent());
    Listener(child).onDeactivate = nullptr;
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDeactivatesTheSubtree)
{
    GameObject& sleeping = Make("Sleeping");
    sleeping.SetActive(false);
    GameObject& moved = Make("Moved");
    Events().clear();
    T(moved).SetParent(&T(sleeping));
    EXPECT_FALSE(moved.IsActive());
    EXPECT_EQ(1, CountEvents("Deactivate", &Listener(moved)));
    // The object's own active flag was not touched by the move, so leaving the inactive parent is
    // enough to make it active again.
    T(moved).SetParent(nullptr);
    EXPECT_TRUE(moved.IsActive());
}

// A new parent of the same activity wakes and deactivates nothing, and the subtree's states stay
// right for the next change; an inactive one still deactivates the whole subtree.
TEST_F(TransformTest, ReparentingBetweenParentsOfTheSameActivityWakesNothing)
{
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    GameObject& sleeping = Make("Sleeping");
    sleeping.SetActive(false);
    GameObject& moved = Make("Moved", &T(a));
    GameObject& child = Make("Child", &T(moved));
    Events().clear();
    T(moved).SetParent(&T(b));
    EXPECT_EQ(0, CountEvents("Awake"));
    EXPECT_EQ(0, CountEvents("Deactivate"));
    EXPECT_TRUE(child.IsActive());
    T(moved).SetParent(&T(sleeping));
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(1, CountEvents("Deactivate", &Listener(child)));
    GameObject& alsoSleeping = Make("AlsoSleeping");
    alsoSleeping.SetActive(false);
    // Clears the deactivation of AlsoSleeping itself, which would otherwise be counted in the sum
    // below.
    Events().clear();
    T(moved).SetParent(&T(alsoSleeping));
    EXPECT_EQ(0, CountEvents("Awake") + CountEvents("Deactivate"));
    // As a root the subtree is active again. Exactly one awake for the child shows that its state
    // was still known to be inactive after the silent move between the two inactive parents.
    T(moved).SetParent(nullptr);
    EXPECT_TRUE(child.IsActive());
    EXPECT_EQ(1, CountEvents("Awake", &Listener(child)));
}

TEST_F(TransformTest, SiblingIndexMovesToTheEndForOutOfRangeIndicesAndSendsNothingWhenInPlace)
{
    GameObject& parent = Make("Parent");
    GameObject& a = Make("A", &T(parent));
    GameObject& b = Make("B", &T(parent));
    GameObject& c = Make("C", &T(parent));
    Events().clear();
    // B already has index 1, so nothing is sent, although notification was asked for.
    T(b).SetSiblingIndex(1, true);
    EXPECT_TRUE(Events().empty());

    // The order goes from A B C to B C A, then to C A B with the huge index, and with index 0 to B
    // C A. Negative and too large indices both mean the end.
    T(a).SetSiblingIndex(-1, true);
    EXPECT_EQ(2, T(a).GetSiblingIndex());
    T(b).SetSiblingIndex(0x7FFFFFFF, true);
    EXPECT_EQ(2, T(b).GetSiblingIndex());
    T(b).SetSiblingIndex(0, true);
    EXPECT_EQ(0, T(b).GetSiblingIndex());
    EXPECT_EQ(&T(b), &T(parent).GetChild(0));
    EXPECT_EQ(&T(c), &T(parent).GetChild(1));
    EXPECT_EQ(&T(a), &T(parent).GetChild(2));
    EXPECT_EQ(0, CountEvents("ChildrenChanged"));
    // A moved once and B twice. The parent hears no change of its children, since only their order
    // is different.
    EXPECT_EQ(3, CountEvents("Changed", &Listener(b)) + CountEvents("Changed", &Listener(a)));
    EXPECT_TRUE(EventsNamed("Changed")[0].value & TransformChangeMask::SiblingOrder);
    // A root has no sibling list to search, and its index is 0.
    EXPECT_EQ(0, T(parent).GetSiblingIndex());
}

TEST_F(TransformTest, PendingChangesAreSentOncePerChangedSubtree)
{
    GameObject& root = Make("Root");
    GameObject& a = Make("A", &T(root));
    GameObject& b = Make("B", &T(root));
    GameObject& a1 = Make("A1", &T(a));
    Events().clear();

    T(a).SetLocalPositionDeferred(Vector3f(1, 0, 0));
    T(a1).SetLocalPositionDeferred(Vector3f(0, 1, 0));
    // Neither call marks anything: the move is too small to count as a difference, and the
    // quaternion (0, 0, 0, -1) is the same rotation as the identity.
    T(b).SetLocalPositionDeferred(Vector3f(0.000001f, 0, 0));
    T(b).SetLocalRotationDeferred(Quaternionf(0, 0, 0, -1));
    EXPECT_EQ(0, T(b).GetPendingChangeMask());
    // A's change reaches A1 in the same walk, so A1's own pending bits have to go out with it and
    // be cleared, or A1 would be told twice. The root and B have nothing pending and hear nothing.
    T(root).SendPendingTransformChanged();
    EXPECT_EQ(0, CountEvents("Changed", &Listener(root)));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(a)));
    EXPECT_EQ(1, CountEvents("Changed", &Listener(a1)));
    EXPECT_EQ(0, CountEvents("Changed", &Listener(b)));
    EXPECT_EQ(0, T(a1).GetPendingChangeMask());
    ExpectNear(Vector3f(1, 1, 0), T(a1).GetPosition());
}

TEST_F(TransformTest, RepairDropsDuplicateNullAndForeignChildrenAndNonFinitePoseValues)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &T(parent));
    GameObject& stranger = Make("Stranger");

    // Build the broken list through a read: three links to the child, a missing one and a stranger.
    Bytes bytes = WriteToBytes(T(parent));
    Transform* loaded = Object::Produce<Transform>();
    {
        Bytes broken(MemoryLabel::TempAlloc);
        // Keeps the game object reference of 12 bytes and the pose of 16 + 12 + 12 bytes, and
        // drops the children and the father, which are written anew below.
        broken.assign(bytes.data(), bytes.data() + 12 + 40);
        // Detached, so the component's own check has nothing to fix.
        memset(broken.data(), 0, 12);
        // Appends the bytes of the value and fills up with zeros, so a reference can be written as
        // a 4-byte id followed by 8 zero bytes.
        auto append = [&](int32_t value, int size) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
            for (int i = 0; i < size; ++i)
                broken.push_back(i < 4 ? p[i] : uint8_t(0));
        };
        // The child count has to match the five ids in the loop, or the father would be read from
        // the wrong place.
        append(5, 4);
        for (int32_t id : {T(child).GetInstanceID(), T(child).GetInstanceID(), 987654, T(stranger).GetInstanceID(),
                           T(child).GetInstanceID()})
        {
            append(id, 4);
            append(0, 8);
        }
        append(0, 4);
        append(0, 8);
        float nan = NAN;
        // Offset 28 lies behind the game object reference and the rotation: the x of the local
        // position.
        memcpy(broken.data() + 12 + 16, &nan, 4);
        ReadFromBytes<StreamRead>(broken, *loaded);
    }
    // The read itself repairs nothing and keeps all five links, even the one without an object.
    ASSERT_EQ(5, loaded->GetChildrenCount());
    TestConsoleCapture console;
    // The child points at its real parent, so every link of it here is foreign.
    T(child).LinkToParent(loaded);
    // More than one link to the child must still be left after this, since the duplicate message
    // is expected below.
    loaded->RemoveChildEntry(&T(child));
    loaded->CheckConsistency();
    EXPECT_EQ(1, console.CountContaining("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1, console.CountContaining("CheckConsistency: Transform child has another parent"));
    EXPECT_EQ(1, console.CountContaining("linked multiple times to parent; removed extraneous links from parent"));
    ASSERT_EQ(1, loaded->GetChildrenCount());
    EXPECT_EQ(&T(child), &loaded->GetChild(0));
    EXPECT_EQ(0.0f, loaded->GetLocalPosition().x);
    // Gives the child back to its real parent before the loaded transform is deleted, so that it
    // does not keep pointing at it.
    T(child).LinkToParent(&T(parent));
    DeleteObject(loaded);
}

TEST_F(TransformTest, RepairBreaksAParentLoopOfDamagedData)
{
    Transform* a = Object::Produce<Transform>();
    Transform* b = Object::Produce<Transform>();
    Transform* c = Object::Produce<Transform>();
    a->LinkToParent(b);
    b->LinkToParent(c);
    c->LinkToParent(b);
    // c -> b -> c is the loop; a hangs below it.
    TestConsoleCapture console;
    // A walk up from A enters the loop but does not come back to A, so the check has to end
    // without a finding and leave A's parent alone.
    a->CheckConsistency();
    EXPECT_EQ(b, a->GetParent());
    // B is its own ancestor and is detached, which opens the loop. C is checked afterwards, finds
    // a chain that ends at B and keeps its parent, so there is one message; in the other order C
    // would be the one detached.
    b->CheckConsistency();
    c->CheckConsistency();
    EXPECT_EQ(1, console.CountContaining("CheckConsistency: Transform is its own ancestor; detached from its parent"));
    EXPECT_EQ(nullptr, b->GetParent());
    EXPECT_EQ(b, c->GetParent());
    EXPECT_EQ(1, GetTransformDepth(*a));
    for (Transform* t : {a, b, c})
        DeleteObject(t);
}

TEST_F(TransformTest, TransformRoundTripsItsPoseAndHierarchyThroughTheStreamKinds)
{
    GameObject& parent = Make("Parent");
    GameObject& a = Make("A", &T(parent));
    GameObject& b = Make("B", &T(parent));
    GameObject& grand = Make("Grand", &T(parent));
    T(grand).SetParent(&T(a));
    T(a).SetLocalPosition(Vector3f(1, 2, 3));
    // 0.36 + 0.64 = 1, so the rotation already has unit length and can be compared exactly after
    // the trip.
    T(a).SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    T(a).SetLocalScale(Vector3f(2, 3, 4));

    Bytes bytes = WriteToBytes(T(a));
    // Game object 12, rotation 16, position 12, scale 12, child count 4, one child reference 12
    // and father 12: 80 bytes.
    EXPECT_EQ(uint64_t(12 + 16 + 12 + 12 + 4 + 12 * 1 + 12), bytes.size());
    Transform* read = Object::Produce<Transform>();
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, *read));
    EXPECT_EQ(&a, read->GetGameObjectPtr());
    EXPECT_EQ(Vector3f(1, 2, 3), read->GetLocalPosition());
    EXPECT_EQ(Quaternionf(0, 0.6f, 0, 0.8f), read->GetLocalRotation());
    EXPECT_EQ(Vector3f(2, 3, 4), read->GetLocalScale());
    // The scale class is not among the stored bytes, so reading has to work it out again from the
    // scale.
    EXPECT_EQ(int(ScaleClass::NonUniform), int(read->GetLocalScaleClass()));
    ASSERT_EQ(1, read->GetChildrenCount());
    EXPECT_EQ(&T(grand), &read->GetChild(0));
    EXPECT_EQ(&T(parent), read->GetParent());

    TypeTree tree;
    GenerateTypeTreeOfObject(T(b), tree, 0);
    // The field order of the stored form: rotation comes before position, unlike in the setters'
    // arguments.
    const char* names[] = {"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children", "m_Father"};
    const char* types[] = {"PPtr<GameObject>", "Quaternionf", "Vector3f", "Vector3f", "vector", "PPtr<Transform>"};
    TypeTreeIterator field = tree.Root().Children();
    for (int i = 0; i < 6; ++i, field = field.Next())
    {
        // Ends the test if the tree has fewer fields than expected, before a missing one is asked
        // for its name.
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
    }
    EXPECT_STREQ("Transform", tree.Root().Type());

    // The converting read over the generated tree gives the same transform.
    Transform* converted = Object::Produce<Transform>();
    // The tree is generated again from A, the transform whose bytes are about to be read; until
    // here it described B.
    GenerateTypeTreeOfObject(T(a), tree, 0);
    BlockedByteStream stream(bytes);
    ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    ConvertingReadObject(*converted, transfer);
    EXPECT_EQ(Vector3f(2, 3, 4), converted->GetLocalScale());
    EXPECT_EQ(&T(parent), converted->GetParent());

    // Cloning leaves the links out.
    EXPECT_EQ(uint64_t(40), WriteToBytes(T(a), kTransferSkipsHierarchyReferences).size());
    DeleteObject(read);
    DeleteObject(converted);
}

TEST_F(TransformTest, WorldScaleMatrixIsTheIdentityWithoutScale)
{
    GameObject& go = Make("Scaled");
    T(go).SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.3f));
    Matrix4x4f matrix;
    T(go).GetWorldScaleMatrix(matrix);
    // The rotation has to cancel out completely, since this matrix holds only the scale.
    EXPECT_TRUE(matrix.IsIdentity());
    T(go).SetLocalScale(Vector3f(2, 3, 4));
    T(go).SetLocalPosition(Vector3f(7, 8, 9));
    // For an unparented transform the diagonal is the local scale. The position of (7, 8, 9) must
    // not appear, so the translation element is exactly 0.
    EXPECT_EQ(int(ScaleClass::NonUniform), int(T(go).GetWorldScaleMatrix(matrix)));
    EXPECT_NEAR(2.0f, matrix.Get(0, 0), 1e-4f);
    EXPECT_NEAR(3.0f, matrix.Get(1, 1), 1e-4f);
    EXPECT_NEAR(4.0f, matrix.Get(2, 2), 1e-4f);
    EXPECT_EQ(0.0f, matrix[12]);
}
} // namespace

TEST_F(TransformTest, ChildrenAreReadFromTheActiveResourceImageWhenOneIsSelected)
{
    GameObject& first = Make("First");
    GameObject& second = Make("Second");
    // The image holds the two child references in their stored form, after 4 bytes of other data.
    Bytes image(MemoryLabel::TempAlloc);
    // Writes the low byte first. Shifting a 64-bit value by 64 or more is undefined, so bytes past
    // the eighth are written as plain zeros.
    auto append = [](Bytes& out, int64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out.push_back(i < 8 ? uint8_t(uint64_t(value) >> (8 * i)) : uint8_t(0));
    };
    // These four bytes give the children a nonzero offset, so a reader that ignored the offset
    // would pick up wrong ids.
    append(image, 0x7777, 4);
    for (GameObject* child : {&first, &second})
    {
        append(image, T(*child).GetInstanceID(), 4);
        append(image, 0, 8);
    }
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    const std::string path = (std::filesystem::temp_directory_path() / ("velto-transform-children-" + std::to_string(getpid()) + ".resS")).string();
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(image.data(), 1, image.size(), file);
    // Closing writes out the buffered bytes, which has to happen before the image is made from the
    // path.
    fclose(file);
    ResourceImage resource(path, false);
    ResourceImage* images[kResourceImageCount] = {&resource, nullptr, nullptr};

    // Game object, pose, then {byte count, offset} where the children would be, then the father.
    Bytes stored(MemoryLabel::TempAlloc);
    append(stored, 0, 12);
    // Ten floats in stored order: the identity rotation, a zero position and a scale of one.
    for (float value : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        append(stored, bits, 4);
    }
    // Two references of 12 bytes each, starting at offset 4 of the image.
    append(stored, 24, 4);
    append(stored, 4, 4);
    append(stored, 0, 12);

    Transform* read = Object::Produce<Transform>();
    BlockedByteStream stream(stored);
    StreamRead transfer(0);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, stored.size());
    transfer.GetCachedReader().SetResourceImages(images);
    // The selection has to be made before the transfer, as it decides whether the children are
    // read from the stream or through the count and offset.
    transfer.GetCachedReader().SetActiveResourceImage(0);
    transfer.Transfer(*read, "Base");
    // Every stored byte was used, so the pair was read in place of a child list and the father
    // after it was found where it belongs.
    EXPECT_EQ(stored.size(), transfer.GetCachedReader().End());
    ASSERT_EQ(2, read->GetChildrenCount());
    EXPECT_EQ(&T(first), &read->GetChild(0));
    EXPECT_EQ(&T(second), &read->GetChild(1));
    EXPECT_EQ(nullptr, read->GetParent());
    // The selection is used up by the one array, and whatever is read next comes from the stream
    // again.
    EXPECT_EQ(nullptr, transfer.GetCachedReader().GetActiveResourceImage());
    // Both links are taken out first, so that the transform is deleted without any children.
    read->RemoveChildEntry(&T(first));
    read->RemoveChildEntry(&T(second));
    DeleteObject(read);
    std::filesystem::remove(path);
}

TEST_F(TransformTest, TransformsLiveInTheirPoolAndAFreedOneIsTheNextHandedOut)
{
    GameObject& first = Make("first");
    ObjectMemoryPool* pool = GetClassMemoryPool(Transform::kClassID);
    ASSERT_NE(nullptr, pool);
    EXPECT_TRUE(pool->Contains(&T(first)));
    // The game object and a transform made outside the factory are heap memory.
    EXPECT_FALSE(pool->Contains(&first));
    Transform* outside = VELTO_NEW(Transform, MemoryLabel::BaseObject)(MemoryLabel::BaseObject);
    EXPECT_FALSE(pool->Contains(outside));
    // An object made outside the factory is given its instance ID by hand before it goes to
    // DeleteObject.
    Object::AllocateInstanceID(outside);
    DeleteObject(outside);

    // The list of component names ends with the null pointer.
    GameObject& second = CreateGameObjectWithComponents("second", "Transform", nullptr);
    // Kept for its address only; the transform behind it is gone after the next line.
    const Transform* freed = &T(second);
    DestroyGameObjectHierarchy(second);
    // Nothing else may create a transform between the destruction and this call, or that one would
    // get the freed slot.
    GameObject& third = Make("third");
    EXPECT_EQ(freed, &T(third));
}
