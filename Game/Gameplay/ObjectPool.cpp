/*
 * Hands out clones of prefabs and takes them back for reuse. CreatePool gives a prefab a list of
 * inactive clones; Spawn takes from that list, or instantiates when it runs empty, and notes the
 * instance in the spawned map; Recycle makes the opposite move. A prefab without a pool is cloned
 * untracked, and Recycle destroys such a clone. The static calls share one component, which
 * get_Instance finds or makes on demand, so no set-up call has to come first. Both classes are
 * registered by name at the end, overload by overload.
 */
#include "Game/Gameplay/ObjectPool.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"

using namespace Golf;

namespace
{
using VeltoEngine::GameObject;
using VeltoEngine::Object;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Name given to the object that get_Instance makes when it finds no pool.
constexpr const char* kPoolObjectName = "ObjectPool";


// Puts an instance under its parent, then gives it its local pose. The parent comes first:
// SetParent with true keeps the world pose and so recomputes the local one, which would undo a
// position and rotation written earlier. Scale is not written here.
void Place(const Ref<GameObject>& object, const Ref<Transform>& parent, const Vector3& position, const Quaternion& rotation)
{
    Ref<Transform> transform = object->get_transform();
    transform->SetParent(parent, true);
    transform->set_localPosition(position);
    transform->set_localRotation(rotation);
}
} // namespace

ObjectPool::ObjectPool()
{
    pooledObjects = ManagedNew<PoolMap>();
    spawnedObjects = ManagedNew<SpawnMap>();
}

// An object made without its constructor (all fields zero) still gets its maps.
Ref<ObjectPool::PoolMap> ObjectPool::Pools()
{
    if (!pooledObjects)
        pooledObjects = ManagedNew<PoolMap>();
    return pooledObjects;
}

// Creates its map on first need, as Pools does. The static operations go through these two
// accessors and not the raw fields, so they do not meet a null map.
Ref<ObjectPool::SpawnMap> ObjectPool::Spawned()
{
    if (!spawnedObjects)
        spawnedObjects = ManagedNew<SpawnMap>();
    return spawnedObjects;
}

// Makes this component the one the static calls use; if several pools wake, the last one holds
// that place.
void ObjectPool::Awake()
{
    // Must come before CreateStartupPools, which is static and looks the pool up through
    // get_Instance.
    instance = this;
    if (startupPoolMode == StartupPoolMode::OnAwake)
        CreateStartupPools();
}

// In Manual mode neither Awake nor Start fills anything, and CreateStartupPools has to be called
// from elsewhere.
void ObjectPool::Start()
{
    if (startupPoolMode == StartupPoolMode::OnStart)
        CreateStartupPools();
}

// Tries the cached reference, then a search for an existing component, then builds a new object.
// The cache is tested with Alive because a static reference can outlast the component it names,
// for instance when that component is destroyed with its scene.
Ref<ObjectPool> ObjectPool::get_Instance()
{
    if (Alive(instance))
        return instance;
    instance = Object::FindObjectOfType<ObjectPool>();
    if (Alive(instance))
        return instance;
    // A pool made here has the default field values: its startupPools is null, so
    // CreateStartupPools finds nothing to fill.
    Ref<GameObject> object = ManagedNew<GameObject>(Ref<ManagedString>(ManagedStringNew(kPoolObjectName)));
    Ref<Transform> transform = object->get_transform();
    transform->set_localPosition(Vector3(0, 0, 0));
    transform->set_localRotation(Quaternion::get_identity());
    transform->set_localScale(Vector3(1, 1, 1));
    instance = object->AddComponent<ObjectPool>();
    return instance;
}

