// DataFolderWriter: writes the smallest bundle the player starts on: the settings file, and a
// "Data" folder with "mainData" (every global manager class this program registers, at its
// defaults, and the first scene of FirstScene.h), the two built-in resource files the start-up
// remaps (the first with the built-in shaders and the default sprite material, the extra one
// empty), and the "Managed" folder's image files. It may write several levels instead, as the
// player loads them: the first in "mainData" with "sharedassets0.assets", level n after it in
// "level<n-1>" with "sharedassets<n>.assets", and assets every level shares in "resources.assets".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Object;
class SerializedFileWriter;

// A level's content in place of the first scene: adds its game objects to scene from local on and
// its assets to shared (external file 2 of scene), and may adjust the global managers written
// before it (tags, resources). Answers the objects to delete once both files are written.
using DataFolderSceneWriter =
    std::function<bool(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t spriteMaterialID,
                       const std::vector<Object*>& managers, std::vector<Object*>& made, std::string& error)>;

// Assets that no one level owns (text resources, say), stored in "resources.assets": answers them in
// assets (deleted once written) and may adjust the global managers (tags, the resource list).
using DataFolderGlobalAssetsWriter =
    std::function<bool(const std::vector<Object*>& managers, std::vector<Object*>& assets, std::string& error)>;

// One level of a bundle of several: its build settings path (its name is the file name without
// the extension) and its content.
struct DataFolderLevel
{
    std::string scenePath;
    DataFolderSceneWriter writer;
};

struct DataFolderOptions
{
    // Leaves "Data/mainData" out (a bundle the player must refuse).
    bool withoutMainData = false;
    std::string bundleIdentifier = "com.velto.player";
    // Lines added to "Info.settings".
    std::string extraInfo;
    // Script images written beside the engine's and opened after it.
    std::vector<std::string> scriptImages;
    // The build settings' scene paths (the first scene's when empty) and the level's content.
    std::vector<std::string> scenes;
    DataFolderSceneWriter sceneWriter;
    // Several levels in build order, in place of scenes and sceneWriter; a level without a writer
    // gets the first scene. Every level file has the built-in resource file as its external file 1,
    // its shared-assets file as 2 and, with globalAssets, "resources.assets" as 3.
    std::vector<DataFolderLevel> levels;
    DataFolderGlobalAssetsWriter globalAssets;
    // Files written as they are under "Data" at their relative paths (a level's GI data, say).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> dataFiles;
};

// The engine's classes must be registered. False, with the reason in error, when a file or
// folder cannot be written.
bool WriteMinimalDataFolder(const std::string& bundleFolder, const DataFolderOptions& options, std::string& error);
