/*
 * Builds a one-scene bundle in a scratch folder and keeps only its mainData. The class system and
 * scripting runtime start first, then the script manager wakes over the single engine image, and
 * only then does WriteMinimalDataFolder get the caller's scene writer through its options. None of
 * the systems started here is shut down before the return.
 */
#include "Tools/DataFolder/SceneSeedWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Platform/Managed/ManagedDomain.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoManager.h"

bool WriteSceneSeed(const char* program, const char* scenePath, DataFolderSceneWriter sceneWriter, const char* output)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    std::string pattern = std::string("/tmp/") + program + "-XXXXXX";
    // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real folder name
    // only after this call.
    if (!mkdtemp(pattern.data()))
        return false;
    const std::string scratch = pattern;
    const char* arguments[] = {""};
    InitializeScriptingRuntime(scratch.c_str(), scratch.c_str(), 1, arguments);
    ManagedWriteImageFile(scratch.c_str(), kManagedEngineImageName);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = {kManagedEngineImageName};
    manager->Awake(0);
    DataFolderOptions options;
    options.scenes = {scenePath};
    options.sceneWriter = sceneWriter;
    const std::string bundle = scratch + "/bundle";
    std::string error;
    bool written = WriteMinimalDataFolder(bundle, options, error);
    if (!written)
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    std::error_code failed;
    if (written)
        std::filesystem::copy_file(bundle + "/Data/mainData", output, std::filesystem::copy_options::overwrite_existing,
                                   failed);
    // The error_code overload does not throw, so a failed copy shows up only here.
    written = written && !failed;
    std::fflush(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return written;
}
