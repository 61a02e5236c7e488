// Reuse of prefab instances: each prefab with a pool keeps a list of inactive instances under the
// pool's object, and every instance handed out from it is registered with its prefab so that it
// can be given back. One pool component per scene, reached through ObjectPool::get_Instance.
#pragma once

#include <type_traits>

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/Vector.h"

namespace Golf
{
// Chooses which start-up message, if any, makes ObjectPool fill the pools listed in startupPools.
// The values are written out because the mode is a registered field, and stored numbers must keep
// their meaning.
enum class StartupPoolMode : int32_t
{
    OnAwake = 0,
    OnStart = 1,
    // Nothing is filled until some caller runs CreateStartupPools.
    Manual = 2,
};

// One pool to fill at start-up, as the scene lists it.
struct StartupPool : ManagedObject
{
    // Number of clones to make in advance. Below 1 the prefab still gets a pool, which starts
    // empty.
    int32_t size = 0;
    // Key of the pool. An entry whose prefab is not alive is skipped by CreatePool.
    Ref<VeltoEngine::GameObject> prefab;
};

// The component holds the state, and the static operations act on whichever component get_Instance
// returns. A tracked instance is in one of two places: idle in its prefab's list in pooledObjects,
// or in use as a key of spawnedObjects. Spawn and Recycle move it between them, and a change to
// either must keep the two in step.
struct ObjectPool : VeltoEngine::MonoBehaviour
{
    using GameObject = VeltoEngine::GameObject;
    using Transform = VeltoEngine::Transform;
    using Vector3 = VeltoEngine::Vector3;
    using Quaternion = VeltoEngine::Quaternion;
    using ObjectList = System::Collections::Generic::List<Ref<GameObject>>;
    using PoolMap = System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<ObjectList>>;
    using SpawnMap = System::Collections::Generic::Dictionary<Ref<GameObject>, Ref<GameObject>>;

    // From prefab to its idle instances. Having an entry, even with an empty list, is what makes a
    // prefab pooled.
    Ref<PoolMap> pooledObjects;
    // From instance in use to the prefab it came from, the reverse direction of pooledObjects, so
    // that Recycle needs only the instance.
    Ref<SpawnMap> spawnedObjects;
    StartupPoolMode startupPoolMode = StartupPoolMode::OnAwake;
    // May be null, which means there is nothing to fill.
    Ref<System::Array<Ref<StartupPool>>> startupPools;
    // Kept per component and not static, so a pool that replaces an earlier one still fills its
    // own list.
    bool startupPoolsCreated = false;

    // May still name a destroyed component, so read it through get_Instance, which checks it and
    // looks again if needed.
    static inline Ref<ObjectPool> instance;
    // Working list of the two RecycleAll forms, created on first use and empty between calls.
    static inline Ref<ObjectList> tempList;

    ObjectPool();
    void Awake();
    void Start();

    // Never returns a destroyed cached pool; if none exists it adds a new object to the scene, so
    // even a plain query such as CountPooled can create one.
    static Ref<ObjectPool> get_Instance();
    static void CreateStartupPools();
    static void CreatePool(Ref<GameObject> prefab, int32_t initialPoolSize);

