// Files: the persistent-data and cache folders of the application, made to exist on request.
#pragma once

#include <string>

// The shell's documents folder, created with its parents; empty when the shell has none or
// it cannot be created.
std::string GetPersistentDataFolder();
// The same for the shell's caches folder.
std::string GetTemporaryCacheFolder();
