// Test entry of the player library: memory, static set-ups, the linked classes and their
// initialisation (the key-name tables among them) are in place before any test runs, and the
// managed runtime runs over a "Managed" folder with the engine and test images.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Platform/Managed/ManagedDomain.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"

// The image of the test script classes (registered by the tests' own files).
#define kPlayerTestImageName "Assembly-CSharp.dll"

int main(int argc, char** argv)
{
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();

    char folder[] = "/tmp/velto-player-tests-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    for (const char* image : {kManagedEngineImageName, kPlayerTestImageName})
        ManagedWriteImageFile(folder, image);

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupScriptingRuntime();
    for (const char* image : {kManagedEngineImageName, kPlayerTestImageName})
        unlink((std::string(folder) + "/" + image).c_str());
    rmdir(folder);
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
