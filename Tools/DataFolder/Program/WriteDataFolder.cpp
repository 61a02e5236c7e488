// velto_write_data_folder: writes the smallest bundle the player starts on.
//
//   velto_write_data_folder [--without-main-data] [--gui-sample | --falling-bodies | --scene NAME [--light L]
//                           [--shadows-off]] [--identifier ID] BUNDLE_FOLDER
//
// --gui-sample writes the GUI sample level (Tools/DataFolder/GUISampleScene.h) in place of the
// first scene; --falling-bodies the falling-bodies level (Tools/DataFolder/FallingBodiesScene.h);
// --scene a lit level of Tools/DataFolder/LitScenes.h ("vertex-lit", "realtime-gi", "shadowed", "probe-lit",
// "flares-halos", "deferred-lighting", "deferred-shading", "reflection-box"),
// with --light one of the shadowed scene's lights ("directional", "spot", "point") or the realtime GI
// light's colour ("white", "red"), and
// --shadows-off its quality settings without shadows; "image-effects" the level of
// Tools/DataFolder/ImageEffectsScene.h, whose camera carries image effects ("image-effects-lens" its
// second level, with edge, fisheye and vignette effects); "skinned-bar" the bent
// two-bone bar of Tools/DataFolder/SkinnedBarScene.h; "procedural" the square showing a procedural
// material's generated texture of Tools/DataFolder/ProceduralScene.h.
// The player then runs with: velto-player -bundlePath BUNDLE_FOLDER
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Classes/FallingBodySample.h"
#include "Classes/GUIWindowSample.h"
#include "Classes/LinkedRegistrations.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/DataFolder/FallingBodiesScene.h"
#include "Tools/DataFolder/GUISampleScene.h"
#include "Tools/DataFolder/ImageEffectsScene.h"
#include "Tools/DataFolder/LitScenes.h"
#include "Tools/DataFolder/ProceduralScene.h"
#include "Tools/DataFolder/SkinnedBarScene.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: velto_write_data_folder [--without-main-data] [--gui-sample | --falling-bodies | "
                         "--scene NAME [--light L] [--shadows-off]] [--identifier ID] BUNDLE_FOLDER\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    DataFolderOptions options;
    std::string folder;
    bool sample = false;
    LitSceneOptions lit;
    bool fallingBodies = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--without-main-data") == 0)
            options.withoutMainData = true;
        else if (std::strcmp(argv[i], "--gui-sample") == 0)
            sample = true;
        else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            lit.scene = argv[++i];
        else if (std::strcmp(argv[i], "--light") == 0 && i + 1 < argc)
            lit.light = argv[++i];
        else if (std::strcmp(argv[i], "--shadows-off") == 0)
            lit.shadowsOff = true;
        else if (std::strcmp(argv[i], "--falling-bodies") == 0)
            fallingBodies = true;
        else if (std::strcmp(argv[i], "--identifier") == 0 && i + 1 < argc)
            options.bundleIdentifier = argv[++i];
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            return Usage();
    }
    if (folder.empty() || int(sample) + int(fallingBodies) + int(!lit.scene.empty()) > 1)
        return Usage();
    // The same classes as the player: its table of registration entries is linked here too.
    ReferenceLinkedRegistrations();
    LinkGUIWindowSample();
    LinkFallingBodySample();
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    // Script objects (the built-in GUI skin, the sample's component) are made over the images the
    // player opens.
    char scratch[] = "/tmp/velto-data-folder-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    const char* arguments[] = {""};
    InitializeScriptingRuntime(scratch, scratch, 1, arguments);
    std::vector<std::string> images = {kManagedEngineImageName};
    if (sample || fallingBodies)
        images.push_back(kSampleScriptImage);
    const bool lens = lit.scene == kImageEffectsLensSceneName;
    const bool effects = lit.scene == kImageEffectsSceneName || lens;
    if (effects)
        images.push_back(kImageEffectsImageName);
    for (const std::string& image : images)
        ManagedWriteImageFile(scratch, image.c_str());
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = images;
    manager->Awake(0);
    // A chosen level's options, keeping the switches given for the folder itself.
    auto useLevel = [&options](DataFolderOptions level) {
        level.withoutMainData = options.withoutMainData;
        if (options.bundleIdentifier != DataFolderOptions().bundleIdentifier)
            level.bundleIdentifier = options.bundleIdentifier;
        options = level;
    };
    std::string error;
    bool written = true;
    if (sample)
        useLevel(GUISampleDataFolderOptions());
    else if (fallingBodies)
        useLevel(FallingBodiesDataFolderOptions());
    else if (effects)
        useLevel(lens ? ImageEffectsLensDataFolderOptions() : ImageEffectsDataFolderOptions());
    else if (lit.scene == kSkinnedBarSceneName)
        useLevel(SkinnedBarDataFolderOptions());
    else if (lit.scene == kProceduralSceneName)
        useLevel(ProceduralDataFolderOptions());
    else if (!lit.scene.empty())
    {
        DataFolderOptions withScene;
        written = LitSceneDataFolderOptions(lit, withScene, error);
        useLevel(withScene);
    }
    written = written && WriteMinimalDataFolder(folder, options, error);
    if (!written)
        std::fprintf(stderr, "velto_write_data_folder: %s\n", error.c_str());
    std::fflush(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    // Script objects were made and never woken: the process ends without the class teardown.
    _exit(written ? 0 : 1);
}
