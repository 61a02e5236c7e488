// The cloud service's engine objects in the running player: the manager of slot 18 made at
// start-up, the handler on its hidden game object, which outlives level loads, and the player
// loop driving a started handler without the test calling it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Classes/ControllerTestSupport.h"
#include "Classes/LocalHTTPServerTestSupport.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PathLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "ScriptApi/Application/Application.h"

namespace
{
using VeltoEngine::CloudWebService::CloudServiceHandler;
using VeltoEngine::CloudWebService::GetCloudWebServicesManager;
using VeltoEngine::CloudWebService::RunnerServices;
using VeltoEngine::CloudWebService::ServiceConfiguration;

// The tests share one running player, so whatever a test changes globally has to be put back.
// SetUp saves the web services and the WWW creator and points the handlers' persistent path at a
// fresh folder; TearDown undoes this in an order that stops the handler first.
class CloudWebServicesPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellApplication& application = *Harness().application;
        // The application may arrive here in another state from an earlier test, so Activate is
        // sent only when it is needed.
        if (application.GetState() != ShellAppState::Active)
            application.Send(ShellEvent::Activate);
        SetPlayerPause(kPlayerRunning);
        // Both values are read before InstallPlatformWebRequests runs, so that TearDown restores
        // what stood before the test.
        m_Saved = GetWebServices();
        m_SavedCreator = WWW::GetCreator();
        InstallPlatformWebRequests();
        // mkdtemp writes the folder's final name over the six X characters, so this must be a
        // writable array and not a pointer to a literal. The result points into the array, and
        // m_Folder keeps a copy beyond this call.
        char pattern[] = "/tmp/cloud3-player-XXXXXX";
        m_Folder = mkdtemp(pattern);
        CloudServiceHandler::s_PersistentPathOverride = m_Folder;
    }
    void TearDown() override
    {
        // The handler is stopped while its path override and folder still exist. Asking for type 1
        // makes a handler when there is none, so this also works after a test that destroyed its
        // own.
        if (CloudServiceHandlerBehaviour* handler = GetCloudWebServicesManager().GetCloudServiceHandler(1))
            handler->Shutdown();
        CloudServiceHandler::s_PersistentPathOverride.clear();
        WWW::SetCreator(m_SavedCreator);
        GetWebServices() = m_Saved;
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_Folder, error);
    }
    // Player frames until the condition holds; bounded in real time for a loaded machine.
    static bool Frames(const std::function<bool()>& condition)
    {
        ShellRunLoop& loop = Harness().application->GetRunLoop();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before each turn, so one that already holds returns true without
        // running a frame.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The loop's clock moves on by one sixtieth of a second before each turn, so that
            // timers at display rate come due. The deadline above uses the steady clock instead,
            // which limits the wait whatever the loop's clock does.
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
            loop.RunTurn();
        }
        return true;
    }
    // Counts the handlers that exist as objects, not those the manager knows, so a handler made by
    // mistake would show up even if the manager never returned it.
    static size_t HandlerCount()
    {
        std::vector<int32_t> found;
        Object::FindInstanceIDsOfType(CloudServiceHandlerBehaviour::kClassID, &found, false);
        return found.size();
    }

    WebServices m_Saved;
    WWW::Creator* m_SavedCreator = nullptr;
    std::string m_Folder;
};
} // namespace

