// Tests of game objects and components: the component list, activation and its order, the
// active lists, the message mask, layers and the stored form.
#include "Runtime/BaseClasses/GameObjectTestSupport.h"

#include <functional>
#include <set>
#include <thread>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

// Exercises game objects against a working message table and checks them through one shared event
// log. SetUp registers the classes if needed, empties the log and fills the message table; Make
// creates a game object with a transform and a listener and remembers its instance ID; TearDown
// destroys the remembered roots and then the table. Component overrides and message handlers
// append to the same log, so a test can compare the order of wake-ups, deactivations and messages.
// Creating and reparenting objects logs events too, so a test that measures one step clears the
// log right before it.
VELTO_IMPLEMENT_CLASS(TListener)
VELTO_IMPLEMENT_CLASS(TPlain)

std::vector<TEvent>& Events()
{
    // Created on the first call and kept until the process ends, so events outlive a test; SetUp
    // empties the log for that reason.
    static std::vector<TEvent> events;
    return events;
}

// Returns copies, so the result stays usable after the log is cleared or grows.
std::vector<TEvent> EventsNamed(const char* what)
{
    std::vector<TEvent> found;
    for (const TEvent& event : Events())
        if (event.what == what)
            found.push_back(event);
    return found;
}

// A null receiver counts the event for every object; otherwise the receiver is matched by address,
// without being dereferenced.
int CountEvents(const char* what, const Object* receiver)
{
    int count = 0;
    for (const TEvent& event : Events())
        count += event.what == what && (receiver == nullptr || event.receiver == receiver);
    return count;
}

void TListener::Awake(int awakeMode)
{
    Events().push_back(TEvent{"Awake", this, awakeMode});
}

void TListener::Deactivate(int deactivateMode)
{
    // Logged before the callback runs, so whatever the callback causes stands later in the log.
    Events().push_back(TEvent{"Deactivate", this, deactivateMode});
    if (onDeactivate)
        onDeactivate(*this);
}

void TListener::WillRemove()
{
    Events().push_back(TEvent{"WillRemove", this, 0});
}

void TListener::SupportedMessagesDidChange(uint32_t mask)
{
    // The mask shares the int field with modes and instance IDs; the event name tells which one it
    // is.
    Events().push_back(TEvent{"MaskChanged", this, int(mask)});
}

namespace
{
void Record(const char* what, Object* receiver, int value)
{
    Events().push_back(TEvent{what, receiver, value});
}
void OnChanged(Object* r, int, MessageData& d)
{
    // The read type has to agree with kMessageDataInt, the data type given at registration in
    // SetUp.
    Record("Changed", r, d.GetData<int32_t>());
    // The cast holds because SetUp registers this handler for the TListener class ID.
    TListener& listener = *static_cast<TListener*>(r);
    if (listener.onChanged)
        listener.onChanged(listener);
}
// Keeps the instance ID of the added component instead of its pointer, so the event can still be
// compared after that component is deleted.
void OnAdded(Object* r, int, MessageData& d) { Record("Added", r, d.GetObject()->GetInstanceID()); }
void OnRemoved(Object* r, int, MessageData& d) { Record("Removed", r, d.GetObject()->GetInstanceID()); }
// This message and the three below are registered with data type 0, so their handlers leave the
// data alone and log 0.
void OnBeforeParent(Object* r, int, MessageData&) { Record("BeforeParent", r, 0); }
void OnParentChanged(Object* r, int, MessageData&) { Record("ParentChanged", r, 0); }
void OnChildrenChanged(Object* r, int, MessageData&) { Record("ChildrenChanged", r, 0); }
void OnLayers(Object* r, int, MessageData&) { Record("Layers", r, 0); }
} // namespace

