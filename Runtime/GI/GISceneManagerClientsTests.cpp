/*
 * Checks the GI client list with a client that logs its calls as text, so a test can compare the
 * whole sequence of a frame, load or clear with the strings it expects. The first three tests
 * drive the fixture's own list directly; the last goes through the global list and its hooks.
 * State carries over between calls: a client keeps the lights and environment it was told of, so a
 * repeated update is quiet about them. Taking the log between steps keeps one step's calls out of
 * the next comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/GI/GIRuntimeTestSupport.h"
#include "Runtime/GI/GISceneManagerClients.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// Writes every call it gets into the shared log, prefixed by its name.
class RecordingClient : public GISceneManagerClient
{
public:
    // The log is held by reference and has to outlive the client. Several clients write to the
    // same one, which makes the order of calls across them visible.
    RecordingClient(std::vector<std::string>& log, const char* name, int32_t priority, uint32_t requests)
        : m_Log(log), m_Name(name), m_Priority(priority), m_Requests(requests)
    {
    }
    int32_t GetPriority() const override { return m_Priority; }
    uint32_t GetUpdateRequests() const override { return m_Requests; }
    void LoadScene(const std::string& path) override { Note("LoadScene " + path); }
    void PreUpdate() override { Note("PreUpdate"); }
    // Logs the counts, then passes the changes on to the base class, so that a test can read the
    // resulting set back through GetLightSet.
    void ApplyLightChanges(const GILightChanges& changes) override
    {
        Note("Lights +" + std::to_string(changes.added.size()) + " -" + std::to_string(changes.removed.size()));
        GISceneManagerClient::ApplyLightChanges(changes);
    }
    // The base call stores the hash. Without it the client would still count as not told, and an
    // unchanged environment would be sent again.
    void SetEnvironmentHash(const Hash128& hash) override
    {
        Note("Environment");
        GISceneManagerClient::SetEnvironmentHash(hash);
    }
    // A light passes when its lightmapping value has no bit but 4; a value of 2 fails, since 2 &
    // ~4 is 2.
    uint32_t GetLightModeMask() const override { return 4; }
    void Update() override { Note("Update"); }
    void Clear() override
    {
        Note("Clear");
        GISceneManagerClient::Clear();
    }
    Hash128 ComputeEnvironmentHash() const override { return environment; }

    // Public so that a test can change it between frames. It starts non-zero because a zero hash
    // is not sent.
    Hash128 environment = Hash128(1, 2);

private:
    void Note(const std::string& what) const { m_Log.push_back(m_Name + " " + what); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
    int32_t m_Priority;
    uint32_t m_Requests;
};

const uint32_t kAll = kGIUpdateLights | kGIUpdateEnvironment | kGIPreUpdate | kGIUpdate;

class GISceneManagerClientsTest : public ::testing::Test
{
protected:
    // Lights are collected from the light manager, not from the fixture, so one left alive here
    // could turn up as an added light in a later test.
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
    }
    // Makes a point light, because an area light counts as lightmapping 2 and would fall outside
    // the recording client's mask. The position is set before TransformChanged and Precalc, an
    // order the light test repeats when it moves the light.
    Light& MakeLight(float x)
    {
        GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
        m_Objects.push_back(&go);
        Light& light = *go.QueryComponent<Light>();
        light.m_Type = Light::kPoint;
        go.QueryComponent<Transform>()->SetPosition(Vector3f(x, 0, 0));
        light.TransformChanged();
        light.Precalc();
        return light;
    }
    // Hands back the calls logged since the last take and leaves the member log empty.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(m_Log);
        return log;
    }

    // Supplies the lightmap settings whose GI mode the list checks before it loads or updates.
    gitest::SceneLightmapSettings m_Scene;
    GISceneManagerClients m_Clients;
    std::vector<std::string> m_Log;
    std::vector<GameObject*> m_Objects;
};
}  // namespace

TEST_F(GISceneManagerClientsTest, ClientsRunByPriorityAndOnlyForTheGroupsTheyAsk)
{
    // Added in the order last, first, silent, so the expected order silent, first, last can come
    // only from the priorities 1, 3 and 2147483647.
    RecordingClient last(m_Log, "last", 2147483647, kGIPreUpdate | kGIUpdate);
    RecordingClient first(m_Log, "first", 3, kAll);
    RecordingClient silent(m_Log, "silent", 1, 0);
    m_Clients.AddClient(&last);
    m_Clients.AddClient(&first);
    m_Clients.AddClient(&silent);

    m_Clients.UpdateClients();
    // Both pre-updates come before the environment and update calls. The client named last has a
    // non-zero environment too, but without the request bit it is not told. No light was made, so
    // first logs no light call although it asks for them.
    EXPECT_EQ((std::vector<std::string>{ "first PreUpdate", "last PreUpdate", "first Environment", "first Update",
                                         "last Update" }),
              TakeLog());
    // An unchanged scene: no light or environment calls, the pre-update and update still run.
    m_Clients.UpdateClients();
    EXPECT_EQ((std::vector<std::string>{ "first PreUpdate", "last PreUpdate", "first Update", "last Update" }),
              TakeLog());

    // Loading does not look at the request bits: silent asks for nothing and is still called,
    // ahead of the others.
    m_Clients.OnLightmapsChanged("Levels/A.level");
    EXPECT_EQ((std::vector<std::string>{ "silent LoadScene Levels/A.level", "first LoadScene Levels/A.level",
                                         "last LoadScene Levels/A.level" }),
              TakeLog());

    // After ClearAll the unchanged environment is sent again; a zero one never is.
    m_Clients.ClearAll();
    // Drops the Clear entries, leaving the following frame alone in the log.
    TakeLog();
    m_Clients.UpdateClients();
    EXPECT_EQ(1, std::count(m_Log.begin(), m_Log.end(), "first Environment"));
    first.environment = Hash128();
    m_Clients.ClearAll();
    TakeLog();
    m_Clients.UpdateClients();
    EXPECT_EQ(0, std::count(m_Log.begin(), m_Log.end(), "first Environment"));

    m_Clients.RemoveClient(&first);
    EXPECT_EQ((std::vector<GISceneManagerClient*>{ &silent, &last }),
              std::vector<GISceneManagerClient*>(m_Clients.GetClients().begin(), m_Clients.GetClients().end()));
}

TEST_F(GISceneManagerClientsTest, GIModeTwoStopsLoadsAndFramesButNotTheShutdownClear)
{
    RecordingClient client(m_Log, "c", 3, kAll);
    m_Clients.AddClient(&client);
    m_Scene->SetRuntimeModeWord(2);
    m_Clients.OnLightmapsChanged("Levels/A.level");
    m_Clients.UpdateClients();
    m_Clients.NotifyExitPlayMode();
    EXPECT_TRUE(m_Log.empty());
    // The mode is recorded even when it stops the dispatch.
    EXPECT_EQ(2, m_Clients.GetLastGIMode());
    m_Clients.ClearAll();
    EXPECT_EQ((std::vector<std::string>{ "c Clear" }), TakeLog());
}

TEST_F(GISceneManagerClientsTest, LightChangesArriveAsAddedAndRemovedEntries)
{
    RecordingClient client(m_Log, "c", 3, kGIUpdateLights);
    m_Clients.AddClient(&client);
    Light& light = MakeLight(1.0f);
    Light& baked = MakeLight(2.0f);
    baked.m_Lightmapping = 2;  // outside the client's mask of 4

    m_Clients.UpdateClients();
    EXPECT_EQ((std::vector<std::string>{ "c Lights +1 -0" }), TakeLog());
    ASSERT_EQ(1u, client.GetLightSet().Size());
    EXPECT_EQ(light.GetInstanceID(), client.GetLightSet().Sorted()[0].value);
    m_Clients.UpdateClients();
    EXPECT_TRUE(TakeLog().empty());

    // The change hash is part of a light's entry, so a move replaces the entry: the old one leaves
    // and a new one with the same instance identifier arrives. That gives +1 -1 and a set that
    // still holds one light.
    light.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    light.TransformChanged();
    light.Precalc();
    m_Clients.UpdateClients();
    EXPECT_EQ((std::vector<std::string>{ "c Lights +1 -1" }), TakeLog());
    EXPECT_EQ(1u, client.GetLightSet().Size());

    // A disabled light is no longer collected, so its entry is removed with nothing in its place.
    light.SetEnabled(false);
    m_Clients.UpdateClients();
    EXPECT_EQ((std::vector<std::string>{ "c Lights +0 -1" }), TakeLog());
    EXPECT_EQ(0u, client.GetLightSet().Size());
}

TEST_F(GISceneManagerClientsTest, CreatingTheListFillsItsHooksAndTheyDoNothingWithoutIt)
{
    CreateGISceneManagerClients();
    ASSERT_TRUE(HasGISceneManagerClients());
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    auto holds = [](auto& list, auto function) {
        for (int i = 0; i < 24; ++i)
            if (list.GetSlot(i) == function)
                return true;
        return false;
    };
    // The play-mode lists are not walked, so looking for the function in their slots is the way to
    // see the registration. The clean-up list is also invoked further down.
    EXPECT_TRUE(holds(callbacks.unused16, &GISceneManagerClientsNotifyEnterPlayMode));
    EXPECT_TRUE(holds(callbacks.unused17, &GISceneManagerClientsNotifyExitPlayMode));
    EXPECT_TRUE(holds(callbacks.playerCleanup, &GISceneManagerClientsClearAll));
    EXPECT_EQ(&GISceneManagerClientsOnLightmapsChanged, GetSceneLoadingCallbacks().lightmapsChanged);
    EXPECT_EQ(&GISceneManagerClientsUpdate, GetPlayerLoopHooks().GIUpdate);

    RecordingClient client(m_Log, "c", 3, kAll);
    GetGISceneManagerClients()->AddClient(&client);
    GetSceneLoadingCallbacks().lightmapsChanged("mainData");
    callbacks.playerCleanup.Invoke();
    EXPECT_EQ((std::vector<std::string>{ "c LoadScene mainData", "c Clear" }), TakeLog());
    // The list goes before the client it points to leaves scope. The log was emptied just above,
    // so any entry after this would come from a hook that still reached the client.
    DestroyGISceneManagerClients();
    GISceneManagerClientsUpdate();
    GISceneManagerClientsOnLightmapsChanged("x");
    EXPECT_TRUE(m_Log.empty());
}
