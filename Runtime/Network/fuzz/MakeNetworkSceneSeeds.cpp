// Writes the whole-file seed of network views for the scene-file fuzz target: a bundle whose
// "mainData" holds the global managers (the network manager among them) and a level of a camera,
// a ball whose view observes its transform under a scene identifier, and a child flag whose view
// is off, in group 3, observing nothing. The program writes the bundle into a scratch folder and
// copies "mainData" to the path given.
//
//   fuzz_network_scene_seeds OUTPUT_FILE
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "Classes/LinkedRegistrations.h"
#include "Platform/Managed/ManagedDomain.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter.h"

namespace
{
bool AddNetworkLevel(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                     const std::vector<Object*>&, std::vector<Object*>& made, std::string&)
{
    AddEmptyPreloadList(shared, made);
    GameObject& cameraObject = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 2, -10));
    GameObject& ball = CreateGameObjectWithComponents("Ball", "Transform", "NetworkView", nullptr);
    ball.FindTransform()->SetLocalPosition(Vector3f(0, 1, 0));
    NetworkView& ballView = *ball.QueryComponent<NetworkView>();
    ballView.SetObserved(ball.FindTransform());
    ballView.SetViewID(NetworkViewID{0, 1, true});
    GameObject& flag = CreateGameObjectWithComponents("Flag", "Transform", "NetworkView", nullptr);
    flag.FindTransform()->SetParent(ball.FindTransform());
    NetworkView& flagView = *flag.QueryComponent<NetworkView>();
    flagView.SetStateSynchronization(kNetworkSyncOff);
    flagView.SetGroup(3);
    flagView.SetViewID(NetworkViewID{2, 700, true});
    std::vector<GameObject*> objects = {&cameraObject, &ball, &flag};
    for (GameObject* go : objects)
    {
        scene.AddObject(local++, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            scene.AddObject(local++, go->GetComponentAtIndex(i));
        made.push_back(go);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    ReferenceLinkedRegistrations();
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    char scratch[] = "/tmp/velto-network-seeds-XXXXXX";
    if (!mkdtemp(scratch))
        return 1;
    const char* arguments[] = {""};
    InitializeScriptingRuntime(scratch, scratch, 1, arguments);
    ManagedWriteImageFile(scratch, kManagedEngineImageName);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = {kManagedEngineImageName};
    manager->Awake(0);
    DataFolderOptions options;
    options.scenes = {"Levels/NetworkViews.scene"};
    options.sceneWriter = &AddNetworkLevel;
    const std::string bundle = std::string(scratch) + "/bundle";
    std::string error;
    bool written = WriteMinimalDataFolder(bundle, options, error);
    if (!written)
        std::fprintf(stderr, "fuzz_network_scene_seeds: %s\n", error.c_str());
    std::error_code failed;
    if (written)
        std::filesystem::copy_file(bundle + "/Data/mainData", argv[1], std::filesystem::copy_options::overwrite_existing,
                                   failed);
    written = written && !failed;
    std::fflush(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    // Objects were made and never woken: the process ends without the class teardown.
    _exit(written ? 0 : 1);
}
