// Scene loading: the scene and shared-assets files are read on the preload thread; the level is
// switched in one main-thread step, so scripts never see a half-switched level.
#include "Runtime/Player/Loading/SceneLoading.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/AssetBundles/AssetBundleManager.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"

namespace
{
enum
{
    // The one level-manager class that CollectSceneObjects lets through in an additive load.
    kLightmapSettingsClassID = 157,
    // PlayerLoadLevel sets this bit on whatever must outlive the switch, DestroyWorld passes over
    // game objects carrying it, and the bit is taken off again afterwards.
    kKeptForUnloadHideFlag = 32,
    kDelayedCallsAfterLoading = 16,
};

// Written in stages: ResolveLevel notes the pending bundle level name, MarkDontDestroyOnLoad adds
// survivors, and PlayerLoadLevel turns both into the state of the new level.
PlayerLevelState g_LevelState;
// Any of these may be null, so each call goes through Run or tests the pointer first.
SceneLoadingCallbacks g_Callbacks;
std::string g_UnloadableLevelError;

// Paths the player does not read as files of the data folder: the engine's built-in resources and
// the virtual roots of loaded bundles and memory files.
bool IsCheckedLevelFilePath(const std::string& path)
{
    // Only "library/" is compared without regard to case. "Library/velto default resources" is
    // therefore left out of the check, and so are paths starting with "archive:/" or "mem:/".
    return !path.empty() && !StartsWith(ToLower(path), "library/") && !StartsWith(path, "archive:/") &&
           !StartsWith(path, "mem:/") && PersistentManager::IsExternalPathAllowed(path);
}

// Finds everything reachable from the objects added to it. Transferring an object through m_Remap
// reports each reference to GenerateInstanceID, which notes it and hands back the same number, so
// the objects are not changed.
class ReferenceCollector : public GenerateIDFunctor
{
public:
    explicit ReferenceCollector(std::set<int32_t>& found) : m_Found(found), m_Remap(0, false)
    {
        // m_Remap keeps a pointer to this collector, so a collector must not be copied or moved.
        m_Remap.SetGenerateIDFunctor(this);
    }
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        Add(instanceID);
        return instanceID;
    }
    void Add(int32_t instanceID)
    {
        // Zero is the null reference. An identifier is queued only on its first insertion, so each
        // object is visited once and reference cycles come to an end.
        if (instanceID != 0 && m_Found.insert(instanceID).second)
            m_Pending.push_back(instanceID);
    }
    void Run()
    {
        while (!m_Pending.empty())
        {
            // A list of pending work takes the place of recursion, so a deep hierarchy does not
            // use up the call stack.
            const int32_t instanceID = m_Pending.back();
            m_Pending.pop_back();
            Object* object = PPtrToObject(instanceID);
            // The identifier stays in the found set even though there is no object for it, so
            // users of the result must test each one again.
            if (object == nullptr)
                continue;
            if (object->IsDerivedFrom(GameObject::kClassID))
            {
                GameObject& gameObject = *static_cast<GameObject*>(object);
                for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                    Add(gameObject.GetComponentPtrAtIndex(i)->GetInstanceID());
            }
            else if (object->IsDerivedFrom(Component::kClassID))
            {
                // A reference to one component brings in its game object, and through that all the
                // other components. A Transform adds its children as well, so keeping any
                // component keeps the whole hierarchy below it.
                if (GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr())
                    Add(gameObject->GetInstanceID());
                // The hierarchy below every collected game object comes along.
                if (Transform* transform = ObjectCast<Transform>(object))
                    for (int i = 0; i < transform->GetChildrenCount(); ++i)
                        Add(transform->GetChild(i).GetInstanceID());
            }
            // Comes on top of the explicit steps above and picks up the remaining references, such
            // as assets held in fields.
            object->Transfer(m_Remap);
        }
    }

private:
    std::set<int32_t>& m_Found;
    std::vector<int32_t> m_Pending;
    RemapPPtr m_Remap;
};