void GameObjectTest::SetUp()
{
    // Registration lasts for the process: the first test finds no class info and registers, later
    // tests skip the block.
    if (Object::GetClassInfo(TListener::kClassID) == nullptr)
    {
        TListener::RegisterClass();
        TPlain::RegisterClass();
        RegisterAllClasses();
    }
    GameObject::InitializeClass();
    // Drops what the previous test left behind, including the events its TearDown caused while
    // destroying objects.
    Events().clear();
    CreateMessageHandler();
    const int listener = TListener::kClassID;
    // The last argument is the kind of data the message carries: an int here, a component for the
    // add and remove messages, nothing for the others. It must match what the handler reads.
    GameObject::RegisterMessageHandler(listener, kOnTransformChanged, &OnChanged, kMessageDataInt);
    GameObject::RegisterMessageHandler(listener, kOnDidAddComponent, &OnAdded, Component::kClassID);
    GameObject::RegisterMessageHandler(listener, kOnDidRemoveComponent, &OnRemoved, Component::kClassID);
    GameObject::RegisterMessageHandler(listener, kOnBeforeTransformParentChanged, &OnBeforeParent, 0);
    GameObject::RegisterMessageHandler(listener, kOnTransformParentChanged, &OnParentChanged, 0);
    GameObject::RegisterMessageHandler(listener, kOnTransformChildrenChanged, &OnChildrenChanged, 0);
    GameObject::RegisterMessageHandler(listener, kOnLayersChanged, &OnLayers, 0);
    // Has to follow the registrations above, so that the table is initialized with every handler
    // in place.
    InitializeMessageHandlerClasses();
}

void GameObjectTest::TearDown()
{
    // Runs before the table is cleaned up, because destroying objects deactivates components and
    // can still send messages. Identifiers that no longer resolve, such as objects a test
    // destroyed itself, are skipped.
    DestroyCreatedRoots(m_Created);
    CleanupMessageHandler();
}

// The object is created as an active root and only then moved under the parent. Under an inactive
// parent it therefore wakes first and goes inactive on the move, which leaves events in the log.
GameObject& GameObjectTest::Make(const char* name, Transform* parent)
{
    // The closing nullptr ends the variable argument list; without it the callee would read past
    // the arguments.
    GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "TListener", nullptr);
    m_Created.push_back(gameObject.GetInstanceID());
    if (parent)
        gameObject.GetTransform().SetParent(parent);
    return gameObject;
}

namespace
{
// Gives the position of the first match, or -1. A negative value matches any value, so a negative
// one, as an instance ID might be, can't be searched for.
int IndexOfEvent(const char* what, const Object* receiver, int value = -1)
{
    const std::vector<TEvent>& events = Events();
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].what == what && events[i].receiver == receiver && (value < 0 || events[i].value == value))
            return int(i);
    return -1;
}

std::vector<const GameObject*> ListMembers(const GameObjectListNode& head)
{
    std::vector<const GameObject*> members;
    // The list is a ring whose head carries no game object, so the walk ends on returning to the
    // head. In an empty list head.next is the head itself and the result is empty.
    for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
        members.push_back(node->owner);
    return members;
}

TEST_F(GameObjectTest, CreatedGameObjectHoldsItsTransformFirstAndAnswersQueries)
{
    GameObject& go = Make("Hero");
    ASSERT_EQ(2, go.GetComponentCount());
    // The transform comes first because Make names it first; components keep the order in which
    // they were added.
    EXPECT_EQ(Transform::kClassID, go.GetComponentClassIDAtIndex(0));
    EXPECT_EQ(&go.GetComponentAtIndex(0), go.FindTransform());
    EXPECT_EQ(go.FindComponentExact(TListener::kClassID), &Listener(go));
    // The exact lookup rejects a base class, while the derived lookup on the next line accepts it
    // and returns the first match, the transform at index 0.
    EXPECT_EQ(nullptr, go.FindComponentExact(Component::kClassID));
    EXPECT_EQ(go.FindComponentDerivedFrom(Component::kClassID), go.FindTransform());
    EXPECT_EQ(2, go.CountDerivedComponents(Component::kClassID));
    EXPECT_EQ(1, go.GetComponentIndex(&Listener(go)));
    EXPECT_EQ(-1, go.GetComponentIndex(nullptr));
    // A component has no name of its own: reading and setting it goes through to the game object.
    EXPECT_STREQ("Hero", Listener(go).GetName());
    Listener(go).SetName("Renamed");
    EXPECT_STREQ("Renamed", go.GetName());
    EXPECT_TRUE(go.IsActive());
}