// Works on the shared instance, at most once for each pool component, whether it is called by
// Awake, by Start or by hand.
void ObjectPool::CreateStartupPools()
{
    Ref<ObjectPool> pool = get_Instance();
    if (pool->startupPoolsCreated)
        return;
    // Set before the list is looked at, so a pool with no list also counts as done, and a list
    // assigned afterwards is not read.
    pool->startupPoolsCreated = true;
    Ref<System::Array<Ref<StartupPool>>> pools = pool->startupPools;
    if (!pools)
        return;
    // If a prefab is listed twice the first entry decides, because CreatePool ignores a prefab
    // that already has a pool: sizes 5 and then 10 leave 5 clones.
    for (int32_t i = 0; i < pools->get_Length(); ++i)
    {
        Ref<StartupPool> entry = (*pools)[i];
        CreatePool(entry->prefab, entry->size);
    }
}

// Registers a pool for the prefab and fills it with inactive clones. A prefab that is not alive is
// ignored.
void ObjectPool::CreatePool(Ref<GameObject> prefab, int32_t initialPoolSize)
{
    if (!Alive(prefab))
        return;
    Ref<ObjectPool> pool = get_Instance();
    Ref<PoolMap> pools = pool->Pools();
    // An existing pool is left as it is; it is not topped up to the new size.
    if (pools->ContainsKey(prefab))
        return;
    Ref<ObjectList> list = ManagedNew<ObjectList>();
    // Added before the size check, so a size of 0 still leaves an empty pool. That matters later:
    // instances of a prefab with an entry here are tracked and reused, those of a prefab without
    // one are destroyed by Recycle.
    pools->Add(prefab, list);
    if (initialPoolSize < 1)
        return;
    // Clones made of an inactive prefab run none of their start-up messages until spawned.
    const bool active = prefab->get_activeSelf();
    // This switches off the prefab itself, so its own state is saved above and must be put back
    // after the loop.
    prefab->SetActive(false);
    Ref<Transform> parent = pool->get_transform();
    // The list is new and empty, so a size of 3 makes clones at counts 0, 1 and 2 and stops at 3.
    while (list->get_Count() < initialPoolSize)
    {
        Ref<GameObject> clone = Object::Instantiate(prefab);
        clone->get_transform()->SetParent(parent, true);
        list->Add(clone);
    }
    // Restores the saved state; otherwise a prefab that was active would stay switched off, and
    // later direct clones of it would start inactive.
    prefab->SetActive(active);
}

// The full form, which the shorter overloads end in. It has three outcomes: an untracked clone
// when the prefab has no pool, a reused instance when the pool holds a live one, and a new tracked
// clone when it does not.
Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position, Quaternion rotation)
{
    Ref<ObjectPool> pool = get_Instance();
    Ref<ObjectList> list;
    // Without a pool the clone is not entered in the spawned map, so IsSpawned is false for it and
    // the CountSpawned and RecycleAll calls pass it by.
    if (!pool->Pools()->TryGetValue(prefab, list))
    {
        Ref<GameObject> clone = Object::Instantiate(prefab);
        Place(clone, parent, position, rotation);
        return clone;
    }
    Ref<GameObject> taken;
    // Takes from the front, while Recycle adds at the back, so the instance idle longest goes out
    // first. Entries destroyed in the meantime are dropped on the way: from dead, A, B the loop
    // removes two, takes A and leaves B. If all are dead it ends with an empty list and a new
    // clone is made below.
    while (!Alive(taken) && list->get_Count() > 0)
    {
        taken = (*list)[0];
        list->RemoveAt(0);
    }
    if (Alive(taken))
    {
        // Placed while still inactive, so scripts that run on activation already see the new
        // parent and pose.
        Place(taken, parent, position, rotation);
        taken->SetActive(true);
        // This entry is what lets Recycle find the right pool again.
        pool->Spawned()->set_Item(taken, prefab);
        return taken;
    }
    // The pool has run dry and grows by one: the clone is tracked like the others and joins the
    // list when it is recycled.
    Ref<GameObject> clone = Object::Instantiate(prefab);
    Place(clone, parent, position, rotation);
    pool->Spawned()->set_Item(clone, prefab);
    return clone;
}

Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position)
{
    return Spawn(prefab, parent, position, Quaternion::get_identity());
}
// With an empty parent the object stands at the scene root, where the local pose that Place writes
// is also its world pose.
Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab, Vector3 position, Quaternion rotation)
{
    return Spawn(prefab, Ref<Transform>(), position, rotation);
}
Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab, Ref<Transform> parent)
{
    return Spawn(prefab, parent, Vector3(0, 0, 0), Quaternion::get_identity());
}
Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab, Vector3 position)
{
    return Spawn(prefab, Ref<Transform>(), position, Quaternion::get_identity());
}
Ref<GameObject> ObjectPool::Spawn(Ref<GameObject> prefab)
{
    return Spawn(prefab, Ref<Transform>(), Vector3(0, 0, 0), Quaternion::get_identity());
}

