// Test entry of the networking library: the class system, with the network manager, the
// master-server interface and the input manager, and the scripting runtime over a folder of its
// own, started before any test runs.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Mono/ScriptingFolderStartup.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "ScriptApi/ScriptApiUnit.h"

void RegisterClass_InputManager();
void RegisterClass_PlayerSettings();

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_NetworkManager, &RegisterClass_MasterServerInterface, &RegisterClass_NetworkView,
                             &RegisterClass_InputManager, &RegisterClass_PlayerSettings});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    // The script calls' tests run the engine image's networking records and a script of their own.
    LinkScriptApiUnits();
    char folder[] = "/tmp/velto-network-tests-XXXXXX";
    MonoManager* scripting = StartScriptingInNewFolder(folder, {kManagedEngineImageName, kNetworkTestImageName});
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    DeleteObject(scripting);
    CleanupScriptingRuntime();
    for (const char* image : {kManagedEngineImageName, kNetworkTestImageName})
        unlink((std::string(folder) + "/" + image).c_str());
    rmdir(folder);
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