TEST_F(GameObjectTest, ChildActivatedUnderAnInactiveParentWakesWithTheParentInOneQueue)
{
    GameObject& parent = Make("Parent");
    parent.SetActive(false);
    GameObject& child = Make("Child", &parent.GetTransform());
    EXPECT_FALSE(child.IsActive());
    // Clears the child's own flag, which was still set while the parent kept it inactive. Without
    // this the SetActive(true) below would change nothing.
    child.SetActive(false);
    Events().clear();

    // The own flag is set, but an inactive ancestor keeps the child asleep and off the lists.
    child.SetActive(true);
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(0, CountEvents("Awake"));
    EXPECT_FALSE(child.GetActiveListNode().IsLinked());

    parent.SetActive(true);
    EXPECT_TRUE(child.IsActive());
    EXPECT_TRUE(child.GetActiveListNode().IsLinked());
    std::vector<TEvent> awakes = EventsNamed("Awake");
    // One activation of the parent wakes both objects, the child's listener before the parent's.
    // The child needs no call of its own, since its flag was set while the parent slept.
    ASSERT_EQ(2u, awakes.size());
    EXPECT_EQ(&Listener(child), awakes[0].receiver);
    EXPECT_EQ(&Listener(parent), awakes[1].receiver);
    EXPECT_EQ(kActivateAwake, awakes[0].value);
    EXPECT_EQ(kActivateAwake, awakes[1].value);
}

TEST_F(GameObjectTest, DeactivationRunsDeepestFirstAndSkipsObjectsInactiveThroughTheirParent)
{
    GameObject& parent = Make("Parent");
    GameObject& child = Make("Child", &parent.GetTransform());
    GameObject& grandchild = Make("Grandchild", &child.GetTransform());
    GameObject& second = Make("Second", &parent.GetTransform());
    Events().clear();

    parent.SetActive(false);
    std::vector<TEvent> order = EventsNamed("Deactivate");
    // Children go in sibling order and each one before its parent: grandchild, child, second,
    // parent. One call on the parent gives four events, one for each listener.
    ASSERT_EQ(4u, order.size());
    EXPECT_EQ(&Listener(grandchild), order[0].receiver);
    EXPECT_EQ(&Listener(child), order[1].receiver);
    EXPECT_EQ(&Listener(second), order[2].receiver);
    EXPECT_EQ(&Listener(parent), order[3].receiver);
    EXPECT_EQ(kNormalDeactivate, order[0].value);
    EXPECT_FALSE(grandchild.IsActive());
    EXPECT_FALSE(grandchild.GetActiveListNode().IsLinked());

    // Inactive only because of the parent: the flag goes, nothing is told.
    Events().clear();
    child.SetActive(false);
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_EQ(0, CountEvents("Deactivate"));
}

// Runs its action when its thread ends, after the thread-local data made later is destroyed.
struct RunAtThreadExit
{
    std::function<void()> action;
    ~RunAtThreadExit()
    {
        // A std::function without a target throws when called, so an instance whose action was
        // never set must do nothing.
        if (action)
            action();
    }
};

