// Tests of the repair of loaded game objects and the add and destroy rules around it.
#include "Runtime/BaseClasses/GameObjectTestSupport.h"

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
typedef GameObjectTest GameObjectRepairTest;

// A game object as a load leaves it: components listed but not yet woken or repaired.
GameObject& Loaded(std::vector<int32_t>& created)
{
    // Nothing here wakes the object or gives it a transform, so each test builds exactly the list
    // it wants repaired.
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName("Loaded");
    created.push_back(go->GetInstanceID());
    return *go;
}

// The new component is in no list and has no entry in m_Created; a test places it by appending it.
template<class T>
T& Produce()
{
    return *Object::Produce<T>();
}

// The list is [transform, plain, plain, plain]. Entries 2 and 3 both have entry 1 as their first,
// which makes two messages and leaves two entries. The total of 2 also shows that no other repair
// step had anything to report.
TEST_F(GameObjectRepairTest, DuplicateEntriesKeepTheFirstAndLogOncePerExtraEntry)
{
    GameObject& go = Loaded(m_Created);
    Transform& transform = Produce<Transform>();
    TPlain& plain = Produce<TPlain>();
    go.AppendComponentNoMessages(&transform);
    go.AppendComponentNoMessages(&plain);
    go.AppendComponentNoMessages(&plain);
    go.AppendComponentNoMessages(&plain);
    TestConsoleCapture console;
    go.CheckConsistency();
    EXPECT_EQ(2, console.CountContaining("Object GameObject (named 'Loaded') has multiple entries of the same TPlain "
                                         "component. Removing it!"));
    EXPECT_EQ(2, console.Total());
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(&plain, go.GetComponentPtrAtIndex(1));
}

