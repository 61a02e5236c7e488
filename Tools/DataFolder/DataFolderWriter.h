// DataFolderWriter: writes the smallest bundle the player starts on: the settings file, and a
// "Data" folder with "mainData" (every global manager class this program registers, at its
// defaults, and the first scene of FirstScene.h), the two built-in resource files the start-up
// remaps (the first with the built-in shaders and the default sprite material, the extra one
// empty), and the "Managed" folder's image files.
#pragma once

#include <string>

struct DataFolderOptions
{
    // Leaves "Data/mainData" out (a bundle the player must refuse).
    bool withoutMainData = false;
    std::string bundleIdentifier = "com.velto.player";
};

// The engine's classes must be registered. False, with the reason in error, when a file or
// folder cannot be written.
bool WriteMinimalDataFolder(const std::string& bundleFolder, const DataFolderOptions& options, std::string& error);