TEST_F(GameObjectTest, AnActivationInTheThreadsExitAfterItsQueuesAreGoneStillWakesTheObject)
{
    // An engine shut down from an exit handler destroys game objects after the thread's
    // thread-local data is gone.
    GameObject& parent = Make("Parent");
    GameObject& late = Make("Late", &parent.GetTransform());
    late.SetActive(false);
    Events().clear();
    std::thread thread([&] {
        // Constructed when control first passes here, ahead of the queues that the SetActive calls
        // below create. Thread-local objects are destroyed in reverse order of construction, so
        // this one goes last.
        static thread_local RunAtThreadExit atExit;
        // Captures late by reference, which holds because the test thread joins before the game
        // object is destroyed.
        atExit.action = [&] { late.SetActive(true); };
        // The thread's queues are made after atExit, so they are destroyed before it runs.
        parent.SetActive(false);
        // Wakes the parent only: late still has its own flag cleared, so its single wake-up has to
        // come from the exit action.
        parent.SetActive(true);
    });
    // The join returns only after the thread's thread-local destructors have finished, so the exit
    // action is complete and its events can be read without a lock.
    thread.join();
    EXPECT_TRUE(late.IsActive());
    EXPECT_EQ(1, CountEvents("Awake", &Listener(late)));
    EXPECT_EQ(1, CountEvents("Awake", &Listener(parent)));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActiveInTheHierarchy)
{
    // Produced directly instead of through Make, so it isn't in m_Created and the test deletes it
    // itself.
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetIsPersistent(true);
    go->SetActive(true);
    // The own flag and the state in the hierarchy are separate: SetActive sets the first, while
    // persistence holds the second at false.
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    DeleteObject(go);
}

TEST_F(GameObjectTest, ComponentAddedToAnInactiveGameObjectWakesWithModeZeroThenEightOnActivation)
{
    GameObject& go = Make("Holder");
    go.SetActive(false);
    Events().clear();
    TListener* added = static_cast<TListener*>(GameObject::AddComponentByClassID(go, TListener::kClassID, nullptr));
    ASSERT_NE(nullptr, added);
    // AddComponentByClassID also ends with an Awake call in its own mode, so the checks look for a
    // particular mode instead of counting wake-ups.
    EXPECT_NE(-1, IndexOfEvent("Awake", added, kDefaultAwake));
    EXPECT_EQ(-1, IndexOfEvent("Awake", added, kActivateAwake));
    go.SetActive(true);
    EXPECT_NE(-1, IndexOfEvent("Awake", added, kActivateAwake));
}

TEST_F(GameObjectTest, AddMessageReachesTheNewComponentAndRemoveMessageOnlyTheOthers)
{
    GameObject& go = Make("Holder");
    TListener& first = Listener(go);
    Events().clear();
    TListener* second = static_cast<TListener*>(GameObject::AddComponentByClassID(go, TListener::kClassID, nullptr));
    ASSERT_NE(nullptr, second);
    // The message goes out once the new component is in the list, so both listeners receive it,
    // and both events carry the ID of the added component.
    EXPECT_EQ(1, CountEvents("Added", &first));
    EXPECT_EQ(1, CountEvents("Added", second));
    EXPECT_EQ(second->GetInstanceID(), EventsNamed("Added")[0].value);

    Events().clear();
    go.RemoveComponentAtIndex(go.GetComponentIndex(second));
    // Removal only detaches the component. It remains a live object that no game object lists, so
    // the test has to delete it at the end.
    EXPECT_EQ(nullptr, second->GetGameObjectPtr());
    EXPECT_EQ(1, CountEvents("Removed", &first));
    EXPECT_EQ(0, CountEvents("Removed", second));
    DeleteObject(second);
}

TEST_F(GameObjectTest, TransformAsksForChangeMessagesOnlyWhileAComponentHandlesThem)
{
    GameObject& go = CreateGameObjectWithComponents("Plain", "Transform", "TPlain", nullptr);
    m_Created.push_back(go.GetInstanceID());
    // A transform and a plain component handle no message, so the mask starts at 0; it becomes 8
    // with the listener and 0 again without it. The transform's flag follows each change.
    EXPECT_EQ(0u, go.GetSupportedMessages());
    EXPECT_FALSE(go.GetTransform().GetSupportsTransformChanged());

    Component* listener = GameObject::AddComponentByClassID(go, TListener::kClassID, nullptr);
    EXPECT_EQ(8u, go.GetSupportedMessages());
    EXPECT_TRUE(go.GetTransform().GetSupportsTransformChanged());
    EXPECT_TRUE(go.WillHandleMessage(kOnTransformChanged));

    // Takes the single-component path, which removes the listener from the game object before
    // deleting it; that removal is what brings the mask back to 0.
    DestroyObjectChecked(listener, 0);
    EXPECT_EQ(0u, go.GetSupportedMessages());
    EXPECT_FALSE(go.GetTransform().GetSupportsTransformChanged());
}

