/*
 * Lays out a player's data folder on disk: folders, the settings text, managed images, built-in
 * resources, then the level files and extra data files. WriteMinimalDataFolder runs these steps in
 * order and stops at the first failure, with the reason left in error. The built-in resources come
 * before the levels because they yield the sprite material's instance identifier, which the level
 * files turn into an external reference. Engine objects made on the way are gathered in vectors
 * and deleted in reverse order, on success and on failure, after the writers are done with them.
 */
#include "Tools/DataFolder/DataFolderWriter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/DataFolder/BuiltinFontResources.h"
#include "Tools/DataFolder/BuiltinSkinResources.h"
#include "Tools/DataFolder/BuiltinMeshResources.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/DataFolder/FirstSceneWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An existing folder counts as success, so writing into the same bundle again works; missing
// parents are created as well.
bool MakeFolder(const std::string& path, std::string& error)
{
    if (IsDirectoryCreated(path.c_str()) || CreateDirectoryRecursive(path.c_str()))
        return true;
    error = "cannot create the folder " + path;
    return false;
}

bool WriteEmptyFile(const std::string& path, std::string& error)
{
    // No object is added, so the result is a serialized file without contents.
    SerializedFileWriter writer;
    if (writer.WriteToFile(path))
        return true;
    error = "cannot write " + path;
    return false;
}

// The engine's own methods run once after the first level loads: the analytics client's start.
void AddEngineStartMethods(RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames.push_back(EngineString(kManagedEngineImageName));
    manager.m_NamespaceNames.push_back(EngineString("VeltoEngine.Analytics"));
    RuntimeInitializeClassInfo info;
    // Indices are taken as size minus one after each push, so they point at the entry just added
    // whatever the tables held before.
    info.m_AssemblyNameIndex = int32_t(manager.m_AssemblyNames.size() - 1);
    info.m_NamespaceIndex = int32_t(manager.m_NamespaceNames.size() - 1);
    info.m_ClassName = EngineString("Analytics");
    info.m_NumOfMethods = 1;
    // Taken before the method is pushed, so it is the index the method will get. With empty tables
    // it is 0, and the class, the method and the execution order entry then all refer to index 0.
    info.m_MethodIndex = int32_t(manager.m_ClassMethodInfos.size());
    info.m_IsVeltoClass = true;
    manager.m_ClassInfos.push_back(info);
    RuntimeInitializeClassMethodInfo method;
    method.m_ClassIndex = int32_t(manager.m_ClassInfos.size() - 1);
    method.m_MethodName = EngineString("StartAnalytics");
    manager.m_ClassMethodInfos.push_back(method);
    manager.m_VeltoMethodExecutionOrders.push_back(int32_t(manager.m_ClassMethodInfos.size() - 1));
}

// Writes exactly the string's bytes, with no terminating zero.
bool WriteText(const std::string& path, const std::string& text, std::string& error)
{
    if (WriteBytesToFile(text.data(), text.size(), path.c_str()))
        return true;
    error = "cannot write " + path;
    return false;
}

// The built-in shaders, the default sprite material, the spot lights' fallback cookie, the
// built-in font and the built-in GUI skin; spriteMaterialID receives the sprite material's
// instance identifier while it lives.
bool WriteBuiltinResources(const std::string& path, std::vector<Object*>& made, int32_t& spriteMaterialID,
                           std::string& error)
{
    SerializedFileWriter writer;
    AddBuiltinShaderResources(writer, made);
    AddBuiltinTextureResources(writer, made);
    AddBuiltinMeshResources(writer, made);
    // The search runs before the font and the skin are added, so no material of theirs can be
    // taken for the sprite material. Were there several materials at this point, the last would
    // win; with none the identifier keeps the caller's value.
    for (Object* object : made)
        if (object->IsDerivedFrom<Velto::Material>())
            spriteMaterialID = object->GetInstanceID();
    // On failure the objects already in made stay there for the caller to delete.
    if (!AddBuiltinFontResources(writer, made, error) || !AddBuiltinSkinResources(writer, made, error))
        return false;
    if (writer.WriteToFile(path))
        return true;
    error = "cannot write " + path;
    return false;
}

// Each level's file and its shared-assets file, the first level's file being "mainData".
struct LevelFiles
{
    std::string path, sharedName;
    SerializedFileWriter scene;
    SerializedFileWriter shared;
    // Filled just for levels without a writer of their own; for the others it stays as
    // constructed.
    FirstSceneObjects firstScene;
};

