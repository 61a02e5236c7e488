// The golf game's bundle: the levels of the level table, each written by its scene's content
// function, and the tables as text resources every level shares.
#include "Tools/GameData/GameDataWriter.h"

#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameTables.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Player/Loading/ResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/GameData/AudioContent.h"
#include "Tools/GameData/CostumeContent.h"
#include "Tools/GameData/GameScenes.h"
#include "Tools/GameData/GroundPlans.h"
#include "Tools/GameData/SceneBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "UI/UILibrary.h"

using namespace GameLiterals;

namespace
{
// The bundle's levels in build order: the title is the first scene of every launch. A scene joins
// here once its content function is written (a level left out is not in the build settings, so
// loading it by name logs the level error instead of loading an empty scene).
struct GameLevel
{
    const char* name;
    bool (*content)(SceneBuilder& b, std::string& error);
};
const GameLevel kGameLevels[] = {
    {kTitleScene, &AddTitleSceneContent},
    {kPlayScene, &AddPlaySceneContent},
    {kTutorialScene, &AddTutorialSceneContent},
    {kPrizeMachineScene, &AddPrizeMachineSceneContent},
    {kMapScene, &AddMapSceneContent},
};

const char kCloudProjectId[] = "velto-golf";

// The ground table, one row per ground of the play scene.
const char* GroundTable()
{
    static const std::string text = groundplans::GroundTableText();
    return text.c_str();
}

// The tables the game starts from; the user table is the only one written back. A fresh save's
// gift time lies long past, so its first gift is ready on any clock.
struct TableText
{
    const char* name;
    const char* text;
};
const TableText kTables[] = {
    {kUserTable, "Key\tNote\tValue\nbest\tBest score\t0\ncoins\tCoins\t0\ngifts\tGifts\t0\n"
                 "giftReady\tGift time\t2000:1:1:0:0:0\nrating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0"},
    {kBeginnerStageTable, groundplans::kBeginnerStageText},
    {kStageTable, groundplans::kStageText},
    {kGroundTable, GroundTable()},
    {kGiftTable, GiftTableText()},
    {kCostumeTable, CostumeTableText()},
    {kConditionTable, ConditionTableText()},
};

// The contact tags, and the tables as text resources ("Tables/<name>"), the stage table enciphered
// under the bundle's table key as a shipped table may be.
bool AddSharedAssets(const std::vector<Object*>& managers, std::vector<Object*>& assets, std::string& error)
{
    ResourceManager* resources = nullptr;
    for (Object* manager : managers)
    {
        if (manager->IsDerivedFrom<TagManager>())
            RegisterGameTags(*static_cast<TagManager*>(manager));
        if (manager->IsDerivedFrom<ResourceManager>())
            resources = static_cast<ResourceManager*>(manager);
        // The analytics client's project; it sends nothing unless the settings name its service.
        if (manager->IsDerivedFrom<PlayerSettings>())
            static_cast<PlayerSettings*>(manager)->cloudProjectId = EngineString(kCloudProjectId);
    }
    if (!resources)
    {
        error = "no resource manager to list the tables in";
        return false;
    }
    for (const TableText& table : kTables)
    {
        std::string bytes = table.text;
        if (std::string(table.name) == kStageTable)
        {
            const auto body = WBSecurityCipher::EncryptBody(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                            bytes.size(), kGameDataTableKey);
            if (!body)
            {
                error = "cannot encipher the stage table";
                return false;
            }
            bytes.assign(reinterpret_cast<const char*>(WBSecurityCipher::kMarker), 4);
            bytes.append(reinterpret_cast<const char*>(body->data()), body->size());
        }
        TextAsset* asset = Object::Produce<TextAsset>();
        asset->Reset();
        asset->SetName(table.name);
        asset->SetScriptText(EngineString(bytes.data(), bytes.size()));
        assets.push_back(asset);
        const std::string path = std::string(kResourcePathPrefix) + table.name;
        std::string lower;
        for (char c : path)
            lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        resources->AddResource(EngineString(lower.c_str()), PPtr<Object>(asset->GetInstanceID()));
    }
    return true;
}
} // namespace

bool WriteGameBundle(const std::string& bundleFolder, std::string& error)
{
    SetAudioBundleFolder(bundleFolder);
    DataFolderOptions options;
    options.bundleIdentifier = "com.velto.golf";
    options.extraInfo = std::string(kTableKeySetting) + " = " + kGameDataTableKey + "\n";
    options.scriptImages = {kUIImageName, kGameImage};
    options.globalAssets = &AddSharedAssets;
    // Producing the managers to write makes the new scripting manager the current one; the scenes'
    // script components need the awake one, whose images hold their classes.
    GameManager* scripting = GetManagerByIndexPtr(kMonoManagerSlot);
    for (const GameLevel& level : kGameLevels)
    {
        auto content = level.content;
        options.levels.push_back(
            {std::string("Levels/") + level.name + ".scene",
             [scripting, content](SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared,
                                  int32_t spriteMaterialID, const std::vector<Object*>& managers,
                                  std::vector<Object*>& made, std::string& error) {
                 SetManagerPtrByIndex(kMonoManagerSlot, scripting);
                 SceneBuilder b(scene, spriteMaterialID, managers, made);
                 if (!content(b, error))
                     return false;
                 b.Write(shared, local);
                 return true;
             }});
    }
    return WriteMinimalDataFolder(bundleFolder, options, error);
}
