// Files: the persistent-data and cache folders of the application, made to exist on request.
#pragma once

#include <string>

// The shell's documents folder, created with its parents; empty when the shell has none or
// it cannot be created, which is logged once per folder with the reason.
std::string GetPersistentDataFolder();
// The same for the shell's caches folder.
std::string GetTemporaryCacheFolder();
// For content that could not keep what it must below the persistent data folder (a folder of
// its own that cannot be made, a file that cannot be written or deleted): logged as
// ReportFolderRefusal logs it, and the run counts as failed.
void ReportPersistentDataNotKept(const std::string& message, const std::string& folder);
// For a file that could not be written into or deleted from a folder: the message is logged as an
// error unless a refusal was noted for that folder, a folder inside it or one it lies in, whatever
// its reason: one line names a folder that cannot be used, with its first cause, whoever met it.
// The refusal is noted either way. True when logged.
bool ReportFolderRefusal(const std::string& message, const std::string& folder);
// Whether a caller asked for the persistent data folder and got none, or reported that it could
// not keep its data there: what it meant to keep is lost, and the player's run counts as failed.
bool WasPersistentDataLost();
