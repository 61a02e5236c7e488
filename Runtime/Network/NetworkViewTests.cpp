// Tests of the network view component: its stored form, its place in the manager's lists while
// enabled on an active object, and a network-instantiated clone's views taking the sender's
// identifiers and keeping the clone in step between two peers on 127.0.0.1.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
NetworkView& ViewOf(GameObject& gameObject)
{
    return *gameObject.QueryComponent<NetworkView>();
}

TEST(NetworkView, StoredFieldsRoundTripThroughEveryRead)
{
    GameObject& source = CreateGameObjectWithComponents("Golfer", "Transform", "NetworkView", nullptr);
    NetworkView& view = ViewOf(source);
    // The starting mode is checked first, which shows that the kNetworkSyncUnreliable read back
    // below is not just the default.
    EXPECT_EQ(view.GetStateSynchronization(), kNetworkSyncReliableDeltaCompressed);
    view.SetStateSynchronization(kNetworkSyncUnreliable);
    view.SetGroup(7);
    view.SetObserved(&source.GetTransform());
    view.SetViewID(NetworkViewID{12, 300, true});
    const std::vector<uint8_t> bytes = FuzzWriteObject(view);
    TypeTree tree;
    GenerateTypeTreeOfObject(view, tree, 0);
    for (const char* name : {"m_Enabled", "m_StateSynchronization", "m_Observed", "m_ViewID", "m_Group"})
        EXPECT_FALSE(FindChildNode(tree.Root(), name).IsNull()) << name;
    const TypeTreeIterator id = FindChildNode(tree.Root(), "m_ViewID");
    for (const char* name : {"m_ID", "m_LevelPrefix", "m_IsSceneID"})
        EXPECT_FALSE(FindChildNode(id, name).IsNull()) << name;
    // Each kind of read gets the stored bytes in its own form and a fresh target, so values left
    // by one kind cannot make the next one pass.
    for (int kind : {0, 1, 2})
    {
        GameObject& target = CreateGameObjectWithComponents("Copy", "Transform", "NetworkView", nullptr);
        const std::vector<uint8_t> input = StoredBytesForReadKind(tree, bytes, kind);
        FuzzReadInto(ViewOf(target), kind, input.data(), input.size());
        EXPECT_EQ(ViewOf(target).GetStateSynchronization(), kNetworkSyncUnreliable) << kind;
        EXPECT_EQ(ViewOf(target).GetGroup(), 7) << kind;
        EXPECT_EQ(ViewOf(target).GetObserved(), &source.GetTransform()) << kind;
        // The extra parentheses keep the preprocessor from splitting the braced initializer at its
        // commas into further macro arguments.
        EXPECT_EQ(ViewOf(target).GetViewID(), (NetworkViewID{12, 300, true})) << kind;
        DestroyGameObjectHierarchy(target);
    }
    // The source goes last because every target's observed reference is compared with the source's
    // live transform.
    DestroyGameObjectHierarchy(source);
}

TEST(NetworkView, IsInTheManagersListsExactlyWhileEnabledOnAnActiveObject)
{
    ManagerHolder manager;
    manager->m_DebugLevel = -1;
    // The slot is filled before the object is created and emptied only after it is destroyed, so
    // this manager is the current one for the view's whole life.
    SetManagerPtrByIndex(kNetworkManagerSlot, manager.manager);
    GameObject& gameObject = CreateGameObjectWithComponents("Golfer", "Transform", "NetworkView", nullptr);
    NetworkView& view = ViewOf(gameObject);
    const NetworkViewID id{0, 5, true};
    view.SetViewID(id);
    EXPECT_TRUE(manager->HasView(id));
    // The manager must hand back the view's own record, not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(manager->FindView(id), &view.GetRecord());
    EXPECT_EQ(static_cast<GameObject*>(view.GetRecord().gameObject), &gameObject);
    // Off: the view moves to the other list and is still found.
    view.SetStateSynchronization(kNetworkSyncOff);
    EXPECT_TRUE(manager->HasView(id));
    // Three ways out of the lists follow: disabling the component, deactivating its object and
    // destroying it. The first two are also undone, to show that the view comes back under the
    // same identifier.
    view.SetEnabled(false);
    EXPECT_FALSE(manager->HasView(id));
    view.SetEnabled(true);
    EXPECT_TRUE(manager->HasView(id));
    gameObject.Deactivate(0);
    EXPECT_FALSE(manager->HasView(id));
    gameObject.Activate();
    EXPECT_TRUE(manager->HasView(id));
    DestroyGameObjectHierarchy(gameObject);
    // The view reference dangles from here on, so only the manager is asked, by the identifier
    // kept in a local.
    EXPECT_FALSE(manager->HasView(id));
    SetManagerPtrByIndex(kNetworkManagerSlot, nullptr);
}

