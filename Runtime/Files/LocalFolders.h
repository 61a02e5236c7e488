// Files: the persistent-data and cache folders of the application, made to exist on request.
#pragma once

#include <string>

// The shell's documents folder, created with its parents; empty when the shell has none or
// it cannot be created, which is logged once per folder with the reason.
std::string GetPersistentDataFolder();
// The same for the shell's caches folder.
std::string GetTemporaryCacheFolder();
// Whether a caller asked for the persistent data folder and got none: what it meant to keep
// there is lost, and the player's run counts as failed.
bool WasPersistentDataFolderMissing();
