// The object pool through the engine: real game objects cloned, parented, activated and destroyed
// by the engine's own operations.
#include "Game/GameScript.h"
#include "Game/GameTestSupport.h"
#include "Game/Gameplay/ObjectPool.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Runtime/ScriptMath/Quaternion.h"

using namespace GameTesting;
using namespace Golf;
using VeltoEngine::Vector3;

namespace
{
// The pool keeps its state in static members, so each test begins and ends by clearing them.
// Clones that come through the fixture's Spawn are remembered in `made`; a test that gets one by
// another route pushes it there itself if it should still be cleaned up.
class ObjectPoolTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectPool::instance = nullptr;
        prefab = MakeObject("Prefab");
    }
    void TearDown() override
    {
        // Clones and pool objects were made by script: they go with the test.
        for (Ref<VeltoEngine::GameObject> object : made)
            if (Alive(object))
                Track(Native(object));
        // A pool may have been made as a side effect of get_Instance, with no reference left in
        // the test, so pools are searched by type.
        Ref<System::Array<Ref<ObjectPool>>> pools = VeltoEngine::Object::FindObjectsOfType<ObjectPool>();
        for (int32_t i = 0; i < pools->get_Length(); ++i)
            Track(Native((*pools)[i]->get_gameObject()));
        // Both statics would otherwise carry references into the next test, whose scene no longer
        // has these objects.
        ObjectPool::instance = nullptr;
        ObjectPool::tempList = nullptr;
        GameTest::TearDown();
    }
    // Needs a live object: the cached pointer is dereferenced unchecked, which is why the loop
    // over `made` asks Alive first.
    static ::Object& Native(const Ref<VeltoEngine::GameObject>& object) { return *static_cast<::Object*>(object->m_CachedPtr); }
    Ref<VeltoEngine::GameObject> Spawn()
    {
        Ref<VeltoEngine::GameObject> object = ObjectPool::Spawn(prefab);
        made.push_back(object);
        return object;
    }
    int CountPools() { return VeltoEngine::Object::FindObjectsOfType<ObjectPool>()->get_Length(); }

    Ref<VeltoEngine::GameObject> prefab;
    std::vector<Ref<VeltoEngine::GameObject>> made;
};
} // namespace

TEST_F(ObjectPoolTest, InstanceWithoutAPoolMakesExactlyOneObject)
{
    EXPECT_EQ(CountPools(), 0);
    Ref<ObjectPool> pool = ObjectPool::get_Instance();
    ASSERT_TRUE(pool);
    EXPECT_EQ(ObjectPool::get_Instance().Get(), pool.Get());
    // Clearing the static forces a lookup. Getting the same pointer back, with the count still 1,
    // shows that the scene is searched before anything is made.
    ObjectPool::instance = nullptr;
    EXPECT_EQ(ObjectPool::get_Instance().Get(), pool.Get()) << "a pool in the scene is found, not made again";
    EXPECT_EQ(CountPools(), 1);
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0) << "a prefab without a pool";
}

