// GameDataWriter: writes the golf game's bundle: the data folder of DataFolderWriter.h with the
// game's script image, the play scene as its only level (camera, ball, one ground with its points,
// hole and out areas, the two dot sets and the round's scripts wired through their fields), the
// contact tags, and the seven tables as text resources ("Tables/<name>"), the stage table
// enciphered under the bundle's table key.
#pragma once

#include <string>

// The key the bundle's "GameTableKey" setting holds.
inline constexpr const char* kGameDataTableKey = "VeltoGolfTables!";

// The engine's classes and the game's script classes must be registered and the scripting
// runtime started over the game's image. False, with the reason in error, when a file cannot be
// written.
bool WriteGameBundle(const std::string& bundleFolder, std::string& error);