    // The pose is local to parent, and an empty parent means none. The shorter forms fill in a
    // zero position, the identity rotation and no parent.
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position, Quaternion rotation);
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position);
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Vector3 position, Quaternion rotation);
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent);
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Vector3 position);
    static Ref<GameObject> Spawn(Ref<GameObject> prefab);

    // Pass an instance, not its prefab: an object that is not recorded as in use is destroyed.
    static void Recycle(Ref<GameObject> obj);
    static void RecycleAll(Ref<GameObject> prefab);
    static void RecycleAll();
    // Takes an instance, unlike the counting calls below, which take the prefab.
    static bool IsSpawned(Ref<GameObject> obj);
    static int32_t CountPooled(Ref<GameObject> prefab);
    static int32_t CountSpawned(Ref<GameObject> prefab);
    // Sums the idle lists of all prefabs; instances in use are not included.
    static int32_t CountAllPooled();
    // When appendToList is false a list passed in is cleared first. Use the returned reference,
    // since a null list is replaced by a new one.
    static Ref<ObjectList> GetPooled(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList);
    static Ref<ObjectList> GetSpawned(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList);
    static void DestroyPooled(Ref<GameObject> prefab);
    // Covers idle and tracked instances alike, but not clones made while the prefab had no pool.
    static void DestroyAll(Ref<GameObject> prefab);

    // The component forms: each works on the component's game object.
    template<class T>
    static constexpr bool kIsComponent = std::is_base_of_v<VeltoEngine::Component, T>;
    // The defaulted template argument removes this form unless T derives from Component. The body
    // passes a game object, which selects the plain overload above, so the call does not recurse.
    // The other component forms work the same way.
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static void CreatePool(Ref<T> prefab, int32_t initialPoolSize)
    {
        CreatePool(ObjectOf(prefab), initialPoolSize);
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, Ref<Transform> parent, Vector3 position, Quaternion rotation)
    {
        // The pool deals in game objects, so the component of type T is looked up on the instance
        // that comes back. The keyword template is needed because the call depends on T, and the
        // compiler could not otherwise tell that the angle bracket opens an argument list.
        return Spawn(ObjectOf(prefab), parent, position, rotation)->template GetComponent<T>();
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, Ref<Transform> parent, Vector3 position)
    {
        // Passes the component on as it is, so this reaches the four-argument component form,
        // which does the conversion both ways.
        return Spawn(prefab, parent, position, Quaternion::get_identity());
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, Vector3 position, Quaternion rotation)
    {
        // The empty Ref<Transform> is spelled out as a type so that the call matches the parent
        // parameter of the full form.
        return Spawn(prefab, Ref<Transform>(), position, rotation);
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, Ref<Transform> parent)
    {
        return Spawn(prefab, parent, Vector3(0, 0, 0), Quaternion::get_identity());
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, Vector3 position)
    {
        return Spawn(prefab, Ref<Transform>(), position, Quaternion::get_identity());
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab)
    {
        return Spawn(prefab, Ref<Transform>(), Vector3(0, 0, 0), Quaternion::get_identity());
    }
    // Gives back the whole game object that carries the component, not the component alone.
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static void Recycle(Ref<T> obj)
    {
        Recycle(ObjectOf(obj));
    }
    // Any component on the prefab's object names the same pool, since only its game object is used
    // as the key.
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static void RecycleAll(Ref<T> prefab)
    {
        RecycleAll(ObjectOf(prefab));
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static int32_t CountPooled(Ref<T> prefab)
    {
        return CountPooled(ObjectOf(prefab));
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static int32_t CountSpawned(Ref<T> prefab)
    {
        return CountSpawned(ObjectOf(prefab));
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<System::Collections::Generic::List<Ref<T>>> GetPooled(Ref<T> prefab, Ref<System::Collections::Generic::List<Ref<T>>> list,
                                                                     bool appendToList)
    {
        // The game objects go into a fresh list, because the caller's list holds components and
        // has another type. The caller's list and append flag are applied only in ComponentsOf.
        return ComponentsOf(GetPooled(ObjectOf(prefab), Ref<ObjectList>(), false), list, appendToList);
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static Ref<System::Collections::Generic::List<Ref<T>>> GetSpawned(Ref<T> prefab, Ref<System::Collections::Generic::List<Ref<T>>> list,
                                                                      bool appendToList)
    {
        // The same two steps as GetPooled: gather the game objects, then turn them into components
        // in the caller's list.
        return ComponentsOf(GetSpawned(ObjectOf(prefab), Ref<ObjectList>(), false), list, appendToList);
    }
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static void DestroyPooled(Ref<T> prefab)
    {
        DestroyPooled(ObjectOf(prefab));
    }
    // Destroys whole game objects, with all their components.
    template<class T, class = std::enable_if_t<kIsComponent<T>>>
    static void DestroyAll(Ref<T> prefab)
    {
        DestroyAll(ObjectOf(prefab));
    }

private:
    // Turns a component into the key the maps use. The component is dereferenced here, so callers
    // must pass one that is set.
    template<class T>
    static Ref<GameObject> ObjectOf(const Ref<T>& component)
    {
        return component->get_gameObject();
    }
    // Adds the T component of each object to the list, one entry per object and in the same order,
    // with the null and append rules of the plain GetPooled.
    template<class T>
    static Ref<System::Collections::Generic::List<Ref<T>>> ComponentsOf(Ref<ObjectList> objects,
                                                                        Ref<System::Collections::Generic::List<Ref<T>>> list,
                                                                        bool appendToList)
    {
        if (!list)
            list = ManagedNew<System::Collections::Generic::List<Ref<T>>>();
        // Comes after the null check, since a missing list has just been replaced by an empty one.
        if (!appendToList)
            list->Clear();
        for (int32_t i = 0; i < objects->get_Count(); ++i)
            list->Add((*objects)[i]->template GetComponent<T>());
        return list;
    }
    // These two create a missing map before returning it; use them instead of the fields
    // pooledObjects and spawnedObjects.
    Ref<PoolMap> Pools();
    Ref<SpawnMap> Spawned();
};

// The same operations as forms on a game object (and, generically, on a component).
struct ObjectPoolExtensions : ManagedObject
{
    using GameObject = VeltoEngine::GameObject;
    using Transform = VeltoEngine::Transform;
    using Vector3 = VeltoEngine::Vector3;
    using Quaternion = VeltoEngine::Quaternion;
    using ObjectList = ObjectPool::ObjectList;

    // Size 0 registers the prefab without making clones. The first spawns then instantiate, and
    // from the first recycling on those instances are reused.
    static void CreatePool(Ref<GameObject> prefab) { ObjectPool::CreatePool(prefab, 0); }
    static void CreatePool(Ref<GameObject> prefab, int32_t initialPoolSize) { ObjectPool::CreatePool(prefab, initialPoolSize); }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position, Quaternion rotation)
    {
        return ObjectPool::Spawn(prefab, parent, position, rotation);
    }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent, Vector3 position)
    {
        return ObjectPool::Spawn(prefab, parent, position);
    }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Vector3 position, Quaternion rotation)
    {
        return ObjectPool::Spawn(prefab, position, rotation);
    }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Ref<Transform> parent) { return ObjectPool::Spawn(prefab, parent); }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab, Vector3 position) { return ObjectPool::Spawn(prefab, position); }
    static Ref<GameObject> Spawn(Ref<GameObject> prefab) { return ObjectPool::Spawn(prefab); }
    // Takes the spawned instance, whereas the other calls around it take the prefab.
    static void Recycle(Ref<GameObject> obj) { ObjectPool::Recycle(obj); }
    static void RecycleAll(Ref<GameObject> prefab) { ObjectPool::RecycleAll(prefab); }
    static int32_t CountPooled(Ref<GameObject> prefab) { return ObjectPool::CountPooled(prefab); }
    static int32_t CountSpawned(Ref<GameObject> prefab) { return ObjectPool::CountSpawned(prefab); }
    static Ref<ObjectList> GetSpawned(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList)
    {
        return ObjectPool::GetSpawned(prefab, list, appendToList);
    }
    // Without the flag the list's earlier contents are replaced, not added to.
    static Ref<ObjectList> GetSpawned(Ref<GameObject> prefab, Ref<ObjectList> list) { return ObjectPool::GetSpawned(prefab, list, false); }
    // The empty list reference makes ObjectPool allocate a new list for each call.
    static Ref<ObjectList> GetSpawned(Ref<GameObject> prefab) { return ObjectPool::GetSpawned(prefab, Ref<ObjectList>(), false); }
    static Ref<ObjectList> GetPooled(Ref<GameObject> prefab, Ref<ObjectList> list, bool appendToList)
    {
        return ObjectPool::GetPooled(prefab, list, appendToList);
    }
    // Clears the given list before filling it, like the two-argument GetSpawned.
    static Ref<ObjectList> GetPooled(Ref<GameObject> prefab, Ref<ObjectList> list) { return ObjectPool::GetPooled(prefab, list, false); }
    static Ref<ObjectList> GetPooled(Ref<GameObject> prefab) { return ObjectPool::GetPooled(prefab, Ref<ObjectList>(), false); }
    static void DestroyPooled(Ref<GameObject> prefab) { ObjectPool::DestroyPooled(prefab); }
    static void DestroyAll(Ref<GameObject> prefab) { ObjectPool::DestroyAll(prefab); }

    // Component forms.
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static void CreatePool(Ref<T> prefab, int32_t initialPoolSize = 0)
    {
        ObjectPool::CreatePool(prefab, initialPoolSize);
    }
    // One template stands for all the component forms of Spawn: the arguments are passed on and
    // ObjectPool's overloads decide. Arguments that fit none of them give a compile error inside
    // this body, not at the caller's line. The defaulted parameter may follow the pack because A
    // is deduced from args.
    template<class T, class... A, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static Ref<T> Spawn(Ref<T> prefab, A... args)
    {
        return ObjectPool::Spawn(prefab, args...);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static void Recycle(Ref<T> obj)
    {
        ObjectPool::Recycle(obj);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static void RecycleAll(Ref<T> prefab)
    {
        ObjectPool::RecycleAll(prefab);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static int32_t CountPooled(Ref<T> prefab)
    {
        return ObjectPool::CountPooled(prefab);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static int32_t CountSpawned(Ref<T> prefab)
    {
        return ObjectPool::CountSpawned(prefab);
    }
    // The default arguments cover the one-, two- and three-argument calls that the game object
    // forms spell out as separate overloads; leaving out list yields a new one.
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static Ref<System::Collections::Generic::List<Ref<T>>> GetSpawned(Ref<T> prefab,
                                                                      Ref<System::Collections::Generic::List<Ref<T>>> list = nullptr,
                                                                      bool appendToList = false)
    {
        return ObjectPool::GetSpawned(prefab, list, appendToList);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static Ref<System::Collections::Generic::List<Ref<T>>> GetPooled(Ref<T> prefab,
                                                                     Ref<System::Collections::Generic::List<Ref<T>>> list = nullptr,
                                                                     bool appendToList = false)
    {
        return ObjectPool::GetPooled(prefab, list, appendToList);
    }
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static void DestroyPooled(Ref<T> prefab)
    {
        ObjectPool::DestroyPooled(prefab);
    }
    // Recycles the tracked instances and then destroys the idle ones, through the game object form
    // of ObjectPool.
    template<class T, class = std::enable_if_t<ObjectPool::kIsComponent<T>>>
    static void DestroyAll(Ref<T> prefab)
    {
        ObjectPool::DestroyAll(prefab);
    }
};
} // namespace Golf