TEST_F(ObjectPoolTest, PoolsGrowByClonesAndRecycleBackIntoTheList)
{
    ObjectPool::CreatePool(prefab, 3);
    EXPECT_TRUE(prefab->get_activeSelf()) << "the prefab's active flag comes back";
    // With no list passed in, GetPooled supplies one. It is a snapshot: later spawns do not shrink
    // it, and the comparisons with its elements and the final count of 3 + 4 rely on that.
    Ref<ObjectPool::ObjectList> pooled = ObjectPool::GetPooled(prefab, nullptr, false);
    ASSERT_EQ(pooled->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE((*pooled)[i]->get_activeSelf());
        EXPECT_EQ((*pooled)[i]->get_transform()->get_parent().Get(), ObjectPool::get_Instance()->get_transform().Get());
        // These clones were made by CreatePool, not by the fixture's Spawn, so they are added by
        // hand.
        made.push_back((*pooled)[i]);
    }
    ObjectPool::CreatePool(prefab, 5);
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 3) << "a second pool of the prefab leaves it as it was";

    // Three come from the list, in order, placed and active; the fourth is a new registered clone.
    Ref<VeltoEngine::Transform> parent = MakeObject("Parent")->get_transform();
    Ref<VeltoEngine::GameObject> first = ObjectPool::Spawn(prefab, parent, Vector3(1, 2, 3));
    EXPECT_EQ(first.Get(), (*pooled)[0].Get());
    EXPECT_TRUE(first->get_activeSelf());
    EXPECT_EQ(first->get_transform()->get_parent().Get(), parent.Get());
    EXPECT_EQ(first->get_transform()->get_localPosition(), Vector3(1, 2, 3));
    // With `first` already out, these two drain the list: 3 - 1 - 2 = 0, so the next spawn has to
    // clone.
    Spawn();
    Spawn();
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0);
    Ref<VeltoEngine::GameObject> fourth = Spawn();
    EXPECT_NE(fourth.Get(), (*pooled)[0].Get());
    EXPECT_TRUE(ObjectPool::IsSpawned(fourth));
    // Three recycled instances plus the new clone; the late one is registered like the others.
    EXPECT_EQ(ObjectPool::CountSpawned(prefab), 4);
    EXPECT_EQ(ObjectPool::GetSpawned(prefab, nullptr, false)->get_Count(), 4);

    ObjectPool::RecycleAll(prefab);
    EXPECT_EQ(ObjectPool::CountSpawned(prefab), 0);
    // The pool now holds more than its initial size of 3, because the extra clone joins the list
    // instead of being destroyed.
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 4);
    EXPECT_EQ(ObjectPool::CountAllPooled(), 4);
    EXPECT_FALSE(fourth->get_activeSelf());
    EXPECT_EQ(fourth->get_transform()->get_parent().Get(), ObjectPool::get_Instance()->get_transform().Get());
    // Appending keeps what the list held.
    Ref<ObjectPool::ObjectList> both = ObjectPool::GetPooled(prefab, pooled, true);
    EXPECT_EQ(both.Get(), pooled.Get());
    // The four pooled objects include the three already listed, so appending does not filter
    // duplicates: 7 entries for 4 objects.
    EXPECT_EQ(both->get_Count(), 3 + 4);
}

TEST_F(ObjectPoolTest, RecyclingTwiceDestroysAndUnlistsTheInstance)
{
    ObjectPool::CreatePool(prefab, 1);
    Ref<VeltoEngine::GameObject> once = Spawn();
    ObjectPool::Recycle(once);
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 1);
    // By now the instance is back in the list and no longer registered as spawned. The second call
    // destroys it and must also take it off the list, or a later Spawn could hand out a dead
    // object.
    ObjectPool::Recycle(once);
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0) << "a destroyed instance is never counted as pooled";
    EXPECT_FALSE(ObjectPool::IsSpawned(once));
    // Destruction is deferred, so a frame has to pass before Alive can report it.
    Frame();
    EXPECT_FALSE(Alive(once));
    // The list is empty again, so this is a new clone, and it is registered because the prefab
    // still has its pool.
    Ref<VeltoEngine::GameObject> next = Spawn();
    EXPECT_TRUE(Alive(next));
    EXPECT_TRUE(ObjectPool::IsSpawned(next));

    // An object the pool never handed out, also one of a prefab without a pool, is destroyed.
    Ref<VeltoEngine::GameObject> loose = MakeObject("Loose");
    // No CreatePool was called for `loose`: Spawn still returns a placed clone but does not
    // register it, so Recycle has nowhere to return it.
    Ref<VeltoEngine::GameObject> free = ObjectPool::Spawn(loose, Vector3(4, 5, 6), VeltoEngine::Quaternion::get_identity());
    made.push_back(free);
    EXPECT_FALSE(ObjectPool::IsSpawned(free));
    EXPECT_EQ(free->get_transform()->get_position(), Vector3(4, 5, 6));
    ObjectPool::Recycle(free);
    Frame();
    EXPECT_FALSE(Alive(free));
}