// Builds all levels in memory first and writes them afterwards, so a level writer that fails
// leaves no level file written by this call. The built-in objects must still be alive here, since
// spriteMaterialID names one of them.
bool WriteMainData(const std::string& path, int32_t spriteMaterialID, const DataFolderOptions& options,
                   std::string& error)
{
    InitializeManagerClassIDs();
    std::vector<DataFolderLevel> levels = options.levels;
    std::vector<std::string> scenePaths;
    for (const DataFolderLevel& level : levels)
        scenePaths.push_back(level.scenePath);
    if (levels.empty())
    {
        // Without explicit levels a single level is written, for the first scene path. With three
        // paths in options.scenes the build settings still list all three.
        scenePaths = options.scenes.empty() ? std::vector<std::string>{"Levels/First.scene"} : options.scenes;
        levels.push_back({scenePaths.front(), options.sceneWriter});
    }
    const std::string data = GetParentPath(path);
    std::vector<LevelFiles> files(levels.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        // The numbering is shifted by one between the two names: level 0 is "mainData" with
        // "sharedassets0.assets", level 1 is "level0" with "sharedassets1.assets".
        files[i].path = i == 0 ? path : JoinPath(data, "level" + std::to_string(i - 1));
        files[i].sharedName = "sharedassets" + std::to_string(i) + ".assets";
    }
    // The managers go into the first level's file only. The reference stays valid because files is
    // never resized after this.
    SerializedFileWriter& writer = files[0].scene;
    std::vector<Object*> made;
    int64_t local = 1;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int32_t classID = GetManagerTable().classIDs[slot];
        // At its defaults, not woken: waking a manager may start what it manages.
        Object* manager = classID == -1 ? nullptr : Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        // A skipped slot uses up no local identifier, so the managers are numbered from 1 without
        // gaps.
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->SetName(Object::GetClassNameByID(classID));
        // The engine image is the first assembly the scripting manager opens.
        if (manager->IsDerivedFrom<MonoManager>())
        {
            std::vector<std::string>& names = static_cast<MonoManager*>(manager)->GetAssemblyNames();
            // Replaces the list instead of appending, so the engine image is at index 0 and the
            // script images follow from index 1 in the order given.
            names = {kManagedEngineImageName};
            names.insert(names.end(), options.scriptImages.begin(), options.scriptImages.end());
        }
        if (manager->IsDerivedFrom<RuntimeInitializeOnLoadManager>())
            AddEngineStartMethods(*static_cast<RuntimeInitializeOnLoadManager*>(manager));
        if (manager->IsDerivedFrom<BuildSettings>())
        {
            BuildSettings* settings = static_cast<BuildSettings*>(manager);
            settings->m_Version = kSerializedFileEngineVersion;
            settings->scenes = scenePaths;
        }
        made.push_back(manager);
        writer.AddObject(local++, *manager);
    }
    // The sprites' material lives in the built-in resource file, the first external file; each
    // level's assets in its shared-assets file, the second; the shared assets in the third.
    const int64_t spriteMaterialLocal = DefaultSpriteMaterialLocalIdentifier();
    for (LevelFiles& level : files)
    {
        // The order of these calls fixes the file indices used below: 1 for the built-in
        // resources, 2 for the level's shared assets, 3 for "resources.assets".
        level.scene.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
        level.scene.AddExternalReference({level.sharedName, 0, VeltoGUID()});
        if (options.globalAssets)
            level.scene.AddExternalReference({"resources.assets", 0, VeltoGUID()});
        if (spriteMaterialID != 0 && spriteMaterialLocal != 0)
            level.scene.MapReference(spriteMaterialID, 1, spriteMaterialLocal);
    }
    std::vector<Object*> content;
    SerializedFileWriter resources;
    bool added = true;
    if (options.globalAssets)
    {
        std::vector<Object*> assets;
        // Runs before the level writers, so that references from their objects to these assets are
        // already mapped. Assets handed back by a failing call are still collected in content and
        // deleted.
        added = options.globalAssets(made, assets, error);
        int64_t assetLocal = 1;
        for (Object* asset : assets)
        {
            content.push_back(asset);
            // Each level gets the same mapping, and its local identifier is the one the asset is
            // added under just below; the increment comes after both uses.
            for (LevelFiles& level : files)
                level.scene.MapReference(asset->GetInstanceID(), 3, assetLocal);
            resources.AddObject(assetLocal++, *asset);
        }
    }
    for (size_t i = 0; added && i < files.size(); ++i)
    {
        int64_t levelLocal = 1;
        // The first level continues after the managers, as its file already holds them: with 20
        // managers its first object gets 21. The other levels start at 1.
        int64_t& at = i == 0 ? local : levelLocal;
        if (levels[i].writer)
            added = levels[i].writer(files[i].scene, at, files[i].shared, spriteMaterialID, made, content, error);
        else
            AddFirstScene(files[i].scene, at, files[i].shared, 2, spriteMaterialID, files[i].firstScene);
    }
    std::string failed;
    if (added && options.globalAssets && !resources.WriteToFile(JoinPath(data, "resources.assets")))
        failed = JoinPath(data, "resources.assets");
    // Stops at the first file that cannot be written and remembers its path; files written before
    // it remain on disk.
    for (size_t i = 0; added && failed.empty() && i < files.size(); ++i)
    {
        if (!files[i].scene.WriteToFile(files[i].path))
            failed = files[i].path;
        else if (!files[i].shared.WriteToFile(JoinPath(data, files[i].sharedName)))
            failed = JoinPath(data, files[i].sharedName);
    }
    // Cleanup comes before the failure returns below, so every path through the function releases
    // the objects.
    for (LevelFiles& level : files)
        DestroyFirstScene(level.firstScene);
    for (auto it = content.rbegin(); it != content.rend(); ++it)
        DeleteObject(*it);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    if (!added)
        return false;
    if (!failed.empty())
        error = "cannot write " + failed;
    return failed.empty();
}
} // namespace

