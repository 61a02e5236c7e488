// GameDataWriter: writes the golf game's bundle: the data folder of DataFolderWriter.h with the
// game's script images, one level per scene of the level table (the title first, then the play
// scene and the others; GameScenes.h), the contact tags, and the seven tables as text resources
// ("Tables/<name>") in the shared "resources.assets", the stage table enciphered under the
// bundle's table key.
#pragma once

#include <string>

// The key the bundle's "GameTableKey" setting holds.
inline constexpr const char* kGameDataTableKey = "VeltoGolfTables!";

// The engine's classes and the game's script classes must be registered and the scripting
// runtime started over the game's image. False, with the reason in error, when a file cannot be
// written.
bool WriteGameBundle(const std::string& bundleFolder, std::string& error);
