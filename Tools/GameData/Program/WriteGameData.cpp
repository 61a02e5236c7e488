// velto_write_game_data: writes the golf game's bundle.
//
//   velto_write_game_data BUNDLE_FOLDER
//
// The player then runs the game with: velto-player -bundlePath BUNDLE_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Classes/LinkedRegistrations.h"
#include "Game/GameLiterals.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/GameData/GameDataWriter.h"
#include "UI/UILibrary.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: velto_write_game_data BUNDLE_FOLDER\n");
        return 2;
    }
    ReferenceLinkedRegistrations();
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    // The script components are made over the game's image, as the player opens it.
    char folder[] = "/tmp/velto-game-data-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    ManagedWriteImageFile(folder, kManagedEngineImageName);
    ManagedWriteImageFile(folder, kUIImageName);
    ManagedWriteImageFile(folder, GameLiterals::kGameImage);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = {kManagedEngineImageName, kUIImageName, GameLiterals::kGameImage};
    manager->Awake(0);

    std::string error;
    const bool written = WriteGameBundle(argv[1], error);
    if (!written)
        std::fprintf(stderr, "velto_write_game_data: %s\n", error.c_str());
    std::fflush(nullptr);
    // The scene's objects were never woken, so the process ends without the class teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    _exit(written ? 0 : 1);
}