TEST_F(CloudWebServicesPlayerTest, TheStartUpMakesTheManagerWhichMakesOnlyTheAnalyticsHandler)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    ASSERT_NE(manager, nullptr) << "slot 18 is filled by the start-up";
    // The class numbers are written out here and below instead of using kClassID, so a changed
    // number makes the test fail.
    EXPECT_EQ(manager->GetClassID(), 301);
    EXPECT_STREQ(manager->GetName(), "CloudWebServicesManager");
    EXPECT_EQ(&GetCloudWebServicesManager(), manager);

    // Handlers may remain from earlier tests, so the check compares with this count and does not
    // expect zero.
    const size_t before = HandlerCount();
    EXPECT_EQ(manager->GetCloudServiceHandler(0), nullptr);
    EXPECT_EQ(manager->GetCloudServiceHandler(2), nullptr);
    EXPECT_EQ(HandlerCount(), before) << "another type makes nothing";
    CloudServiceHandlerBehaviour* analytics = manager->GetCloudServiceHandler(1);
    ASSERT_NE(analytics, nullptr);
    // The second request must return the same object: the manager keeps the handler it made.
    EXPECT_EQ(manager->GetCloudServiceHandler(1), analytics);
    EXPECT_EQ(analytics->GetClassID(), 302);
    EXPECT_EQ(analytics->GetServiceType(), 1);
    EXPECT_TRUE(analytics->GetEnabled());

    // The stop-all routine sits in lists 1 and 17, which the player never walks.
    auto holds = [](const CallbackArray<GlobalCallback>& list) {
        // True when at least one slot is filled. It does not tell which routine sits there.
        for (int i = 0; i < CallbackArray<GlobalCallback>::kSlotCount; ++i)
            if (list.GetSlot(i))
                return true;
        return false;
    };
    EXPECT_TRUE(holds(GlobalCallbacks::Get().unused1));
    EXPECT_TRUE(holds(GlobalCallbacks::Get().unused17));
    EXPECT_TRUE(holds(GlobalCallbacks::Get().playerCleanup)) << "the player's quit stops the services";

    // A destroyed handler leaves the table; the next ask makes a new one.
    const int32_t destroyedID = analytics->GetInstanceID();
    // Initialize puts the handler on the active list. It is then destroyed without a Shutdown, so
    // the drop from 1 to 0 below has to come from the destruction itself.
    ASSERT_TRUE(analytics->Initialize("P"));
    EXPECT_EQ(manager->GetActiveCount(), 1u);
    // The pointer is dead after this line, which is why the instance ID was taken beforehand.
    DestroyGameObjectHierarchy(analytics->GetGameObject());
    EXPECT_EQ(PPtrToObject(destroyedID), nullptr);
    EXPECT_EQ(manager->GetActiveCount(), 0u);
    CloudServiceHandlerBehaviour* again = manager->GetCloudServiceHandler(1);
    ASSERT_NE(again, nullptr);
    // IDs are compared and not addresses, because a new object may be given the memory of the
    // destroyed one.
    EXPECT_NE(again->GetInstanceID(), destroyedID);
}