void Run(void (*step)())
{
    // A step that was not installed is simply passed over.
    if (step)
        step();
}

void UpdateDelayedCallsAfterLoading()
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(kDelayedCallsAfterLoading);
}

// What follows every load that replaced the level, once its objects are awake.
void AfterLevelLoad()
{
    // The order counts: the old level is destroyed and the new objects are awake by now, so the
    // collection can free wrappers of the old level, and delayed calls run after physics has been
    // woken again.
    Run(g_Callbacks.afterLevelLoad);
    Run(g_Callbacks.releaseTemporaryRenderTextures);
    if (IsGfxDevice())
        GetGfxDevice()->InvalidateState();
    ClearLogMessageOnceSet();
    ScriptingGarbageCollect();
    Run(g_Callbacks.flushRendererUpdates);
    Run(g_Callbacks.reawakePhysics);
    UpdateDelayedCallsAfterLoading();
    Run(g_Callbacks.applyQualitySettings);
}

void FinishLevelLoad(const std::string& scenePath, LoadAwakeQueue& awakeQueue)
{
    // The objects are registered before anything looks them up by identifier; the global managers
    // are checked next, and only then are the objects woken.
    awakeQueue.RegisterObjects();
    PlayerLoadGlobalManagersCheck(awakeQueue);
    AwakeLoadedObjects(scenePath, awakeQueue, kLoadSceneSingle);
    AfterLevelLoad();
}
} // namespace

PlayerLevelState& GetPlayerLevelState()
{
    return g_LevelState;
}

void ResetLevelState(int32_t loadedLevelIndex)
{
    // Forgets the survivors and a pending bundle name too, so a level resolved but not yet loaded
    // loses its name here.
    g_LevelState.dontDestroyOnLoad.clear();
    g_LevelState.loadedLevelPath.clear();
    g_LevelState.assetBundleLevelName.clear();
    g_LevelState.pendingAssetBundleLevelName.clear();
    g_LevelState.loadedFromAssetBundle = false;
    g_LevelState.loadedLevelIndex = loadedLevelIndex;
}

SceneLoadingCallbacks& GetSceneLoadingCallbacks()
{
    return g_Callbacks;
}

void CollectReferencedObjects(Object& root, dynamic_array<int32_t>& instanceIDs)
{
    // The set removes duplicates and yields ascending identifiers. They are appended to what the
    // caller's array already holds, and the root's own identifier is among them.
    std::set<int32_t> found;
    ReferenceCollector collector(found);
    collector.Add(root.GetInstanceID());
    collector.Run();
    for (int32_t instanceID : found)
        instanceIDs.push_back(instanceID);
}

// ---------------------------------------------------------------------------------------------
// Files a level cannot do without