// Gives an instance back. A tracked one returns to its prefab's list; anything else, such as a
// clone of a prefab without a pool, is destroyed.
void ObjectPool::Recycle(Ref<GameObject> obj)
{
    Ref<ObjectPool> pool = get_Instance();
    Ref<SpawnMap> spawned = pool->Spawned();
    Ref<GameObject> prefab;
    if (spawned->TryGetValue(obj, prefab))
    {
        // The lookup finds its key because Spawn tracks an instance only if its prefab has a pool,
        // and pool entries are not removed afterwards, even by DestroyPooled.
        pool->Pools()->get_Item(prefab)->Add(obj);
        spawned->Remove(obj);
        // The pose is left alone here, since Place overwrites it at the next spawn.
        obj->get_transform()->SetParent(pool->get_transform(), true);
        obj->SetActive(false);
        return;
    }
    // An instance given back twice is still listed in its pool: it leaves the list before it is
    // destroyed, so the pool never counts or hands out a dead object.
    pool->Pools()->ForEach([&](const Ref<GameObject>&, const Ref<ObjectList>& list) {
        // Runs from the back so that RemoveAt shifts only entries already checked. With A, X, X it
        // removes index 2, then index 1, and then looks at A.
        for (int32_t i = list->get_Count() - 1; i >= 0; --i)
            if ((*list)[i] == obj)
                list->RemoveAt(i);
    });
    Object::Destroy(Ref<Object>(obj));
}

// Gives back the tracked instances of one prefab. They are gathered in tempList first, because
// Recycle removes entries from the spawned map and that must not happen while the map is being
// walked.
void ObjectPool::RecycleAll(Ref<GameObject> prefab)
{
    Ref<ObjectPool> pool = get_Instance();
    if (!tempList)
        tempList = ManagedNew<ObjectList>();
    pool->Spawned()->ForEach([&](const Ref<GameObject>& spawned, const Ref<GameObject>& from) {
        if (from == prefab)
            tempList->Add(spawned);
    });
    for (int32_t i = 0; i < tempList->get_Count(); ++i)
        Recycle((*tempList)[i]);
    // Both forms of RecycleAll share this static list and count on finding it empty. Clearing it
    // also drops the references it holds.
    tempList->Clear();
}

// Gives back the tracked instances of every prefab, by the same gather-then-recycle steps.
void ObjectPool::RecycleAll()
{
    Ref<ObjectPool> pool = get_Instance();
    if (!tempList)
        tempList = ManagedNew<ObjectList>();
    pool->Spawned()->ForEach([&](const Ref<GameObject>& spawned, const Ref<GameObject>&) { tempList->Add(spawned); });
    for (int32_t i = 0; i < tempList->get_Count(); ++i)
        Recycle((*tempList)[i]);
    tempList->Clear();
}

// True only between a tracked spawn and its recycling; idle instances and clones of prefabs
// without a pool give false.
bool ObjectPool::IsSpawned(Ref<GameObject> obj) { return get_Instance()->Spawned()->ContainsKey(obj); }

// Counts idle instances only. The result 0 stands both for an empty pool and for no pool.
int32_t ObjectPool::CountPooled(Ref<GameObject> prefab)
{
    Ref<ObjectList> list;
    return get_Instance()->Pools()->TryGetValue(prefab, list) ? list->get_Count() : 0;
}

