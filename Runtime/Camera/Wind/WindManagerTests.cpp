// Tests of the trees' local wind: sources, the per-frame update and the wind object's vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Wind/WindManager.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Fixture that builds the scene's wind for a test. The source list is global, so a source added
// here reaches a local WindManager as well as the one from GetWindManager(). The fixture keeps raw
// pointers to what it makes and frees it after the test, so that no wind carries over into the
// next one.
class WindTest : public ::testing::Test
{
protected:
    // Sources go before the game objects, since a source holds a raw pointer to its object for the
    // transform.
    void TearDown() override
    {
        for (WindSource* s : m_Sources)
            delete s;
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
    }
    // Makes a source with its own object at the position. The rotation is left alone, so a
    // directional source blows along +z unless the test turns it; radius matters to spherical
    // sources only.
    WindSource& AddSource(int mode, const Vector3f& position, float strength, float radius = 10.0f)
    {
        GameObject& go = CreateGameObjectWithComponents("Wind", "Transform", nullptr);
        m_Objects.push_back(&go);
        go.GetTransform().SetPosition(position);
        WindSource* source = new WindSource();
        source->gameObject = &go;
        source->mode = mode;
        source->windMain = strength;
        source->radius = radius;
        GetWindSources().PushBack(*source);
        m_Sources.push_back(source);
        return *source;
    }
    std::vector<WindSource*> m_Sources;
    std::vector<GameObject*> m_Objects;
};

// Compares by component with a tolerance, because normalizing and rotating leave small rounding
// errors.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(WindTest, TheSetUpMakesTheManagerAndInstallsTheFrameHook)
{
    ASSERT_NE(GetWindManager(), nullptr);
    EXPECT_NE(GetPlayerLoopHooks().LocalWindUpdate, nullptr);
    EXPECT_STREQ(GetWindShaderProperties()[0].GetName(), "_ST_WindVector");
    EXPECT_STREQ(GetWindShaderProperties()[15].GetName(), "_ST_WindAnimation");
    EXPECT_STREQ(GetWindShaderProperties()[16].GetName(), "_WindEnabled");
}