std::string FindLevelFileProblem(const std::string& scenePath, const std::string& sharedAssetsPath)
{
    // An empty result means no problem was found, which is also the answer when there is no scene
    // file to check.
    if (scenePath.empty())
        return std::string();
    PersistentManager& manager = GetPersistentManager();
    std::string reason = manager.GetLoadFailureReason(scenePath);
    if (!reason.empty())
        return FormatString("The level file '%s' could not be loaded: %s", scenePath.c_str(), reason.c_str());
    // A level without a shared-assets file of its own refers to none.
    std::vector<std::string> own(1, scenePath);
    // The name may be relative, such as "sharedassets2.assets", so the manager's real path is
    // tested. If the file is absent it is left out and not reported.
    if (!sharedAssetsPath.empty() && IsFileCreated(manager.RealPathForPath(sharedAssetsPath).c_str()))
        own.push_back(sharedAssetsPath);
    // The level's two files, then the files they refer to. What those refer to further is loaded,
    // or found missing, as it is used.
    std::vector<std::string> needed = own;
    // Captures the list by reference, so it also sees paths added during the loop. Case is
    // ignored: two spellings of one path are checked once.
    const auto isListed = [&needed](const std::string& path) {
        return std::find_if(needed.begin(), needed.end(), [&path](const std::string& listed) {
                   return StrICmp(listed.c_str(), path.c_str()) == 0;
               }) != needed.end();
    };
    // Goes by index because the loop appends to the vector, which would invalidate iterators. With
    // two own files that refer to three others it runs five times, but only the first two rounds
    // add paths.
    for (size_t i = 0; i < needed.size(); ++i)
    {
        // The scene file at index 0 was tested above with a message of its own.
        if (i > 0)
        {
            reason = manager.GetLoadFailureReason(needed[i]);
            if (!reason.empty())
                return FormatString("The asset file '%s' of the level '%s' could not be loaded: %s", needed[i].c_str(),
                                    scenePath.c_str(), reason.c_str());
        }
        if (i >= own.size())
            continue;
        // The file pointer and its list of references belong to the manager, so the lock is held
        // for as long as they are read.
        manager.Lock();
        if (SerializedFile* file = manager.GetSerializedFileForPath(needed[i]))
            for (const ExternalReference& external : file->GetExternalReferences())
                if (IsCheckedLevelFilePath(external.path) && !isListed(external.path))
                    needed.push_back(external.path);
        manager.Unlock();
    }
    return std::string();
}

void ReportUnloadableLevel(const std::string& error)
{
    // Keeps the first error until ClearUnloadableLevel; later ones are often only consequences of
    // it.
    if (g_UnloadableLevelError.empty())
        g_UnloadableLevelError = error;
}

const std::string& GetUnloadableLevelError()
{
    return g_UnloadableLevelError;
}

void ClearUnloadableLevel()
{
    g_UnloadableLevelError.clear();
}

// ---------------------------------------------------------------------------------------------
// Resolving and queuing

bool ResolveLevel(const std::string& name, int32_t index, std::string& scenePath, std::string& sharedAssetsPath,
                  int32_t& resolvedIndex)
{
    // The results are reset first, so a failed call leaves empty paths and an index of -1.
    scenePath.clear();
    sharedAssetsPath.clear();
    resolvedIndex = -1;
    BuildSettings* settings = GetBuildSettingsPtr();
    // A level of a loaded streamed-scene bundle, by name.
    if (index == -1 && IsAssetBundleScene(name, &scenePath))
    {
        sharedAssetsPath = scenePath + ".sharedAssets";
        g_LevelState.pendingAssetBundleLevelName = name;
        return true;
    }
    if (index == -1)
        index = settings ? settings->GetSceneIndex(name) : -1;
    // Stays empty without build settings or for an unknown level, which leads to the last error
    // below. Index 2 with an existing file gives "sharedassets2.assets" as the companion.
    const std::string path = settings ? settings->GetLevelPathName(index) : std::string();
    if (!path.empty() && IsFileCreated(path.c_str()))
    {
        scenePath = path;
        resolvedIndex = index;
        sharedAssetsPath = FormatString("sharedassets%d.assets", int(index));
        return true;
    }
    // A level of the build settings whose file is gone: the install is damaged, not the script.
    if (!path.empty())
    {
        const std::string error = FormatString("The level file '%s' could not be loaded: file not found", path.c_str());
        ErrorString(error);
        // Recorded as well as logged, unlike the case of a level that is not in the build
        // settings, which is only logged.
        ReportUnloadableLevel(error);
        return false;
    }
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                             name.c_str(), int(index)));
    return false;
}

LoadSceneOperation* QueueLoadScene(const std::string& scenePath, const std::string& sharedAssetsPath,
                                   int32_t levelIndex, int mode, bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation =
        new LoadSceneOperation(scenePath, sharedAssetsPath, levelIndex, mode, mustCompleteNextFrame);
    GetPreloadManager().Queue(operation);
    // Queued behind the load, since a replaced level leaves unused assets behind; an additive load
    // replaces nothing. Release gives up the reference to an operation that nobody here waits for.
    if (mode == kLoadSceneSingle)
        QueueUnloadUnusedAssets(1)->Release();
    return operation;
}