int32_t ObjectPool::CountSpawned(Ref<GameObject> prefab)
{
    int32_t count = 0;
    // The comparison adds 1 or 0, so with a from P, b from Q and c from P the count for P is 2.
    // The map is keyed by instance, so this walks all of it.
    get_Instance()->Spawned()->ForEach([&](const Ref<GameObject>&, const Ref<GameObject>& from) { count += from == prefab; });
    return count;
}

int32_t ObjectPool::CountAllPooled()
{
    int32_t count = 0;
    get_Instance()->Pools()->ForEach([&](const Ref<GameObject>&, const Ref<ObjectList>& list) { count += list->get_Count(); });
    return count;
}

// Copies the idle instances into the caller's list, or into a new one if none is given, and
// returns that list. It is a copy, so adding to or removing from it leaves the pool unchanged.
Ref<ObjectPool::ObjectList> ObjectPool::GetPooled(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList)
{
    if (!list)
        list = ManagedNew<ObjectList>();
    if (!appendToList)
        list->Clear();
    Ref<ObjectList> pooled;
    // Without a pool nothing is added, and the list comes back empty or, when appending, with its
    // earlier contents.
    if (get_Instance()->Pools()->TryGetValue(prefab, pooled))
        for (int32_t i = 0; i < pooled->get_Count(); ++i)
            list->Add((*pooled)[i]);
    return list;
}

// Fills the list by the same rules as GetPooled, but from the spawned map, picking the instances
// whose recorded prefab matches.
Ref<ObjectPool::ObjectList> ObjectPool::GetSpawned(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList)
{
    if (!list)
        list = ManagedNew<ObjectList>();
    if (!appendToList)
        list->Clear();
    get_Instance()->Spawned()->ForEach([&](const Ref<GameObject>& spawned, const Ref<GameObject>& from) {
        if (from == prefab)
            list->Add(spawned);
    });
    return list;
}

// Destroys only the idle instances; those in use stay, and can still be recycled into the emptied
// pool.
void ObjectPool::DestroyPooled(Ref<GameObject> prefab)
{
    Ref<ObjectList> pooled;
    if (!get_Instance()->Pools()->TryGetValue(prefab, pooled))
        return;
    for (int32_t i = 0; i < pooled->get_Count(); ++i)
        Object::Destroy(Ref<Object>((*pooled)[i]));
    // Drops the references to destroyed objects but keeps the pool's entry, so later spawns of
    // this prefab are still tracked.
    pooled->Clear();
}

// The order matters: RecycleAll moves the instances in use into the idle list, and DestroyPooled
// then destroys that whole list. With 2 in use and 3 idle, 5 are destroyed.
void ObjectPool::DestroyAll(Ref<GameObject> prefab)
{
    RecycleAll(prefab);
    DestroyPooled(prefab);
}