TEST_F(GameObjectTest, GameObjectBeingDestroyedKeepsAnEmptyMask)
{
    GameObject& go = Make("Doomed");
    EXPECT_EQ(8u, go.GetSupportedMessages());
    // Tells the components that they will be removed and marks the game object as being destroyed,
    // but deletes nothing, so the object can still be examined.
    go.WillDestroyGameObject();
    EXPECT_EQ(1, CountEvents("WillRemove", &Listener(go)));
    Events().clear();
    // AddComponentByClassID doesn't check for a game object being destroyed, so the component does
    // get in. AddComponentWithRules, used below, makes that check and refuses.
    Component* extra = GameObject::AddComponentByClassID(go, TPlain::kClassID, nullptr);
    EXPECT_EQ(0u, go.GetSupportedMessages());
    go.RemoveComponentAtIndex(go.GetComponentIndex(extra));
    EXPECT_EQ(0u, go.GetSupportedMessages());
    EXPECT_EQ(0, CountEvents("MaskChanged"));
    // No longer in the component list, so the hierarchy destruction in TearDown would not reach
    // it.
    DeleteObject(extra);
    // Adding is refused by the rules once the game object is being destroyed.
    std::string error;
    EXPECT_EQ(nullptr, GameObject::AddComponentWithRules(go, TPlain::kClassID, &error));
    EXPECT_EQ("Can't add component to object that is being destroyed.", error);
}