void MarkDontDestroyOnLoad(Object* object)
{
    // Stores the identifier and not the pointer, so an object destroyed before the next switch is
    // then found to be gone. Marking an object twice does no harm, as the survivors are gathered
    // in a set.
    g_LevelState.dontDestroyOnLoad.push_back(object ? object->GetInstanceID() : 0);
}

int32_t GetLoadedLevelIndex()
{
    return g_LevelState.loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    // An index of 0 or more names a level of the build settings. A negative one is either a bundle
    // level, whose name was saved at the switch, or no level yet, which gives an empty name.
    if (g_LevelState.loadedLevelIndex >= 0)
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings ? settings->GetSceneName(g_LevelState.loadedLevelIndex) : std::string();
    }
    if (g_LevelState.loadedFromAssetBundle)
        return g_LevelState.assetBundleLevelName;
    return std::string();
}

int GetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetLevelCount() : 0;
}

// ---------------------------------------------------------------------------------------------
// The operation

LoadSceneOperation::LoadSceneOperation(const std::string& scenePath, const std::string& sharedAssetsPath,
                                       int32_t levelIndex, int mode, bool mustCompleteNextFrame)
    : m_AllowSceneActivation(true), m_PreloadList(MemoryLabel::DynamicArray), m_LevelIndex(levelIndex),
      m_ScenePath(scenePath), m_SharedAssetsPath(sharedAssetsPath), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame), m_AwakeQueue(MemoryLabel::DynamicArray)
{
}