// With an empty source list the update must leave the target set by hand alone, yet still advance
// the wind.
TEST_F(WindTest, WithoutSourcesAFlaggedWindKeepsItsDirectionAndIsAdvanced)
{
    WindManager manager;
    TreeWind wind;
    wind.SetTarget(Vector3f(0.0f, 0.0f, 1.0f), 0.5f);
    manager.AddSharedWind(&wind);
    manager.FlagSharedWind(&wind);
    manager.UpdateWinds(2.0f);
    ExpectNear(wind.GetTargetDirection(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(wind.GetTargetStrength(), 0.5f);
    EXPECT_DOUBLE_EQ(wind.GetTime(), 2.0);
    EXPECT_TRUE(wind.IsEnabled());
    // Advancing blended the state towards the target and wrote the vectors from it.
    EXPECT_GT(wind.GetStrength(), 0.0f);
    // The w of the first vector carries the blended strength, not the target strength.
    EXPECT_FLOAT_EQ(wind.GetShaderVectors()[0].w, wind.GetStrength());

    // Local winds alike.
    TreeWind tree;
    tree.SetTarget(Vector3f(1.0f, 0.0f, 0.0f), 0.25f);
    LocalWind* local = GetWindManager()->CreateLocalWind(&tree, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_NE(local, nullptr);
    local->needsUpdate = true;
    // This manager outlives the test and keeps its global wind per update time, so the tests
    // sharing it pass different times: 3 here, 1 and 7.25 below.
    GetWindManager()->UpdateWinds(3.0f);
    ExpectNear(tree.GetTargetDirection(), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_DOUBLE_EQ(tree.GetTime(), 3.0);
    EXPECT_FALSE(local->needsUpdate);
    GetWindManager()->DestroyLocalWind(local);
}

TEST_F(WindTest, AnUnflaggedWindIsOnlyRestamped)
{
    WindManager manager;
    TreeWind wind;
    manager.AddSharedWind(&wind);
    AddSource(0, Vector3f(0, 0, 0), 3.0f);
    // The source of strength 3 is already in the list, but without the flag neither target nor
    // strength picks it up; only the clock moves to 5.
    manager.UpdateWinds(5.0f);
    EXPECT_DOUBLE_EQ(wind.GetTime(), 5.0);
    EXPECT_FALSE(wind.IsEnabled());
    EXPECT_FLOAT_EQ(wind.GetTargetStrength(), 0.0f);
    EXPECT_FLOAT_EQ(wind.GetStrength(), 0.0f);

    // A flagged frame after the re-stamp blends over its own frame only.
    manager.FlagSharedWind(&wind);
    // The step is 5.5 - 5.0 = 0.5 s and the blend factor 1 - exp(-1), about 0.632, giving a
    // strength near 1.896. Had the clock stayed behind at the wind's start, the longer step would
    // have brought it almost to 3.
    manager.UpdateWinds(5.5f);
    EXPECT_FLOAT_EQ(wind.GetTargetStrength(), 3.0f);
    EXPECT_NEAR(wind.GetStrength(), 3.0f * (1.0f - std::exp(-1.0f)), 1e-4f);
}

TEST_F(WindTest, DirectionalSourcesSumAlongTheirForwardAxes)
{
    WindSource& a = AddSource(0, Vector3f(0, 0, 0), 2.0f);
    WindSource& b = AddSource(0, Vector3f(5, 0, 0), 1.0f);
    // b blows along +x: its forward axis turned a quarter about y.
    b.gameObject->GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    (void)a;
    WindManager manager;
    TreeWind wind;
    manager.AddSharedWind(&wind);
    manager.FlagSharedWind(&wind);
    manager.UpdateWinds(1.0f);
    const float s = std::sqrt(5.0f);
    // a adds (0, 0, 2) and b adds (1, 0, 0). The sum (1, 0, 2) has length sqrt(5), about 2.236,
    // which becomes the strength, and the normalized sum becomes the direction.
    ExpectNear(wind.GetTargetDirection(), Vector3f(1.0f / s, 0.0f, 2.0f / s));
    EXPECT_NEAR(wind.GetTargetStrength(), s, 1e-4f);
}

TEST_F(WindTest, SphericalSourcesReachOnlyTreesWithinTheirRadius)
{
    // Centre and extent: the box spans x from -1 to 1 and y from 0 to 2, so its top centre is (0,
    // 2, 0). The radius is measured to the box, hence 4 - 1 = 3 for the near source.
    const AABB tree(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    WindSource& near = AddSource(1, Vector3f(4, 1, 0), 2.0f, 5.0f);  // 3 from the box
    WindSource& far = AddSource(1, Vector3f(20, 1, 0), 2.0f, 5.0f);  // 19 from the box
    Vector3f direction;
    float strength = 0.0f;
    ASSERT_TRUE(GetWindSourceContribution(near, tree, 1, direction, strength));
    // Towards the top centre of the bounds, with no falloff.
    ExpectNear(direction, Normalize(Vector3f(0, 2, 0) - Vector3f(4, 1, 0)));
    // Full strength at distance 3 of 5: the radius is a cut-off.
    EXPECT_FLOAT_EQ(strength, 2.0f);
    EXPECT_FALSE(GetWindSourceContribution(far, tree, 1, direction, strength));
    EXPECT_FALSE(GetWindSourceContribution(near, tree, 0, direction, strength)); // wrong mode

    TreeWind wind;
    // Starts along +z with no strength, so the values checked after the update can only come from
    // the near source.
    wind.SetTarget(Vector3f(0, 0, 1), 0.0f);
    LocalWind* local = GetWindManager()->CreateLocalWind(&wind, tree);
    local->needsUpdate = true;
    far.windMain = 100.0f; // would dominate if it reached the tree
    GetWindManager()->UpdateWinds(1.0f);
    ExpectNear(wind.GetTargetDirection(), Normalize(Vector3f(-4, 1, 0)));
    EXPECT_NEAR(wind.GetTargetStrength(), 2.0f, 1e-4f);
    GetWindManager()->DestroyLocalWind(local);
}

TEST_F(WindTest, TheFrameHookAdvancesRegisteredWinds)
{
    TreeWind wind;
    GetWindManager()->AddSharedWind(&wind);
    GetWindManager()->FlagSharedWind(&wind);
    AddSource(0, Vector3f(0, 0, 0), 1.5f);
    // Without a time manager there is no time to advance to.
    ASSERT_EQ(GetTimeManagerPtr(), nullptr);
    // Returns without using up the flag: the wind is flagged once, and the second call below still
    // advances it.
    GetPlayerLoopHooks().LocalWindUpdate();
    EXPECT_FALSE(wind.IsEnabled());

    TimeManager* time = Object::Produce<TimeManager>();
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    // 7.25 is exact in float as well as double, so passing through UpdateWinds' float parameter
    // keeps the exact comparison below valid.
    time->activeTime.currentTime = 7.25;
    GetPlayerLoopHooks().LocalWindUpdate();
    // The slot is cleared before the object is deleted, so the manager table never holds a
    // dangling pointer.
    SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
    DeleteObject(time);
    EXPECT_FLOAT_EQ(wind.GetTargetStrength(), 1.5f);
    EXPECT_TRUE(wind.IsEnabled());
    EXPECT_DOUBLE_EQ(wind.GetTime(), 7.25);
    // The wind lives on this test's stack while the manager stays, so it must be unregistered
    // before the test ends.
    GetWindManager()->RemoveSharedWind(&wind);
    EXPECT_EQ(GetWindManager()->GetSharedWindCount(), 0u);
}

TEST_F(WindTest, TheWindWritesItsVectorsAndToggleIntoProperties)
{
    TreeWind wind;
    wind.SetTarget(Vector3f(0, 0, 1), 2.0f);
    wind.Advance(1.0, true);
    ShaderPropertyBlock block;
    wind.WriteShaderProperties(block);
    const FastPropertyName* names = GetWindShaderProperties();
    for (int i = 0; i < kWindShaderVectorCount; ++i)
    {
        // Names and vectors share an index. The null check stops the test before v is read.
        const float* v = block.FindVector(names[i]);
        ASSERT_NE(v, nullptr) << names[i].GetName();
        EXPECT_FLOAT_EQ(v[0], wind.GetShaderVectors()[i].x);
        EXPECT_FLOAT_EQ(v[3], wind.GetShaderVectors()[i].w);
    }
    // The toggle's name follows the sixteen vectors, at index 16, and is stored as a float: 1 for
    // enabled.
    const float* enabled = block.FindFloat(names[kWindShaderVectorCount]);
    ASSERT_NE(enabled, nullptr);
    EXPECT_FLOAT_EQ(enabled[0], 1.0f);
    // Deterministic: the same steps give the same vectors.
    TreeWind again;
    again.SetTarget(Vector3f(0, 0, 1), 2.0f);
    again.Advance(1.0, true);
    for (int i = 0; i < kWindShaderVectorCount; ++i)
        EXPECT_FLOAT_EQ(again.GetShaderVectors()[i].y, wind.GetShaderVectors()[i].y);
}
} // namespace
