// Test entry of the scripting bridge: memory, static set-ups, the linked classes and the
// managed runtime over a "Managed" folder with the engine and test images are in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoTestScripts.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

int main(int argc, char** argv)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    CreateMessageHandler();
    RegisterLinkedClasses();
    RegisterEngineRenamedFields();
    RegisterAllClasses();
    // Classes register their message handlers here, so the handler exists first.
    InitializeAllClasses();
    InitializeMessageHandlerClasses();

    char folder[] = "/tmp/velto-mono-tests-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    LinkMonoTestScripts();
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