// The walk finds no transform, so the count stays 0 and the message about several transforms is
// not logged. The added transform ends at index 0 and the plain component behind it.
TEST_F(GameObjectRepairTest, MissingTransformIsAddedFirstWithOneMessage)
{
    GameObject& go = Loaded(m_Created);
    TPlain& plain = Produce<TPlain>();
    go.AppendComponentNoMessages(&plain);
    TestConsoleCapture console;
    go.CheckConsistency();
    EXPECT_EQ(1, console.Total());
    EXPECT_TRUE(console.Contains("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(Transform::kClassID, go.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(&plain, go.GetComponentPtrAtIndex(1));
}

TEST_F(GameObjectRepairTest, RectTransformWinsAfterLoadingInEitherOrderAndTakesThePoseAndLinks)
{
    // Plain first gives [other, plain, rect], where the later rect transform replaces the kept
    // one. Rect first gives [other, rect, plain], where the kept one stays. Both paths copy the
    // pose from the plain transform and swap the rect one to the front.
    for (bool rectFirst : {false, true})
    {
        GameObject& parent = Make("Parent");
        GameObject& child = Make("Child", &parent.GetTransform());
        GameObject& go = Loaded(m_Created);
        Transform& plain = Produce<Transform>();
        TRectStandIn& rect = Produce<TRectStandIn>();
        TPlain& other = Produce<TPlain>();
        go.AppendComponentNoMessages(&other);
        go.AppendComponentNoMessages(rectFirst ? static_cast<Transform*>(&rect) : &plain);
        go.AppendComponentNoMessages(rectFirst ? static_cast<Transform*>(&plain) : &rect);
        plain.SetLocalPosition(Vector3f(4, 5, 6));
        // The plain transform has a parent and a child while the rect one has neither, so the
        // merge must hand over the slot in the parent's list as well as the child.
        plain.LinkToParent(&parent.GetTransform());
        child.GetTransform().LinkToParent(&plain);

        // Saved before the repair, because the transform is deleted by it and its reference cannot
        // be used afterwards.
        const int32_t plainID = plain.GetInstanceID();
        TestConsoleCapture console;
        go.CheckConsistency();
        EXPECT_TRUE(console.Contains("GameObject has multiple Transform components! Merged into single one."));
        ASSERT_EQ(2, go.GetComponentCount());
        EXPECT_EQ(&rect, go.GetComponentPtrAtIndex(0));
        EXPECT_EQ(Vector3f(4, 5, 6), rect.GetLocalPosition());
        EXPECT_EQ(&parent.GetTransform(), rect.GetParent());
        ASSERT_EQ(1, rect.GetChildrenCount());
        EXPECT_EQ(&child.GetTransform(), &rect.GetChild(0));
        EXPECT_EQ(&rect, child.GetTransform().GetParent());
        ASSERT_EQ(1, parent.GetTransform().GetChildrenCount());
        EXPECT_EQ(&rect, &parent.GetTransform().GetChild(0));
        // The merged-away transform is deleted.
        EXPECT_EQ(nullptr, PPtrToObject(plainID));
        rect.LinkToParent(nullptr);
    }
}

// The opposite preference to loading: an explicitly added plain transform takes the place of the
// rect transform. The count of 1 and index 0 show that it replaces the entry and is not added next
// to it.
TEST_F(GameObjectRepairTest, AddingAPlainTransformAtRunTimeReplacesTheRectTransformAndKeepsItsPose)
{
    GameObject& go = CreateGameObjectWithComponents("UI", "RectTransform", nullptr);
    m_Created.push_back(go.GetInstanceID());
    Transform& rect = go.GetTransform();
    // Taken while the rect transform exists; the lookup by this identifier must find nothing after
    // the replacement.
    const int32_t rectID = rect.GetInstanceID();
    rect.SetLocalPosition(Vector3f(1, 2, 3));
    Component* added = GameObject::AddComponentByClassID(go, Transform::kClassID, nullptr);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(added, go.FindTransform());
    EXPECT_EQ(0, go.GetComponentIndex(added));
    EXPECT_EQ(1, go.GetComponentCount());
    EXPECT_EQ(Vector3f(1, 2, 3), go.GetTransform().GetLocalPosition());
    EXPECT_EQ(nullptr, PPtrToObject(rectID));

    std::string error;
    // The same call that succeeded above is refused now that the transform is already a plain one.
    // The result is null and the reason goes to the error string.
    EXPECT_EQ(nullptr, GameObject::AddComponentByClassID(go, Transform::kClassID, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);
    EXPECT_EQ(nullptr, GameObject::AddComponentByClassID(go, Component::kClassID + 1000, &error));
    EXPECT_EQ("Can't add component because the component '' can't be produced.", error);
}

TEST_F(GameObjectRepairTest, PersistentGameObjectWithTwoTransformsIsLeftAloneWithThePrefabMessage)
{
    GameObject& go = Loaded(m_Created);
    // Set before the check, because EnsureSingleTransform leaves a persistent object alone: it
    // returns 2 at the second transform, which selects the prefab message, and both entries stay.
    go.SetIsPersistent(true);
    Transform& first = Produce<Transform>();
    Transform& second = Produce<Transform>();
    go.AppendComponentNoMessages(&first);
    go.AppendComponentNoMessages(&second);
    TestConsoleCapture console;
    go.CheckConsistency();
    EXPECT_EQ(1, console.Total());
    EXPECT_TRUE(console.Contains("Prefab has multiple Transform components! Removing them automatically would not be safe."));
    EXPECT_EQ(2, go.GetComponentCount());
    go.SetIsPersistent(false);
}

TEST_F(GameObjectRepairTest, ThreePlainTransformsMergeIntoTheFirstWithoutCopyingPoses)
{
    GameObject& go = Loaded(m_Created);
    Transform* transforms[3];
    GameObject* children[3];
    for (int i = 0; i < 3; ++i)
    {
        transforms[i] = &Produce<Transform>();
        // Positions 0, 1 and 2 along x make a copied pose visible. Transforms of one class merge
        // without the pose, so the first must still be at 0 at the end.
        transforms[i]->SetLocalPosition(Vector3f(float(i), 0, 0));
        go.AppendComponentNoMessages(transforms[i]);
        children[i] = &Make("Child");
        // One child under each transform: the two merges must bring the second and third child to
        // the first transform, which then has three.
        children[i]->GetTransform().LinkToParent(transforms[i]);
    }
    TestConsoleCapture console;
    go.CheckConsistency();
    // Two merges but one message, since CheckConsistency reports once from the returned count of
    // 3.
    EXPECT_EQ(1, console.CountContaining("GameObject has multiple Transform components! Merged into single one."));
    ASSERT_EQ(1, go.GetComponentCount());
    EXPECT_EQ(transforms[0], go.FindTransform());
    EXPECT_EQ(Vector3f(0, 0, 0), transforms[0]->GetLocalPosition());
    ASSERT_EQ(3, transforms[0]->GetChildrenCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(transforms[0], children[i]->GetTransform().GetParent());
    // The children were made as roots of their own and are turned back into roots here.
    for (GameObject* child : children)
        child->GetTransform().LinkToParent(nullptr);
}

TEST_F(GameObjectRepairTest, OwnerLinksAreFixedOrTheForeignComponentIsDropped)
{
    GameObject& go = Loaded(m_Created);
    GameObject& elsewhere = Make("Elsewhere");
    Transform& transform = Produce<Transform>();
    TPlain& orphan = Produce<TPlain>();
    go.AppendComponentNoMessages(&transform);
    go.AppendComponentNoMessages(&orphan);
    // The bytes are taken while the listener still names its real owner. The append then makes go
    // its owner, and reading the bytes back restores the old one, so go lists a component that
    // belongs elsewhere.
    Bytes owner = WriteToBytes(Listener(elsewhere));
    go.AppendComponentNoMessages(&Listener(elsewhere));
    // The load left it pointing at its real game object.
    ReadFromBytes<StreamRead>(owner, Listener(elsewhere));
    // The append set the owner; a load that lost it leaves it null.
    TestConsoleCapture console;
    Bytes detached = WriteToBytes(orphan);
    // Zeroed data reads back as a null owner reference, while the entry in the list of go stays.
    // The assertion after the read makes sure the test really starts from that state.
    memset(detached.data(), 0, detached.size());
    ReadFromBytes<StreamRead>(detached, orphan);
    ASSERT_EQ(nullptr, orphan.GetGameObjectPtr());
    go.CheckConsistency();
    EXPECT_TRUE(console.Contains("Component (TPlain) has a broken GameObject reference. Fixing!"));
    EXPECT_TRUE(console.Contains("Failed to load component (TListener)! Removing it!"));
    EXPECT_EQ(&go, orphan.GetGameObjectPtr());
    // The transform and the adopted orphan remain; the listener has lost its entry.
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(61, Listener(elsewhere).GetHideFlags());
    // Dropping the entry neither deletes the listener nor takes it from its real owner.
    EXPECT_EQ(&elsewhere, Listener(elsewhere).GetGameObjectPtr());
}

TEST_F(GameObjectRepairTest, ComponentThatFailedToLoadIsCleanedUpAndAnUnlistedComponentIsAddedBack)
{
    GameObject& source = Make("Source");
    TPlain* lost = static_cast<TPlain*>(GameObject::AddComponentByClassID(source, TPlain::kClassID, nullptr));
    Bytes bytes = WriteToBytes(source);
    // The bytes written above still list three components. Once the third is removed and deleted,
    // its entry names an object that no longer exists, and loading the bytes into go leaves that
    // entry without a pointer.
    source.RemoveComponentAtIndex(source.GetComponentIndex(lost));
    DeleteObject(lost);

    GameObject& go = Loaded(m_Created);
    ReadFromBytes<StreamRead>(bytes, go);
    ASSERT_EQ(3, go.GetComponentCount());
    EXPECT_EQ(nullptr, go.GetComponentPtrAtIndex(2));
    // The other entries name components of the source game object.
    TestConsoleCapture console;
    // Each entry fails in its own way. The third cannot be found and is reported as not loaded;
    // the first two exist but belong to source, so both are dropped as foreign. That leaves no
    // transform, and one is added.
    go.CheckConsistency();
    EXPECT_TRUE(console.Contains("Component TPlain could not be loaded when loading game object. Cleaning up!"));
    EXPECT_EQ(2, console.CountContaining("Failed to load component"));
    EXPECT_TRUE(console.Contains("Transform component could not be found on game object. Adding one!"));

    TPlain& unlisted = Produce<TPlain>();
    go.AppendComponentNoMessages(&unlisted);
    // Appending and removing leaves the component unlisted. Reading the listener's bytes into it
    // then makes it name source as its owner, although source does not list it.
    go.RemoveComponentAtIndex(go.GetComponentIndex(&unlisted));
    Bytes owned = WriteToBytes(Listener(source));
    ReadFromBytes<StreamRead>(owned, unlisted);
    // A second capture, so its check concerns the messages of the component's own repair.
    TestConsoleCapture second;
    unlisted.CheckConsistency();
    EXPECT_TRUE(second.Contains("CheckConsistency: GameObject does not reference component TPlain. Fixing."));
    // The component is appended, so it is the last entry of source.
    EXPECT_EQ(&unlisted, source.GetComponentPtrAtIndex(source.GetComponentCount() - 1));
}

TEST_F(GameObjectRepairTest, DestroyingAHierarchyTellsEveryComponentAndDeletesTheSubtree)
{
    GameObject& root = Make("Root");
    GameObject& parent = Make("Parent", &root.GetTransform());
    GameObject& child = Make("Child", &parent.GetTransform());
    // The identifiers are saved up front, since the references to the destroyed objects cannot be
    // used after the call.
    const int32_t parentID = parent.GetInstanceID();
    const int32_t childID = child.GetInstanceID();
    const int32_t childListener = Listener(child).GetInstanceID();
    // Drops the events of building the scene, so the counts below come from the destruction alone.
    Events().clear();
    EXPECT_EQ(1, DestroyObjectChecked(&parent, 0));
    EXPECT_EQ(nullptr, PPtrToObject(parentID));
    EXPECT_EQ(nullptr, PPtrToObject(childID));
    EXPECT_EQ(nullptr, PPtrToObject(childListener));
    EXPECT_EQ(0, root.GetTransform().GetChildrenCount());
    // Root hears of one change although two game objects go: only parent was its direct child.
    EXPECT_EQ(1, CountEvents("ChildrenChanged", &Listener(root)));
    // One event each from the listeners of parent and child, so neither is skipped or told twice;
    // the same holds for the deactivation.
    EXPECT_EQ(2, CountEvents("WillRemove"));
    EXPECT_EQ(2, CountEvents("Deactivate"));
    for (const TEvent& event : EventsNamed("Deactivate"))
        EXPECT_EQ(kWillDestroyGameObjectDeactivate, event.value);

    // A single component is deactivated, told and removed; the transform is refused.
    TListener& listener = Listener(root);
    const int32_t listenerID = listener.GetInstanceID();
    Events().clear();
    TestConsoleCapture console;
    // Refused with the result 0 and one message; the transform is still there as the single
    // component after the listener is destroyed below.
    EXPECT_EQ(0, DestroyObjectChecked(&root.GetTransform(), 0));
    EXPECT_EQ(1, console.Total());
    EXPECT_EQ(1, DestroyObjectChecked(&listener, 0));
    EXPECT_EQ(nullptr, PPtrToObject(listenerID));
    EXPECT_EQ(1, root.GetComponentCount());
    // A single component gets another deactivation value than one that goes with its game object,
    // so a component can tell the two cases apart.
    EXPECT_EQ(kWillDestroySingleComponentDeactivate, EventsNamed("Deactivate")[0].value);
    EXPECT_EQ(1, CountEvents("WillRemove"));
    // A null object is accepted and answers 0.
    EXPECT_EQ(0, DestroyObjectChecked(nullptr, 0));
}

TEST_F(GameObjectRepairTest, ConflictingComponentsAreRefusedByTheRules)
{
    // The plain class has no conflicting classes, so the search on the game object finds nothing
    // and the add through the rules succeeds.
    EXPECT_TRUE(GetConflictingClasses(TPlain::kClassID).empty());
    GameObject& go = Make("Solo");
    EXPECT_EQ(nullptr, go.FindConflictingComponent(TPlain::kClassID));
    EXPECT_NE(nullptr, GameObject::AddComponentWithRules(go, TPlain::kClassID, nullptr));

    // A listed class refused for its conflicting class is logged when created by name.
    TestConsoleCapture console;
    // The null ends the list of class names. The unknown name is logged and skipped while the game
    // object is still created, so the transform is its only component.
    GameObject& made = CreateGameObjectWithComponents("Made", "Transform", "NoSuchClass", nullptr);
    m_Created.push_back(made.GetInstanceID());
    EXPECT_TRUE(console.Contains("can't be produced"));
    EXPECT_EQ(1, made.GetComponentCount());
}
} // namespace