namespace
{
using namespace GameLiterals;
using VeltoEngine::MonoBehaviour;
using Pool = ObjectPool;
using Ext = ObjectPoolExtensions;
using GO = Ref<GameObject>;
using TR = Ref<Transform>;
using List = Ref<ObjectPool::ObjectList>;

ManagedEnumRegistration<StartupPoolMode> s_StartupPoolMode(kGameImage, "", "StartupPoolMode");
// The names given here must match the field names in stored data for the startup entries to load.
ManagedClassRegistration<StartupPool> s_StartupPool(kGameImage, "", "StartupPool", [](ManagedClassBuilder<StartupPool>& c) {
    c.Serializable().Field("size", &StartupPool::size).Field("prefab", &StartupPool::prefab);
});
ManagedClassRegistration<ObjectPool, MonoBehaviour> s_ObjectPool(kGameImage, "", "ObjectPool", [](ManagedClassBuilder<ObjectPool>& c) {
    // Overloads share one registered name, so the casts pick which function each line means. A new
    // overload needs its own line with its exact signature. The component templates are not
    // listed.
    c.Field("pooledObjects", &Pool::pooledObjects)
        .Field("spawnedObjects", &Pool::spawnedObjects)
        .Field("startupPoolMode", &Pool::startupPoolMode)
        .Field("startupPools", &Pool::startupPools)
        .Field("startupPoolsCreated", &Pool::startupPoolsCreated)
        .StaticField("instance", &Pool::instance)
        .StaticField("tempList", &Pool::tempList)
        .Method("Awake", &Pool::Awake)
        .Method("Start", &Pool::Start)
        .Method("get_Instance", &Pool::get_Instance)
        .Method("CreateStartupPools", &Pool::CreateStartupPools)
        .Method("CreatePool", static_cast<void (*)(GO, int32_t)>(&Pool::CreatePool))
        .Method("Spawn", static_cast<GO (*)(GO, TR, Vector3, Quaternion)>(&Pool::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, TR, Vector3)>(&Pool::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, Vector3, Quaternion)>(&Pool::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, TR)>(&Pool::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, Vector3)>(&Pool::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO)>(&Pool::Spawn))
        .Method("Recycle", static_cast<void (*)(GO)>(&Pool::Recycle))
        .Method("RecycleAll", static_cast<void (*)(GO)>(&Pool::RecycleAll))
        .Method("RecycleAll", static_cast<void (*)()>(&Pool::RecycleAll))
        .Method("IsSpawned", &Pool::IsSpawned)
        .Method("CountPooled", static_cast<int32_t (*)(GO)>(&Pool::CountPooled))
        .Method("CountSpawned", static_cast<int32_t (*)(GO)>(&Pool::CountSpawned))
        .Method("CountAllPooled", &Pool::CountAllPooled)
        .Method("GetPooled", static_cast<List (*)(GO, List, bool)>(&Pool::GetPooled))
        .Method("GetSpawned", static_cast<List (*)(GO, List, bool)>(&Pool::GetSpawned))
        .Method("DestroyPooled", static_cast<void (*)(GO)>(&Pool::DestroyPooled))
        .Method("DestroyAll", static_cast<void (*)(GO)>(&Pool::DestroyAll));
});
ManagedClassRegistration<ObjectPoolExtensions> s_ObjectPoolExtensions(kGameImage, "", "ObjectPoolExtensions",
                                                                       [](ManagedClassBuilder<ObjectPoolExtensions>& c) {
    // Lists the game object forms only; the component templates of this class are reached from C++
    // alone.
    c.Method("CreatePool", static_cast<void (*)(GO)>(&Ext::CreatePool))
        .Method("CreatePool", static_cast<void (*)(GO, int32_t)>(&Ext::CreatePool))
        .Method("Spawn", static_cast<GO (*)(GO, TR, Vector3, Quaternion)>(&Ext::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, TR, Vector3)>(&Ext::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, Vector3, Quaternion)>(&Ext::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, TR)>(&Ext::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO, Vector3)>(&Ext::Spawn))
        .Method("Spawn", static_cast<GO (*)(GO)>(&Ext::Spawn))
        .Method("Recycle", static_cast<void (*)(GO)>(&Ext::Recycle))
        .Method("RecycleAll", static_cast<void (*)(GO)>(&Ext::RecycleAll))
        .Method("CountPooled", static_cast<int32_t (*)(GO)>(&Ext::CountPooled))
        .Method("CountSpawned", static_cast<int32_t (*)(GO)>(&Ext::CountSpawned))
        .Method("GetSpawned", static_cast<List (*)(GO, List, bool)>(&Ext::GetSpawned))
        .Method("GetSpawned", static_cast<List (*)(GO, List)>(&Ext::GetSpawned))
        .Method("GetSpawned", static_cast<List (*)(GO)>(&Ext::GetSpawned))
        .Method("GetPooled", static_cast<List (*)(GO, List, bool)>(&Ext::GetPooled))
        .Method("GetPooled", static_cast<List (*)(GO, List)>(&Ext::GetPooled))
        .Method("GetPooled", static_cast<List (*)(GO)>(&Ext::GetPooled))
        .Method("DestroyPooled", static_cast<void (*)(GO)>(&Ext::DestroyPooled))
        .Method("DestroyAll", static_cast<void (*)(GO)>(&Ext::DestroyAll));
});
} // namespace

VELTO_GAME_UNIT(ObjectPool)