TEST_F(CloudWebServicesPlayerTest, TheHandlersGameObjectIsHiddenUnsavedAndOutlivesALevelLoad)
{
    CloudServiceHandlerBehaviour* handler = GetCloudWebServicesManager().GetCloudServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    GameObject& hidden = handler->GetGameObject();
    // The checks below read components 0 and 1 by index, so a different count ends the test here.
    ASSERT_EQ(hidden.GetComponentCount(), 2);
    EXPECT_EQ(hidden.GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(hidden.GetComponentPtrAtIndex(1), handler);
    // 61: hidden, not saved, not editable, kept out of unloads.
    for (const Object* object : {static_cast<const Object*>(&hidden), static_cast<const Object*>(hidden.GetComponentPtrAtIndex(0)),
                                 static_cast<const Object*>(handler)})
        EXPECT_EQ(object->GetHideFlags(), 61) << object->GetClassName();
    EXPECT_FALSE(hidden.IsActive());
    // Named or not, searches by name go over active game objects only.
    hidden.SetName("cloud3 hidden service");
    // The object is inactive, so even its exact name finds nothing.
    EXPECT_EQ(FindGameObjectByPath("cloud3 hidden service"), nullptr);
    // This ordinary object is the counterpart: the search finds it, which shows that the miss
    // above is due to the hidden object's state. Later its disappearance shows that the level load
    // has happened.
    GameObject& shown = CreateGameObject("cloud3 shown marker");
    EXPECT_EQ(FindGameObjectByPath("cloud3 shown marker"), shown.FindTransform());

    // The load may destroy any of these objects, so they are looked up again by ID, where a
    // destroyed one gives null.
    const int32_t hiddenID = hidden.GetInstanceID(), handlerID = handler->GetInstanceID();
    const int32_t transformID = hidden.GetComponentPtrAtIndex(0)->GetInstanceID(), shownID = shown.GetInstanceID();
    VeltoEngine::Application::LoadLevel(ManagedStringNew("First"));
    // The load takes effect during later frames, so the test runs frames until the marker is gone
    // and only then looks at the survivors.
    ASSERT_TRUE(Frames([&] { return PPtrToObject(shownID) == nullptr; })) << "the level's objects go";
    EXPECT_NE(PPtrToObject(hiddenID), nullptr);
    EXPECT_NE(PPtrToObject(transformID), nullptr);
    // The manager must return the surviving handler itself, not a replacement made on request.
    EXPECT_EQ(GetCloudWebServicesManager().GetCloudServiceHandler(1), PPtrToObject(handlerID));
    EXPECT_EQ(hidden.GetHideFlags(), 61) << "the load's own keep mark is taken off again";
}

TEST_F(CloudWebServicesPlayerTest, ThePlayerLoopDrivesAStartedHandlersDispatcher)
{
    LocalHTTPServer server;
    CloudServiceHandlerBehaviour* handler = GetCloudWebServicesManager().GetCloudServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    RunnerServices services;
    // The requested time is ignored and each sleep lasts one real millisecond, which keeps waits
    // short but still lets other threads run.
    services.sleep = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // A fixed answer makes the test independent of the machine's network state.
    services.reachability = [] { return 2; };
    // The replacements go in before Initialize, so the handler never starts with the normal
    // services.
    handler->GetRunner().SetServices(services);
    ASSERT_TRUE(handler->Initialize("P"));
    EXPECT_EQ(GetCloudWebServicesManager().GetActiveCount(), 1u);
    // This string becomes the "header" part of the request body checked below.
    ASSERT_TRUE(handler->StartEventHandler("{\"session\":3}", 30, 300));
    ServiceConfiguration configuration;
    configuration.maxEventsPerRequest = 30;
    configuration.uploadUrl = server.Url("/echo");
    configuration.retrySchedule = {1};
    ASSERT_TRUE(handler->StartEventDispatcher(configuration, {}));
    // Flags 1 flushes the block at once; only the frames move the exchange on.
    ASSERT_TRUE(handler->QueueEvent("{\"n\":7}", 1));
    // The test calls no update on the handler, so a request can reach the server only if the
    // player's frames drive the dispatcher.
    ASSERT_TRUE(Frames([&] { return !server.Requests().empty(); }));
    // The body joins both inputs: the header {"session":3} from StartEventHandler, and the single
    // queued event {"n":7} as the only element of "events".
    EXPECT_EQ(server.Requests()[0].body, "{\"header\":{\"session\":3},\"events\":[{\"n\":7}]}");

    // A shut-down handler leaves the active list at the next frame's walk.
    ASSERT_TRUE(handler->Shutdown());
    EXPECT_EQ(GetCloudWebServicesManager().GetActiveCount(), 0u);
    ASSERT_TRUE(Frames([] { return true; }));
}

TEST(CloudWebServicesStoredForm, BothStoreOnlyTheirBasesUnderTheirOwnNames)
{
    CloudServiceHandlerBehaviour* handler = GetCloudWebServicesManager().GetCloudServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    // Each case gives the expected root type and the names of its direct fields in stored order.
    // An empty list means that the root has no fields.
    struct Case
    {
        Object* object;
        const char* rootType;
        std::vector<std::string> fields;
    } cases[] = {
        {GetCloudWebServicesManagerPtr(), "CloudWebServicesManager", {}},
        {handler, "CloudServiceHandlerBehaviour", {"m_GameObject", "m_Enabled"}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.object, nullptr);
        TypeTree tree;
        GenerateTypeTreeOfObject(*c.object, tree, 0);
        EXPECT_STREQ(tree.Root().Name(), "Base");
        EXPECT_STREQ(tree.Root().Type(), c.rootType);
        std::vector<std::string> fields;
        // Next moves between siblings, so only direct children are collected and nothing nested
        // inside m_GameObject appears. Comparing whole vectors checks names, order and count
        // together.
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            fields.push_back(field.Name());
        EXPECT_EQ(fields, c.fields) << c.rootType;
    }

    // The behaviour's enabled flag and owner come back from its bytes.
    handler->SetEnabled(false);
    // The bytes are written while the flag is off, and the original is then switched on again. The
    // false read back below therefore comes from the bytes, and the shared handler stays enabled
    // for later tests.
    Bytes bytes = WriteToBytes(*static_cast<Object*>(handler));
    handler->SetEnabled(true);
    CloudServiceHandlerBehaviour* read = Object::Produce<CloudServiceHandlerBehaviour>();
    ASSERT_NE(read, nullptr);
    // The reader must consume exactly what the writer produced; a smaller or larger count would
    // mean that the two disagree on the layout.
    EXPECT_EQ(ReadFromBytes<StreamRead>(bytes, *static_cast<Object*>(read)), bytes.size());
    EXPECT_FALSE(read->GetEnabled());
    // The owner is stored as a reference, so the copy names the original's game object and not a
    // new one.
    EXPECT_EQ(read->GetGameObjectPtr(), &handler->GetGameObject());
    EXPECT_FALSE(read->IsStarted());
    // Only the copy itself is deleted. Destroying its game object would take the original handler
    // too, since both name the same one.
    DeleteObject(read);
    EXPECT_EQ(GetCloudWebServicesManager().GetCloudServiceHandler(1), handler) << "a stray copy leaves the table alone";
    // The manager has no stored fields, so its stored form is empty, matching the empty list in
    // its case above.
    EXPECT_EQ(WriteToBytes(*static_cast<Object*>(GetCloudWebServicesManagerPtr())).size(), 0u);
}
