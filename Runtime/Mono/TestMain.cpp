// Test entry of the scripting bridge: memory, static set-ups, the linked classes and the
// managed runtime over a "Managed" folder with the engine and test images are in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Mono/Serialization/ScriptFieldStandInStyles.h"

int main(int argc, char** argv)
{
    // Classes register their message handlers as they initialize, so the handler exists first.
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();

    char folder[] = "/tmp/velto-mono-tests-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    LinkMonoTestScripts();
    LinkScriptFieldStandInStyles();
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    for (const char* image : {kManagedEngineImageName, kMonoTestImageName})
        ManagedWriteImageFile(folder, image);

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupScriptingRuntime();
    for (const char* image : {kManagedEngineImageName, kMonoTestImageName})
        unlink((std::string(folder) + "/" + image).c_str());
    rmdir(folder);
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
