// velto_write_data_folder: writes the smallest bundle the player starts on.
//
//   velto_write_data_folder [--without-main-data] [--identifier ID] BUNDLE_FOLDER
//
// The player then runs with: velto-player -bundlePath BUNDLE_FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "Classes/LinkedRegistrations.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tools/DataFolder/DataFolderWriter.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: velto_write_data_folder [--without-main-data] [--identifier ID] BUNDLE_FOLDER\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    DataFolderOptions options;
    std::string folder;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--without-main-data") == 0)
            options.withoutMainData = true;
        else if (std::strcmp(argv[i], "--identifier") == 0 && i + 1 < argc)
            options.bundleIdentifier = argv[++i];
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            return Usage();
    }
    if (folder.empty())
        return Usage();
    // The same classes as the player: its table of registration entries is linked here too.
    ReferenceLinkedRegistrations();
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    std::string error;
    const bool written = WriteMinimalDataFolder(folder, options, error);
    if (!written)
        std::fprintf(stderr, "velto_write_data_folder: %s\n", error.c_str());
    CleanupAllClasses();
    RunStaticTeardowns();
    return written ? 0 : 1;
}
