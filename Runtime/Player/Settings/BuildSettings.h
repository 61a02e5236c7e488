// BuildSettings: how the content was built: the scenes in level order and their file names, the
// engine version, the preferred graphics APIs, layout hashes for asset-bundle checks and the
// capability switches that the renderer and the player loop consult.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A hash is stored as its sixteen bytes in memory order.
template<>
struct SerializeTraits<Hash128>
{
    typedef Hash128 value_type;
    static const char* GetTypeString(const void*) { return "Hash128"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        uint8_t* bytes = reinterpret_cast<uint8_t*>(data.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// Orders hashes by their first eight bytes as an unsigned little-endian number, then the last eight.
bool ScriptHashLess(const Hash128& a, const Hash128& b);

struct ClassHashPair
{
    int32_t first = 0;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct ScriptHashPair
{
    Hash128 first;
    Hash128 second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// An ordered map held as a list of pairs sorted by key; stored as a "map".
template<class Pair>
struct SortedPairList : std::vector<Pair>
{
};

template<class Pair>
struct SerializeTraits<SortedPairList<Pair>> : ContainerSerializeTraits<SortedPairList<Pair>>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

class BuildSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(BuildSettings, 141, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef std::vector<std::string> StringList;

    explicit BuildSettings(MemoryLabel label);

    // Derives the level file names and the version number after every load.
    void Awake(int awakeMode) override;

    // The empty string outside the list.
    const std::string& GetLevelPathName(int index) const;
    // The scene path reduced to its file name without extension, or the empty string.
    std::string GetSceneName(int index) const;
    // The first scene whose file name without extension matches, in any letter case; -1 when none does.
    int32_t GetSceneIndex(const std::string& name) const;
    int GetLevelCount() const { return int(scenes.size()); }

    // The all-zero hash when absent.
    Hash128 GetRuntimeClassHash(int32_t classID) const;
    Hash128 GetScriptHash(const Hash128& script) const;

    StringList scenes;
    // "mainData", "level0", "level1", ...; not stored.
    StringList levelPaths;
    StringList preloadedPlugins;
    SortedPairList<ClassHashPair> runtimeClassHashes;
    SortedPairList<ScriptHashPair> scriptHashes;
    bool hasRenderTexture;
    bool enableDynamicBatching;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    // m_Version as a comparable number; not stored.
    int32_t versionNumber;
    std::string m_Version;
    // Device-type codes in order of preference: 8 OpenGL ES 2.0, 11 OpenGL ES 3.0, 16 Metal.
    std::vector<int32_t> m_GraphicsAPIs;

private:
    void SortHashes();
};

// Slot 10 of the manager table; null before the global managers are loaded.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

void RegisterClass_BuildSettings();