TEST_F(GameObjectTest, LayerAboveThirtyOneIsRefused)
{
    GameObject& go = Make("Layered");
    Events().clear();
    // 31 is the highest layer accepted. The change sends one message, and the count must still be
    // 1 after the refused 32.
    go.SetLayer(31);
    EXPECT_EQ(31u, go.GetLayer());
    EXPECT_EQ(1, CountEvents("Layers"));

    TestConsoleCapture console;
    go.SetLayer(32);
    EXPECT_EQ(31u, go.GetLayer());
    EXPECT_EQ(1, CountEvents("Layers"));
    EXPECT_TRUE(console.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTest, ActiveListsKeepTaggedAndUntaggedGameObjectsInActivationOrder)
{
    ActiveGameObjectLists& lists = *GetActiveGameObjectLists();
    GameObject& a = Make("A");
    GameObject& b = Make("B");
    GameObject& c = Make("C");
    // A tag other than the default moves the active game object from the untagged list to the
    // tagged one.
    b.SetTag(5);
    std::vector<const GameObject*> tagged = ListMembers(lists.tagged);
    ASSERT_EQ(1u, tagged.size());
    EXPECT_EQ(&b, tagged[0]);

    // Going inactive unlinks the game object and waking appends it at the end, so the order of A
    // and C turns into C, A.
    a.SetActive(false);
    a.SetActive(true);
    std::vector<const GameObject*> untagged = ListMembers(lists.untagged);
    // Gives the index in the list, or the length of the list when the game object isn't in it. The
    // check on B relies on that: a position equal to the length means B is absent.
    auto position = [&](const GameObject* go) { return std::find(untagged.begin(), untagged.end(), go) - untagged.begin(); };
    EXPECT_LT(position(&c), position(&a));
    EXPECT_EQ(untagged.end() - untagged.begin(), position(&b));

    c.SetActive(false);
    untagged = ListMembers(lists.untagged);
    EXPECT_EQ(untagged.end(), std::find(untagged.begin(), untagged.end(), &c));
}

TEST_F(GameObjectTest, ReenteringTheWalkOfTheSameGameObjectLogsAndSkipsIt)
{
    GameObject& go = Make("Reentrant");
    // The lambda captures nothing, so it converts to the plain function pointer. It asks for
    // activation while the deactivation of the same game object is still walking its components.
    Listener(go).onDeactivate = [](TListener& self) { self.GetGameObject().SetActive(true); };
    TestConsoleCapture console;
    go.SetActive(false);
    EXPECT_EQ(1, console.CountContaining("GameObject is already being activated or deactivated."));
    // The refused inner call must not leave the marker set, or later activations and the
    // destruction in TearDown would be refused as well.
    EXPECT_FALSE(go.IsActivating());
    // Keeps the callback from running again if TearDown deactivates the listener.
    Listener(go).onDeactivate = nullptr;
}

TEST_F(GameObjectTest, CloneCopiesTheFieldsAndForgetsTheCachedState)
{
    GameObject& go = Make("Original");
    go.SetLayer(7);
    go.SetTag(3);
    GameObject* clone = Object::Produce<GameObject>();
    go.CopyForClone(*clone);
    EXPECT_STREQ("Original", clone->GetName());
    EXPECT_EQ(7u, clone->GetLayer());
    EXPECT_EQ(3, clone->GetTag());
    EXPECT_TRUE(clone->IsSelfActive());
    // The cached state describes the original's place in a hierarchy, so the clone starts with it
    // unknown. Its component list starts empty too.
    EXPECT_EQ(int(GameObject::kActiveStateUnknown), clone->GetCachedActiveState());
    EXPECT_EQ(0, clone->GetComponentCount());
    DeleteObject(clone);
}

TEST_F(GameObjectTest, HideFlagsReachEveryComponent)
{
    GameObject& go = Make("Hidden");
    go.SetHideFlags(5);
    EXPECT_EQ(5, go.GetHideFlags());
    EXPECT_EQ(5, go.GetTransform().GetHideFlags());
    EXPECT_EQ(5, Listener(go).GetHideFlags());
}

// ---------------------------------------------------------------------------------------------
// Stored form

TEST_F(GameObjectTest, GameObjectAndComponentsRoundTripThroughTheStreamKinds)
{
    GameObject& go = Make("Stored");
    go.SetLayer(9);
    go.SetTag(4);
    const Component* transform = &go.GetComponentAtIndex(0);
    const Component* listener = &go.GetComponentAtIndex(1);

    Bytes bytes = WriteToBytes(go);
    // count, two entries of 4 + 12 bytes, layer, "Stored" padded to 8, tag, flag (no padding at the end).
    EXPECT_EQ(uint64_t(4 + 2 * 16 + 4 + 4 + 8 + 2 + 1), bytes.size());

    GameObject* read = Object::Produce<GameObject>();
    // Reading returns the number of bytes consumed; equality with the size shows that nothing is
    // left over or read past the end.
    EXPECT_EQ(bytes.size(), ReadFromBytes<StreamRead>(bytes, *read));
    ASSERT_EQ(2, read->GetComponentCount());
    // The stored references resolve to the live components of go, so both game objects now list
    // the same two components.
    EXPECT_EQ(transform, read->GetComponentPtrAtIndex(0));
    EXPECT_EQ(listener, read->GetComponentPtrAtIndex(1));
    EXPECT_EQ(Transform::kClassID, read->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(9u, read->GetLayer());
    EXPECT_EQ(4, read->GetTag());
    EXPECT_STREQ("Stored", read->GetName());
    EXPECT_TRUE(read->IsSelfActive());
    // A read wakes and links nothing.
    EXPECT_FALSE(read->GetActiveListNode().IsLinked());

    Bytes component = WriteToBytes(*const_cast<Component*>(listener));
    ASSERT_EQ(12u, component.size());
    // Another class can read the listener's data, because neither TListener nor TPlain adds a
    // stored field: the 12 bytes are just the reference to the game object.
    TPlain* detached = Object::Produce<TPlain>();
    ReadFromBytes<StreamRead>(component, *detached);
    EXPECT_EQ(&go, detached->GetGameObjectPtr());

    // Cloning leaves the references out of the data.
    EXPECT_EQ(uint64_t(4 + 4 + 8 + 2 + 1), WriteToBytes(go, kTransferSkipsHierarchyReferences).size());
    // That reference is all a listener stores, so without it no bytes remain.
    EXPECT_EQ(0u, WriteToBytes(*const_cast<Component*>(listener), kTransferSkipsHierarchyReferences).size());
    // Deletes only the game object. The components it refers to also belong to go and are
    // destroyed with it in TearDown.
    DeleteObject(read);
    DeleteObject(detached);
}

TEST_F(GameObjectTest, TypeTreeDescribesTheComponentListAsPairs)
{
    GameObject& go = Make("Typed");
    TypeTree tree;
    GenerateTypeTreeOfObject(go, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("GameObject", root.Type());
    EXPECT_EQ(4, root.GetNode().m_Version);
    const char* names[] = {"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"};
    const char* types[] = {"vector", "unsigned int", "string", "UInt16", "bool"};
    TypeTreeIterator field = root.Children();
    // The fields are compared as siblings in stored order, so a field that is moved, renamed or
    // retyped fails here.
    for (int i = 0; i < 5; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
    }
    TypeTreeIterator components = root.Children();
    // The mask keeps only the bits under test, so other flags on the node don't matter.
    EXPECT_EQ(uint32_t(kHierarchyReferenceMetaFlags), components.GetNode().m_MetaFlag & 0x10041u);
    // Goes down through the vector's inner node, then past that node's first child to the element,
    // whose two children are the halves of the pair.
    TypeTreeIterator pair = components.Children().Children().Next();
    EXPECT_STREQ("pair", pair.Type());
    EXPECT_STREQ("first", pair.Children().Name());
    EXPECT_STREQ("PPtr<Component>", pair.Children().Next().Type());

    TypeTree component;
    GenerateTypeTreeOfObject(Listener(go), component, 0);
    EXPECT_STREQ("m_GameObject", component.Root().Children().Name());
    EXPECT_STREQ("PPtr<GameObject>", component.Root().Children().Type());
}

TEST_F(GameObjectTest, VersionThreeDataOfAPersistentGameObjectReadsBackActive)
{
    GameObject& go = Make("Old");
    go.SetActive(false);
    TypeTree tree;
    GenerateTypeTreeOfObject(go, tree, 0);
    // Only the version number in the tree changes; the bytes keep the layout just written. The
    // read then treats them as version 3 data with a cleared active flag.
    tree.GetNode(0).m_Version = 3;
    Bytes bytes = WriteToBytes(go);

    for (bool persistent : {false, true})
    {
        GameObject* read = Object::Produce<GameObject>();
        read->SetIsPersistent(persistent);
        BlockedByteStream stream(bytes);
        ConvertingRead transfer(tree.Root(), 0, int32_t(bytes.size()), 0);
        transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
        ConvertingReadObject(*read, transfer);
        // The stored flag is false. The ordinary game object keeps it, while the persistent one is
        // expected to come back with its own flag set.
        EXPECT_EQ(persistent, read->IsSelfActive());
        EXPECT_STREQ("Old", read->GetName());
        EXPECT_EQ(2, read->GetComponentCount());
        read->SetIsPersistent(false);
        DeleteObject(read);
    }
}
} // namespace

namespace
{
// References are followed transitively: from the root they reach the child and also the child's
// listener. From the child they stop short of the root, so collecting a subtree doesn't draw in
// what lies above it.
TEST_F(GameObjectTest, StrongReferencesReachTheComponentsAndTheChildrenButNotTheParent)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root.GetTransform());
    std::set<int32_t> fromChild;
    CollectStrongReferences(child, fromChild);
    EXPECT_EQ(1u, fromChild.count(child.GetTransform().GetInstanceID()));
    EXPECT_EQ(1u, fromChild.count(Listener(child).GetInstanceID()));
    EXPECT_EQ(0u, fromChild.count(root.GetInstanceID()));

    std::set<int32_t> fromRoot;
    CollectStrongReferences(root, fromRoot);
    EXPECT_EQ(1u, fromRoot.count(child.GetInstanceID()));
    EXPECT_EQ(1u, fromRoot.count(Listener(child).GetInstanceID()));
}
} // namespace
