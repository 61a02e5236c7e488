// Scene loading and level switching: level names and indices to files, the scene-load operation,
// the replacement of the current level keeping the objects marked to survive, additive loads.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Player/Loading/LoadOperation.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

class Object;

struct PlayerLevelState
{
    int32_t loadedLevelIndex = -1;
    std::string loadedLevelPath;
    dynamic_array<int32_t> dontDestroyOnLoad{MemoryLabel::DynamicArray};
    bool loadedFromAssetBundle = false;
    std::string assetBundleLevelName;
    std::string pendingAssetBundleLevelName;
};

PlayerLevelState& GetPlayerLevelState();
void ResetLevelState(int32_t loadedLevelIndex);

enum LoadSceneMode
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    kLoadSceneFirst = 2,
};

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(const std::string& scenePath, const std::string& sharedAssetsPath, int32_t levelIndex,
                       int mode, bool mustCompleteNextFrame);

    void Perform() override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_relaxed); }

    int GetMode() const { return m_Mode; }
    int32_t GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetScenePath() const { return m_ScenePath; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }

protected:
    std::atomic<bool> m_AllowSceneActivation;
    dynamic_array<int32_t> m_PreloadList;
    int32_t m_LevelIndex;
    std::string m_ScenePath;
    std::string m_SharedAssetsPath;
    int m_Mode;
    bool m_MustCompleteNextFrame;
    LoadAwakeQueue m_AwakeQueue;
    // Set by Perform when a file of the level cannot be loaded: nothing is read and the level
    // stays as it was.
    std::string m_FileProblem;
};

// What keeps a level from being loaded: its scene file, its shared-assets file when there is one,
// or a file either refers to (the engine's built-in resources aside) missing or failing to open.
// One line naming the file and the reason; empty when every file opens. Opens the files.
std::string FindLevelFileProblem(const std::string& scenePath, const std::string& sharedAssetsPath);

// A level load that failed on a missing or damaged file: the player ends its run after the
// frame with exit code 1 (the first report stands). Main thread.
void ReportUnloadableLevel(const std::string& error);
const std::string& GetUnloadableLevelError();
void ClearUnloadableLevel();

// name is used when index is -1. False, after logging the level error, when nothing matches;
// false too when the level is in the build settings but its file is missing, which is logged
// naming the file and reported as an unloadable level.
bool ResolveLevel(const std::string& name, int32_t index, std::string& scenePath, std::string& sharedAssetsPath,
                  int32_t& resolvedIndex);
// The caller owns one reference. A single-mode load is followed by an unused-asset collection.
LoadSceneOperation* QueueLoadScene(const std::string& scenePath, const std::string& sharedAssetsPath,
                                   int32_t levelIndex, int mode, bool mustCompleteNextFrame);

// No duplicate check; 0 for null.
void MarkDontDestroyOnLoad(Object* object);
int32_t GetLoadedLevelIndex();
std::string GetLoadedLevelName();
int GetLevelCount();

// Destroys every loaded, non-persistent game object not kept for the unload, then the level managers.
void DestroyWorld();
void PlayerLoadLevel(int32_t levelIndex, const std::string& scenePath, LoadAwakeQueue& awakeQueue);
// "mainData", or the level a run starts at in its place.
void LoadFirstScene(const std::string& scenePath, LoadAwakeQueue& awakeQueue);
void AwakeLoadedObjects(const std::string& path, LoadAwakeQueue& awakeQueue, int mode);

// Module hooks of the level switch and the steps of layers above the player after a load; each
// may be null, and an empty one is skipped.
struct SceneLoadingCallbacks
{
    void (*beforeAwakeLoadedObjects)(const std::string& path, LoadAwakeQueue& queue, int mode) = nullptr;
    void (*afterAwakeLoadedObjects)(const std::string& path, LoadAwakeQueue& queue, int mode) = nullptr;
    void (*afterWorldDestroyed)() = nullptr;
    void (*afterLevelReplaced)() = nullptr;
    void (*afterLevelLoad)() = nullptr;
    void (*hideTouchScreenKeyboard)() = nullptr;
    // The GI runtime: after a single level load with the level's path, and after the start-up
    // load with "mainData"; never after an additive load.
    void (*lightmapsChanged)(const std::string& scenePath) = nullptr;
    // After a load, in this order (with the player's own steps between them): every temporary
    // render texture goes back, the renderers' queued updates are flushed, the physics manager is
    // woken again, and the current quality level is applied again.
    void (*releaseTemporaryRenderTextures)() = nullptr;
    void (*flushRendererUpdates)() = nullptr;
    void (*reawakePhysics)() = nullptr;
    void (*applyQualitySettings)() = nullptr;
};
SceneLoadingCallbacks& GetSceneLoadingCallbacks();

// The object's hierarchy and every object it references, transitively.
void CollectReferencedObjects(Object& root, dynamic_array<int32_t>& instanceIDs);