TEST_F(ObjectPoolTest, DestroyedElementsAreSkippedAndDestroyAllLeavesAnEmptyPool)
{
    ObjectPool::CreatePool(prefab, 2);
    Ref<ObjectPool::ObjectList> pooled = ObjectPool::GetPooled(prefab, nullptr, false);
    Ref<VeltoEngine::GameObject> gone = (*pooled)[0];
    Ref<VeltoEngine::GameObject> kept = (*pooled)[1];
    made.push_back(kept);
    // The engine's Destroy bypasses the pool, which therefore still lists the dead object first
    // when the next Spawn looks for one.
    VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(gone));
    Frame();
    EXPECT_EQ(Spawn().Get(), kept.Get()) << "the destroyed element is dropped";
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0);

    // `kept` is already out and the list is empty, so this one is a clone. Two instances are now
    // spawned and none pooled, which means DestroyAll has to reach the spawned ones.
    Spawn();
    ObjectPool::DestroyAll(prefab);
    EXPECT_EQ(ObjectPool::CountSpawned(prefab), 0);
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0);
    Frame();
    EXPECT_FALSE(Alive(kept));
    // Being registered is what tells an emptied pool from no pool at all, where a clone would not
    // count as spawned.
    Ref<VeltoEngine::GameObject> fresh = Spawn();
    EXPECT_TRUE(ObjectPool::IsSpawned(fresh)) << "the pool stays: the next spawn clones a registered instance";
    EXPECT_TRUE(fresh->get_activeSelf());
    // The form without a prefab covers every pool; `fresh` is the only instance out, hence the
    // count of 1.
    ObjectPool::RecycleAll();
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 1);
}

TEST_F(ObjectPoolTest, StartupPoolsAreMadeOnceAndComponentFormsUseTheirObjects)
{
    Ref<ObjectPool> pool = Make<ObjectPool>("Pool");
    pool->startupPoolMode = StartupPoolMode::Manual;
    pool->startupPools = System::Array<Ref<StartupPool>>::New(1);
    Ref<StartupPool> entry = ManagedNew<StartupPool>();
    entry->size = 2;
    entry->prefab = prefab;
    (*pool->startupPools)[0] = entry;
    // Setting the static directly makes the static calls below use this configured pool.
    ObjectPool::instance = pool;
    ObjectPool::CreateStartupPools();
    EXPECT_TRUE(pool->startupPoolsCreated);
    // Emptying the pool first makes a refill visible: a second run that cloned again would count
    // 2, not 0.
    ObjectPool::DestroyPooled(prefab);
    ObjectPool::CreateStartupPools();
    EXPECT_EQ(ObjectPool::CountPooled(prefab), 0) << "the start-up pools are made once";

    // A component prefab: the forms act on its game object and hand back the instance's component.
    Ref<GroundInfo> marker = Make<GroundInfo>("Marker");
    ObjectPool::CreatePool(marker, 1);
    // The pool of one already holds an instance, so this takes it from the list, and the later
    // comparison expects the same component back after recycling.
    Ref<GroundInfo> spawned = ObjectPool::Spawn(marker);
    ASSERT_TRUE(spawned);
    made.push_back(spawned->get_gameObject());
    EXPECT_NE(spawned.Get(), marker.Get());
    EXPECT_EQ(ObjectPoolExtensions::CountSpawned(marker), 1);
    ObjectPoolExtensions::Recycle(spawned);
    Ref<System::Collections::Generic::List<Ref<GroundInfo>>> grounds = ObjectPoolExtensions::GetPooled(marker);
    ASSERT_EQ(grounds->get_Count(), 1);
    EXPECT_EQ((*grounds)[0].Get(), spawned.Get());
}