namespace
{
// Closes the level's files that are open but not registered as streams.
void CloseLevelFiles(PersistentManager& manager, const std::string& scenePath, const std::string& sharedAssetsPath,
                     bool onlyLoaded)
{
    // With onlyLoaded set, a file that was not opened is left alone; that is needed after a failed
    // check, when either may be closed. Both callers hold the manager's lock.
    for (const std::string* path : {&scenePath, &sharedAssetsPath})
        if (!path->empty() && (!onlyLoaded || manager.IsFileLoaded(*path)) && !manager.IsStreamLoaded(*path))
            manager.UnloadStream(*path, true);
}

// The shared file's preload list (local identifier 1) names what the level needs first, in this file
// and in others.
void ReadPreloadList(PersistentManager& manager, const std::string& sharedAssetsPath,
                     dynamic_array<int32_t>& preloadList)
{
    const int32_t preloadID = manager.InstanceIDForPathAndLocalID(sharedAssetsPath, 1);
    // Looks for an object already in memory first, so a list that is loaded is not read a second
    // time.
    Object* preload = FindObjectFromInstanceIDThreadSafe(preloadID);
    if (preload == nullptr)
        preload = manager.ReadObjectForLoading(preloadID);
    // The cast below is unchecked, so the class is compared first. A file whose object 1 is
    // something else simply has no preload list.
    if (preload == nullptr || preload->GetClassIDVirtual() != PreloadData::kClassID)
        return;
    PreloadData& data = *static_cast<PreloadData*>(preload);
    // Collects identifiers only; LoadSceneOperation::Perform loads them afterwards together with
    // the progress count.
    for (const PPtr<Object>& asset : data.m_Assets)
        preloadList.push_back(asset.GetInstanceID());
    // Assets of the bundles the level needs join the list.
    if (!data.m_Dependencies.empty())
        GetAssetBundleManager().ResolvePreloadList(data.m_Dependencies, preloadList, false);
}

// A shared-assets file that is there but cannot be read leaves the level without its assets.
void ReportLoadErrors(PersistentManager& manager, const std::string& scenePath, const std::string& sharedAssetsPath,
                      bool hasSharedAssets)
{
    // Both messages are only logged. The load goes on with what could be read.
    const std::string loadError = manager.GetLoadErrorMessage(scenePath);
    if (!loadError.empty())
        ErrorString(loadError);
    if (hasSharedAssets)
    {
        const std::string sharedError = manager.GetLoadErrorMessage(sharedAssetsPath);
        if (!sharedError.empty())
            ErrorString(sharedError);
    }
}

// The scene file's objects the load reads: no global managers, and in an additive load no level
// managers but the lightmap settings.
void CollectSceneObjects(PersistentManager& manager, const std::string& scenePath, int mode,
                         dynamic_array<int64_t>& sceneLocalIDs, dynamic_array<int32_t>& sceneClassIDs)
{
    // The lock covers only the copying of the lists; the filtering below works on the copies.
    manager.Lock();
    dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> classIDs(MemoryLabel::TempAlloc);
    manager.GetObjectIDsInFile(scenePath, localIDs, classIDs);
    manager.Unlock();
    // The first scene is treated like a single load and keeps its level managers, because there is
    // no level yet to supply them.
    const bool additive = mode != kLoadSceneSingle && mode != kLoadSceneFirst;
    for (uint64_t i = 0; i < localIDs.size(); ++i)
    {
        const int classID = classIDs[i];
        if (Object::IsDerivedFromClassID(classID, GlobalGameManager::kClassID))
            continue;
        if (additive && Object::IsDerivedFromClassID(classID, LevelGameManager::kClassID) &&
            classID != kLightmapSettingsClassID)
            continue;
        // The two arrays grow together, so one index means the same object in both.
        // ReadSceneObjects depends on that.
        sceneLocalIDs.push_back(localIDs[i]);
        sceneClassIDs.push_back(classID);
    }
}

// Scene objects get an identifier range of their own: they belong to no file once loaded. Those not
// integrated early wait in the awake queue. Under the manager's lock.
void ReadSceneObjects(PersistentManager& manager, const std::string& scenePath,
                      dynamic_array<int64_t>& sceneLocalIDs, const dynamic_array<int32_t>& sceneClassIDs,
                      LoadProgress& progress, LoadAwakeQueue& awakeQueue)
{
    dynamic_array<int32_t> sceneIDs(MemoryLabel::TempAlloc);
    // Filled in by the load with the new identifier of each scene object, at the same index as its
    // local identifier.
    sceneIDs.resize_initialized(sceneLocalIDs.size(), 0);
    // A non-zero return is an error. It is logged and the objects that did arrive are still handed
    // on.
    if (manager.LoadFileCompletelyThreaded(scenePath, sceneLocalIDs.data(), sceneIDs.data(),
                                           int32_t(sceneLocalIDs.size()), true, progress))
        ErrorString(FormatString("The level '%s' could not be read", scenePath.c_str()));
    dynamic_array<int32_t> awakeIDs(MemoryLabel::TempAlloc);
    // Those left out here are the early objects; they stay with the manager and are fetched by the
    // second QueueObjectsForIntegration in Perform.
    for (uint64_t i = 0; i < sceneIDs.size(); ++i)
        if (!ShouldIntegrateEarlyInScene(sceneClassIDs[i]))
            awakeIDs.push_back(sceneIDs[i]);
    manager.MoveObjectsToAwakeQueue(awakeIDs.data(), int32_t(awakeIDs.size()), awakeQueue);
}

// Each refused object was named as it was refused; the scene says how many it goes without.
void ReportRefusedObjects(PersistentManager& manager, const std::string& scenePath,
                          const std::string* sharedAssetsPath, const uint32_t (&refusedBefore)[2])
{
    const std::string* loadedPaths[2] = {&scenePath, sharedAssetsPath};
    for (int i = 0; i < 2; ++i)
    {
        if (loadedPaths[i] == nullptr || loadedPaths[i]->empty())
            continue;
        // The manager's count runs on across loads, so the value from before is subtracted: 3
        // before and 5 after means that this load lost 2.
        const uint32_t refused = manager.GetRefusedObjectCount(*loadedPaths[i]) - refusedBefore[i];
        if (refused != 0)
            ErrorString(FormatString("The scene '%s' is loaded without %u objects of the file '%s', whose stored data "
                                     "does not fit their type trees.",
                                     scenePath.c_str(), refused, loadedPaths[i]->c_str()));
    }
}
} // namespace