bool WriteMinimalDataFolder(const std::string& bundleFolder, const DataFolderOptions& options, std::string& error)
{
    const std::string data = JoinPath(bundleFolder, "Data");
    const std::string managed = JoinPath(data, "Managed");
    const std::string resources = JoinPath(data, "Resources");
    // Creating "Managed" also creates the bundle and "Data" folders above it, which the later
    // writes rely on.
    if (!MakeFolder(managed, error) || !MakeFolder(resources, error))
        return false;
    // The fixed part ends with a newline, so extraInfo starts on a line of its own.
    const std::string info = "# The bundle's information dictionary and the device facts the player reports.\n"
                             "CFBundleIdentifier = " +
                             options.bundleIdentifier +
                             "\n"
                             "CFBundleVersion = 1.0\n"
                             "CFBundleShortVersionString = 1.0\n"
                             "UIStatusBarHidden = yes\n"
                             "UISupportedInterfaceOrientations = Portrait, LandscapeLeft, LandscapeRight\n" +
                             options.extraInfo;
    if (!WriteText(JoinPath(bundleFolder, "Info.settings"), info, error))
        return false;
    std::vector<std::string> images = {kManagedCorlibImageName, kManagedEngineImageName};
    images.insert(images.end(), options.scriptImages.begin(), options.scriptImages.end());
    for (const std::string& image : images)
        if (!ManagedWriteImageFile(managed.c_str(), image.c_str()))
        {
            error = "cannot write the image file " + image;
            return false;
        }
    std::vector<Object*> builtins;
    int32_t spriteMaterialID = 0;
    bool written = WriteBuiltinResources(JoinPath(data, "velto default resources"), builtins, spriteMaterialID, error) &&
                   WriteEmptyFile(JoinPath(resources, "velto_builtin_extra"), error);
    // With withoutMainData set, no level files are written, but the built-in resources and the
    // extra data files still are.
    if (written && !options.withoutMainData)
        written = WriteMainData(JoinPath(data, "mainData"), spriteMaterialID, options, error);
    // These come last and open with truncation, so an entry named like a file written above, such
    // as "mainData", replaces it.
    for (const auto& file : options.dataFiles)
    {
        // Leaving at once keeps the first failure's message in error.
        if (!written)
            break;
        const std::string path = JoinPath(data, file.first);
        // An entry's name may contain subfolders; they are created when missing.
        const std::string folder = GetParentPath(path);
        std::FILE* out = (IsDirectoryCreated(folder.c_str()) || CreateDirectoryRecursive(folder.c_str()))
                             ? std::fopen(path.c_str(), "wb")
                             : nullptr;
        // An empty entry succeeds, since zero bytes written equals its size.
        written = out && std::fwrite(file.second.data(), 1, file.second.size(), out) == file.second.size();
        // fclose stands first in the expression so that the file is closed even after a short
        // write. Its result counts too, because buffered bytes may fail to reach the disk only
        // then.
        if (out)
            written = std::fclose(out) == 0 && written;
        if (!written)
            error = "cannot write " + path;
    }
    // Deleted only now because WriteMainData refers to the sprite material by its instance
    // identifier.
    for (auto it = builtins.rbegin(); it != builtins.rend(); ++it)
        DeleteObject(*it);
    return written;
}
