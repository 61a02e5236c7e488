// Writes the whole-file seed of network views for the scene-file fuzz target: a bundle whose
// "mainData" holds the global managers (the network manager among them) and a level of a camera,
// a ball whose view observes its transform under a scene identifier, and a child flag whose view
// is off, in group 3, observing nothing. The program writes the bundle into a scratch folder and
// copies "mainData" to the path given.
//
//   fuzz_network_scene_seeds OUTPUT_FILE
#include <string>
#include <vector>
#include <unistd.h>

#include "Classes/LinkedRegistrations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/DataFolder/DataFolderWriter.h"
#include "Tools/DataFolder/SceneSeedWriter.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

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
    AddGameObjects(scene, local, objects);
    made.insert(made.end(), objects.begin(), objects.end());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    ReferenceLinkedRegistrations();
    const bool written = WriteSceneSeed("fuzz_network_scene_seeds", "Levels/NetworkViews.scene", &AddNetworkLevel, argv[1]);
    // Objects were made and never woken: the process ends without the class teardown.
    _exit(written ? 0 : 1);
}