// Connects a server and a client manager within one process and registers prefabs with each under
// one shared guid. The objects list holds the root of every hierarchy to destroy, prefabs and
// clones alike; TearDown runs before the fixture's members are destroyed, so both managers still
// exist while the views go away.
class NetworkViewCloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (NetworkManager* manager : {server.manager, client.manager})
            manager->m_DebugLevel = -1;
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // take the connection for granted.
        ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
        ASSERT_TRUE(Join(*server, *client));
        guid.data[0] = 21;
    }
    void TearDown() override
    {
        for (GameObject* gameObject : objects)
            DestroyGameObjectHierarchy(*gameObject);
    }
    // A ball whose view observes its transform, with a child flag holding a second view when asked.
    GameObject& Prefab(bool withFlag)
    {
        GameObject& ball = CreateGameObjectWithComponents("Ball", "Transform", "NetworkView", nullptr);
        ViewOf(ball).SetObserved(&ball.GetTransform());
        if (withFlag)
        {
            GameObject& flag = CreateGameObjectWithComponents("Flag", "Transform", "NetworkView", nullptr);
            flag.GetTransform().SetParent(&ball.GetTransform());
            ViewOf(flag).SetObserved(&flag.GetTransform());
        }
        // Only the ball is listed: destroying its hierarchy takes the flag along, and listing the
        // flag too would destroy it twice.
        objects.push_back(&ball);
        return ball;
    }
    void Register(NetworkManager& manager, GameObject& prefab)
    {
        // Each manager has its own entry, which lets a test give the two peers different prefabs
        // for the same guid.
        manager.m_AssetToPrefab.push_back(NetworkAssetToPrefabEntry{guid, PPtr<GameObject>(&prefab)});
    }
    // The clone's game object that holds the view of id, kept for the tear-down.
    GameObject* CloneHolding(NetworkManager& manager, const NetworkViewID& id)
    {
        // The lookup result is dereferenced below, so an identifier the manager does not list has
        // to leave here; callers get null.
        if (!manager.HasView(id))
            return nullptr;
        GameObject* gameObject = manager.FindView(id)->gameObject;
        // The view may sit on a child, but the tear-down needs the root. Looking up the ball and
        // then the flag reaches the same root twice, and the search below keeps it from being
        // listed, and destroyed, twice.
        Transform* root = &gameObject->GetTransform();
        while (root->GetParent())
            root = root->GetParent();
        GameObject* clone = &root->GetGameObject();
        if (std::find(objects.begin(), objects.end(), clone) == objects.end())
            objects.push_back(clone);
        return gameObject;
    }

    ManagerHolder server, client;
    NetworkAssetGUID guid;
    std::vector<GameObject*> objects;
};

TEST_F(NetworkViewCloneTest, TheClonesViewsTakeTheSendersIdentifiersInWalkOrderAndKeepTheCloneInStep)
{
    Register(*server, Prefab(true));
    Register(*client, Prefab(true));
    // Identifiers come from the batch in order: the instantiation takes the next two.
    const uint32_t before = client->AllocateViewID().id;
    // The parent's view comes before the child's: if the identifier just spent was 50, the ball
    // takes 51 and the flag 52.
    const NetworkViewID ballID{0, before + 1, false}, flagID{0, before + 2, false};
    ASSERT_TRUE(client->NetworkInstantiate(guid, Vector3f(4, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    // Waits for the second of the two identifiers, so that the ball's view is expected to be there
    // as well.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [&] { return server->HasView(flagID); }));
    for (NetworkManager* manager : {server.manager, client.manager})
    {
        GameObject* ball = CloneHolding(*manager, ballID);
        GameObject* flag = CloneHolding(*manager, flagID);
        // Stops the test before a missing clone is dereferenced below.
        ASSERT_TRUE(ball && flag);
        EXPECT_EQ(ball->GetName(), std::string("Ball(Clone)"));
        EXPECT_EQ(flag->GetTransform().GetParent(), &ball->GetTransform());
        // The observed transform is the clone's own, not the prefab's.
        EXPECT_EQ(ViewOf(*ball).GetObserved(), &ball->GetTransform());
    }
    // The client owns its clone: its moves reach the server's clone.
    GameObject& clientBall = *CloneHolding(*client, ballID);
    GameObject& serverBall = *CloneHolding(*server, ballID);
    EXPECT_EQ(ViewOf(clientBall).GetRecord().owner, client->GetPeer().GetInternalAddress());
    // Differs from the instantiation position (4, 0, 0) in y and z, so the server's clone can
    // match only after an update has reached it.
    clientBall.GetTransform().SetLocalPosition(Vector3f(4, 2, 1));
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager},
                            [&] { return serverBall.GetTransform().GetLocalPosition() == Vector3f(4, 2, 1); }));
}

TEST_F(NetworkViewCloneTest, ACountThatDoesNotMatchThePrefabIsLoggedAndTheIdentifiersGoAsFarAsTheyGo)
{
    // The client's prefab has two views and the server's one, so the client sends one identifier
    // more than the server's clone can take.
    Register(*server, Prefab(false));
    Register(*client, Prefab(true));
    const uint32_t before = client->AllocateViewID().id;
    // SetUp left the level at -1; it is raised here because the test expects a logged message.
    server->m_DebugLevel = 0;
    // Has to exist before the managers are updated, since the message is logged while the server
    // handles the instantiation.
    TestConsoleCapture console;
    ASSERT_TRUE(client->NetworkInstantiate(guid, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    // Waits for the first identifier, the only one for which the server's clone has a view.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [&] { return server->HasView(NetworkViewID{0, before + 1, false}); }));
    // The results are ignored: these calls put both clones on the list that TearDown destroys.
    CloneHolding(*server, NetworkViewID{0, before + 1, false});
    CloneHolding(*client, NetworkViewID{0, before + 1, false});
    EXPECT_TRUE(console.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    EXPECT_FALSE(server->HasView(NetworkViewID{0, before + 2, false}));
}
} // namespace
