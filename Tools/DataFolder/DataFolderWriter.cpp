#include "Tools/DataFolder/DataFolderWriter.h"

#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/DataFolder/BuiltinFontResources.h"
#include "Tools/DataFolder/BuiltinSkinResources.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/DataFolder/FirstSceneWriter.h"
#include "Tools/SerializedFileWriter.h"

namespace
{
bool MakeFolder(const std::string& path, std::string& error)
{
    if (IsDirectoryCreated(path.c_str()) || CreateDirectoryRecursive(path.c_str()))
        return true;
    error = "cannot create the folder " + path;
    return false;
}

bool WriteEmptyFile(const std::string& path, std::string& error)
{
    SerializedFileWriter writer;
    if (writer.WriteToFile(path))
        return true;
    error = "cannot write " + path;
    return false;
}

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
    for (Object* object : made)
        if (object->IsDerivedFrom<Velto::Material>())
            spriteMaterialID = object->GetInstanceID();
    if (!AddBuiltinFontResources(writer, made, error) || !AddBuiltinSkinResources(writer, made, error))
        return false;
    if (writer.WriteToFile(path))
        return true;
    error = "cannot write " + path;
    return false;
}

bool WriteMainData(const std::string& path, int32_t spriteMaterialID, const DataFolderOptions& options,
                   std::string& error)
{
    InitializeManagerClassIDs();
    std::vector<Object*> made;
    SerializedFileWriter writer;
    int64_t local = 1;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int32_t classID = GetManagerTable().classIDs[slot];
        // At its defaults, not woken: waking a manager may start what it manages.
        Object* manager = classID == -1 ? nullptr : Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->SetName(Object::GetClassNameByID(classID));
        // The engine image is the first assembly the scripting manager opens.
        if (manager->IsDerivedFrom<MonoManager>())
        {
            std::vector<std::string>& names = static_cast<MonoManager*>(manager)->GetAssemblyNames();
            names = {kManagedEngineImageName};
            names.insert(names.end(), options.scriptImages.begin(), options.scriptImages.end());
        }
        if (manager->IsDerivedFrom<BuildSettings>())
        {
            BuildSettings* settings = static_cast<BuildSettings*>(manager);
            settings->m_Version = kSerializedFileEngineVersion;
            settings->scenes = options.scenes.empty() ? std::vector<std::string>{"Levels/First.scene"} : options.scenes;
        }
        made.push_back(manager);
        writer.AddObject(local++, *manager);
    }
    // The sprites' material lives in the built-in resource file, the first external file; the
    // scene's assets in the level's shared-assets file, the second.
    writer.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
    writer.AddExternalReference({"sharedassets0.assets", 0, VeltoGUID()});
    const int64_t spriteMaterialLocal = DefaultSpriteMaterialLocalIdentifier();
    if (spriteMaterialID != 0 && spriteMaterialLocal != 0)
        writer.MapReference(spriteMaterialID, 1, spriteMaterialLocal);
    FirstSceneObjects scene;
    SerializedFileWriter shared;
    std::vector<Object*> content;
    bool added = true;
    if (options.sceneWriter)
        added = options.sceneWriter(writer, local, shared, spriteMaterialID, made, content, error);
    else
        AddFirstScene(writer, local, shared, 2, spriteMaterialID, scene);
    const bool written = added && writer.WriteToFile(path) &&
                         shared.WriteToFile(JoinPath(GetParentPath(path), "sharedassets0.assets"));
    DestroyFirstScene(scene);
    for (auto it = content.rbegin(); it != content.rend(); ++it)
        DeleteObject(*it);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    if (!added)
        return false;
    if (!written)
        error = "cannot write " + path;
    return written;
}
} // namespace

bool WriteMinimalDataFolder(const std::string& bundleFolder, const DataFolderOptions& options, std::string& error)
{
    const std::string data = JoinPath(bundleFolder, "Data");
    const std::string managed = JoinPath(data, "Managed");
    const std::string resources = JoinPath(data, "Resources");
    if (!MakeFolder(managed, error) || !MakeFolder(resources, error))
        return false;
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
    if (written && !options.withoutMainData)
        written = WriteMainData(JoinPath(data, "mainData"), spriteMaterialID, options, error);
    for (auto it = builtins.rbegin(); it != builtins.rend(); ++it)
        DeleteObject(*it);
    return written;
}