// Ends at progress 0.9 on both paths; the last step to 1.0 belongs to IntegrateMainThread, after
// the objects are awake.
void LoadSceneOperation::Perform()
{
    BeginProceduralLoadBatch();
    PersistentManager& manager = GetPersistentManager();
    // A level missing a file is not loaded in part: the current level stays.
    m_FileProblem = FindLevelFileProblem(m_ScenePath, m_SharedAssetsPath);
    if (!m_FileProblem.empty())
    {
        // Only logged here. IntegrateMainThread passes the stored text on to
        // ReportUnloadableLevel, and its being non-empty also keeps the level from being switched.
        ErrorString(m_FileProblem);
        // The files that did open close again, as after a load.
        manager.Lock();
        CloseLevelFiles(manager, m_ScenePath, m_SharedAssetsPath, true);
        manager.Unlock();
        SetProgress(0.9f);
        return;
    }
    const bool hasSharedAssets = !m_SharedAssetsPath.empty() && IsFileCreated(m_SharedAssetsPath.c_str());

    // Counted from before the preload list, which is an object of the shared file too.
    const uint32_t refusedBefore[2] = {m_ScenePath.empty() ? 0u : manager.GetRefusedObjectCount(m_ScenePath),
                                       hasSharedAssets ? manager.GetRefusedObjectCount(m_SharedAssetsPath) : 0u};
    if (hasSharedAssets)
        ReadPreloadList(manager, m_SharedAssetsPath, m_PreloadList);
    ReportLoadErrors(manager, m_ScenePath, m_SharedAssetsPath, hasSharedAssets);
    // Both stay empty when there is no scene path, and the reading step below is then skipped.
    dynamic_array<int64_t> sceneLocalIDs(MemoryLabel::TempAlloc);
    dynamic_array<int32_t> sceneClassIDs(MemoryLabel::TempAlloc);
    if (!m_ScenePath.empty())
        CollectSceneObjects(manager, m_ScenePath, m_Mode, sceneLocalIDs, sceneClassIDs);

    LoadProgress progress;
    // The total is the scene objects plus the preload list: 200 and 50 give 250.
    SetUpProgress(progress, float(sceneLocalIDs.size() + m_PreloadList.size()));
    // The listed objects come first, as the level needs them first; the rest of the shared file
    // follows in the next step.
    manager.LoadObjectsThreaded(m_PreloadList.data(), int32_t(m_PreloadList.size()), progress);
    if (hasSharedAssets)
        manager.LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false, progress);
    // The main thread integrates the assets in its slices while the scene is read.
    manager.QueueObjectsForIntegration(m_Queue);

    // Held without a break from reading the scene to closing its files, because ReadSceneObjects
    // and CloseLevelFiles both expect the lock to be taken.
    manager.Lock();
    if (!sceneLocalIDs.empty())
        ReadSceneObjects(manager, m_ScenePath, sceneLocalIDs, sceneClassIDs, progress, m_AwakeQueue);
    // The scene's early objects (and what their reads brought in) are integrated before the switch.
    manager.QueueObjectsForIntegration(m_Queue);
    ReportRefusedObjects(manager, m_ScenePath, hasSharedAssets ? &m_SharedAssetsPath : nullptr, refusedBefore);
    // Read whole, the files close; they open again on demand. Registered streams stay open.
    CloseLevelFiles(manager, m_ScenePath, m_SharedAssetsPath, false);
    manager.Unlock();
    SetProgress(0.9f);
}

