// BuildSettings: level file names, scene lookups by name, hash lookups and the stored form
// (version 2).
#include "Runtime/Player/Settings/BuildSettings.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// Used for both the number and the text in the constructor, so the two agree even before the first
// Awake.
const char* const kDefaultVersion = "1.6.0";

const std::string& EmptyString()
{
    // Static because GetLevelPathName returns a reference, which must stay valid after the call.
    static const std::string s_Empty;
    return s_Empty;
}

// Builds the number from the last of the eight bytes to the first, so the result does not depend
// on the byte order of the machine: bytes 01 02 followed by six zeros give 0x0201, or 513.
uint64_t LittleEndianWord(const Hash128& hash, int word)
{
    const uint8_t* bytes = hash.Bytes() + 8 * word;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// "Levels/Title.scene" becomes "Title".
std::string SceneFileName(const std::string& path)
{
    return RemoveExtension(GetFileName(path));
}
} // namespace

bool ScriptHashLess(const Hash128& a, const Hash128& b)
{
    const uint64_t a0 = LittleEndianWord(a, 0), b0 = LittleEndianWord(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return LittleEndianWord(a, 1) < LittleEndianWord(b, 1);
}

VELTO_IMPLEMENT_CLASS(BuildSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

BuildSettings::BuildSettings(MemoryLabel label)
    : GlobalGameManager(label),
      hasRenderTexture(true),
      enableDynamicBatching(true),
      hasShadows(true),
      hasSoftShadows(true),
      hasLocalLightShadows(true),
      isDebugBuild(true),
      usesOnMouseEvents(true),
      hasClusterRendering(false),
      versionNumber(int32_t(VersionStringToNumber(kDefaultVersion))),
      m_Version(kDefaultVersion)
{
}

void BuildSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Rebuilt from the scenes on each call, so calling Awake again does not lengthen the list.
    levelPaths = scenes;
    if (levelPaths.empty())
    {
        // Both lists get an entry, which keeps them the same length: index 0 is then valid in
        // each, and GetLevelCount returns 1.
        levelPaths.push_back("mainData");
        scenes.push_back(std::string());
    }
    else
    {
        levelPaths[0] = "mainData";
        // File numbers trail the index by one because index 0 is "mainData": scene 1 is in
        // "level0", scene 2 in "level1".
        for (size_t i = 1; i < levelPaths.size(); ++i)
        {
            char name[32];
            snprintf(name, sizeof(name), "level%d", int(i - 1));
            levelPaths[i] = name;
        }
    }
    versionNumber = int32_t(VersionStringToNumber(m_Version.c_str()));
}

// The reference points into levelPaths and does not outlast the next Awake, which refills the
// list.
const std::string& BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= levelPaths.size())
        return EmptyString();
    return levelPaths[size_t(index)];
}

std::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || size_t(index) >= scenes.size())
        return std::string();
    return SceneFileName(scenes[size_t(index)]);
}

int32_t BuildSettings::GetSceneIndex(const std::string& name) const
{
    // Only the stored path is stripped, not the argument: "stage2" finds "Levels/Stage2.scene",
    // but "Stage2.scene" and "Levels/Stage2" do not.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (StrICmp(SceneFileName(scenes[i]).c_str(), name.c_str()) == 0)
            return int32_t(i);
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    // The binary search needs the list sorted by class; entries added by hand must keep that
    // order. It stops at the first key not below the one sought, hence the equality test: with
    // keys 1 and 114, a search for 2 stops at 114 and yields the default hash.
    auto found = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), classID,
                                  [](const ClassHashPair& entry, int32_t key) { return entry.first < key; });
    return found != runtimeClassHashes.end() && found->first == classID ? found->second : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    // Searches with the ordering SortHashes sorts by; the two must change together.
    auto found = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), script,
                                  [](const ScriptHashPair& entry, const Hash128& key) {
                                      return ScriptHashLess(entry.first, key);
                                  });
    return found != scriptHashes.end() && found->first == script ? found->second : Hash128();
}

// The sorts are stable, so among entries with equal keys the first one stored stays first and is
// the one the lookups return.
void BuildSettings::SortHashes()
{
    // Stored maps should already be in key order; a file that is not must still be searchable.
    std::stable_sort(runtimeClassHashes.begin(), runtimeClassHashes.end(),
                     [](const ClassHashPair& a, const ClassHashPair& b) { return a.first < b.first; });
    std::stable_sort(scriptHashes.begin(), scriptHashes.end(),
                     [](const ScriptHashPair& a, const ScriptHashPair& b) { return ScriptHashLess(a.first, b.first); });
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.SetVersion(2);
    // None of the fields refers to another object, so a pass that remaps references has nothing to
    // visit.
    if (transfer.IsRemapPPtrTransfer())
        return;
    // The order of these calls is the stored order and differs from the declaration order in the
    // class. levelPaths and versionNumber are left out, so a read must be followed by Awake.
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(hasRenderTexture, "hasRenderTexture");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    // Last of the eight switches, so the alignment is requested once, after the whole run of
    // single bytes.
    transfer.Transfer(hasClusterRendering, "hasClusterRendering", AlignAfter);
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    // Only a read sorts; a write stores the pairs in the order they have in memory.
    if (transfer.IsReading())
        SortHashes();
}

BuildSettings& GetBuildSettings()
{
    // Dereferences without a test, so it needs the slot to be filled; code that may run earlier
    // uses GetBuildSettingsPtr.
    return *GetBuildSettingsPtr();
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerByIndexPtr(kBuildSettingsSlot));
}

void RegisterClass_BuildSettings()
{
    Object::RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
}
