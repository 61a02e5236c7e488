// Fuzz support of the bundle cache targets: a caching library in a fresh temporary folder, its
// index read, the folder removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Runtime/Player/AssetBundles/AssetBundleCache.h"

// pattern: a mkdtemp template such as "/tmp/velto-fuzz-name-XXXXXX".
inline void StartFuzzCachingLibrary(const char* pattern)
{
    // Made before the exit handler is registered, so it outlives the handler's run.
    static std::string library;
    std::string folder = pattern;
    if (!mkdtemp(folder.data()))
        abort();
    library = folder;
    SetCachingLibraryPath(library);
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    // The engine's file system may be gone by then: the standard library removes the folder.
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(library, ignored);
    });
}