void LoadSceneOperation::IntegrateMainThread()
{
    LoadOperation::IntegrateMainThread();
    if (!m_FileProblem.empty())
        ReportUnloadableLevel(m_FileProblem);
    // A file problem selects -1 and so the default case: nothing is destroyed or woken, but the
    // clearing and the final progress below still take place and the operation completes.
    switch (m_FileProblem.empty() ? m_Mode : -1)
    {
    case kLoadSceneSingle:
        PlayerLoadLevel(m_LevelIndex, m_ScenePath, m_AwakeQueue);
        break;
    case kLoadSceneAdditive:
        // An additive load only registers and wakes its objects. The present level, its index and
        // its name stay as they are, and the steps of AfterLevelLoad do not run.
        m_AwakeQueue.RegisterObjects();
        AwakeLoadedObjects(m_ScenePath, m_AwakeQueue, kLoadSceneAdditive);
        break;
    case kLoadSceneFirst:
        LoadFirstScene(m_ScenePath, m_AwakeQueue);
        break;
    default:
        break;
    }
    // Both lists have done their work by now, whichever case ran.
    m_PreloadList.clear();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}

// ---------------------------------------------------------------------------------------------
// The level switch

void AwakeLoadedObjects(const std::string& path, LoadAwakeQueue& awakeQueue, int mode)
{
    // Repairs come before the first callback and before waking, so neither meets an object that is
    // still to be mended.
    RepairLoadedSceneObjects(awakeQueue);
    if (g_Callbacks.beforeAwakeLoadedObjects)
        g_Callbacks.beforeAwakeLoadedObjects(path, awakeQueue, mode);
    awakeQueue.AwakeFromLoad(kDidLoadFromDisk, false);
    if (g_Callbacks.afterAwakeLoadedObjects)
        g_Callbacks.afterAwakeLoadedObjects(path, awakeQueue, mode);
}

void DestroyWorld()
{
    const uint64_t start = GetPlatformTicks();
    std::vector<int32_t> all;
    // Gathers identifiers before anything is destroyed. Destroying one object may take others
    // along, and an identifier can be looked up again where a pointer would be dead.
    Object::FindInstanceIDsOfType(GameObject::kClassID, &all, false);
    dynamic_array<int32_t> doomed(MemoryLabel::TempAlloc);
    for (int32_t instanceID : all)
    {
        Object* object = PPtrToObject(instanceID);
        // Persistent objects and those flagged by PlayerLoadLevel stay.
        if (object && !object->IsPersistent() && (object->GetHideFlags() & kKeptForUnloadHideFlag) == 0)
            doomed.push_back(instanceID);
    }
    for (int32_t instanceID : doomed)
    {
        GameObject* gameObject = static_cast<GameObject*>(FindObjectFromInstanceIDThreadSafe(instanceID));
        // Already gone, for instance because an earlier object on the list took it along.
        if (gameObject == nullptr)
            continue;
        // Roots go first so that whole hierarchies are destroyed from the top. A game object
        // without a Transform counts as a root.
        Transform* transform = gameObject->FindTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectWithRules(gameObject, false);
    }
    // The second round takes what the first passed over, such as a doomed child whose parent is
    // being kept.
    for (int32_t instanceID : doomed)
        if (Object* object = FindObjectFromInstanceIDThreadSafe(instanceID))
            DestroyObjectWithRules(object, false);
    DestroyLevelGameManagers();
    if (g_Callbacks.afterWorldDestroyed)
        g_Callbacks.afterWorldDestroyed();
    // Ticks become nanoseconds and then milliseconds: 2,500,000 ns times 1e-6 is 2.5 ms.
    const float milliseconds = float(double(TicksToNanoseconds(GetPlatformTicks() - start)) * 1e-6);
    PrintConsole("UnloadTime: %f ms\n", double(milliseconds));
}

void PlayerLoadLevel(int32_t levelIndex, const std::string& scenePath, LoadAwakeQueue& awakeQueue)
{
    if (g_Callbacks.hideTouchScreenKeyboard)
        g_Callbacks.hideTouchScreenKeyboard();

    // Entries of destroyed objects are dropped; the live ones keep everything they reference.
    dynamic_array<int32_t>& survivors = g_LevelState.dontDestroyOnLoad;
    std::set<int32_t> keep;
    // A dead entry is overwritten by the last one, and the index does not advance, so the entry
    // moved in is examined next. With 7 dead, the list 5, 7, 9 becomes 5, 9.
    for (uint64_t i = 0; i < survivors.size();)
    {
        Object* object = PPtrToObject(survivors[i]);
        if (object == nullptr)
        {
            survivors[i] = survivors.back();
            survivors.pop_back();
            continue;
        }
        dynamic_array<int32_t> referenced(MemoryLabel::TempAlloc);
        // Takes in the whole set of reachable objects, so a survivor does not lose a material or a
        // child that only it refers to.
        CollectReferencedObjects(*object, referenced);
        keep.insert(referenced.begin(), referenced.end());
        ++i;
    }
    // Lists only the objects whose bit is set here. One that carried the bit before is not listed
    // and so keeps it after the switch.
    dynamic_array<Object*> flagged(MemoryLabel::TempAlloc);
    for (int32_t instanceID : keep)
    {
        Object* object = PPtrToObject(instanceID);
        if (object && (object->GetHideFlags() & kKeptForUnloadHideFlag) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kKeptForUnloadHideFlag);
            flagged.push_back(object);
        }
    }

    // Must run between setting and clearing the bits; it is the bits that hold back the survivors.
    DestroyWorld();

    for (Object* object : flagged)
        object->SetHideFlags(object->GetHideFlags() & ~kKeptForUnloadHideFlag);

    // Set before the new objects wake, so code running as they wake already sees the new level's
    // index and name.
    g_LevelState.loadedLevelIndex = levelIndex;
    g_LevelState.loadedLevelPath = scenePath;
    g_LevelState.loadedFromAssetBundle = false;
    // A negative index marks a bundle level. Its name moves from pending to current only now, so
    // until the switch the old level's name is still reported.
    if (levelIndex < 0)
    {
        g_LevelState.loadedFromAssetBundle = true;
        g_LevelState.assetBundleLevelName = g_LevelState.pendingAssetBundleLevelName;
        g_LevelState.pendingAssetBundleLevelName.clear();
    }

    FinishLevelLoad(scenePath, awakeQueue);

    // Sent after the objects are awake and the follow-up steps are done, so receivers find a
    // complete level. For a bundle level the number sent is negative.
    MessageData data;
    data.SetData(int32_t(levelIndex));
    SendEngineMessageToActiveGameObjects(kOnLevelWasLoaded, data);
    if (g_Callbacks.lightmapsChanged)
        g_Callbacks.lightmapsChanged(scenePath);
    if (g_Callbacks.afterLevelReplaced)
        g_Callbacks.afterLevelReplaced();
    // Comes last, so frame timing starts afresh after the long switching step.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetFrameTiming();
}

void LoadFirstScene(const std::string& scenePath, LoadAwakeQueue& awakeQueue)
{
    // Only the level managers are replaced. There is no DestroyWorld, the level state is not
    // touched and no level-loaded message is sent, unlike in PlayerLoadLevel.
    DestroyLevelGameManagers();
    awakeQueue.RegisterObjects();
    PlayerLoadGlobalManagersCheck(awakeQueue);
    AwakeLoadedObjects(scenePath, awakeQueue, kLoadSceneFirst);
    // A shorter list than AfterLevelLoad and in another order: here the renderer updates are
    // flushed after the quality settings, not before physics.
    Run(g_Callbacks.reawakePhysics);
    UpdateDelayedCallsAfterLoading();
    Run(g_Callbacks.applyQualitySettings);
    Run(g_Callbacks.flushRendererUpdates);
    // The callback gets this fixed name and not the scene path that was passed in.
    if (g_Callbacks.lightmapsChanged)
        g_Callbacks.lightmapsChanged("mainData");
}
