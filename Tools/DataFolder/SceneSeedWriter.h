// Writes the "mainData" of a one-level bundle to a file, for the programs that make the scene-file
// fuzz target's whole-level seeds. The caller registers the engine's classes first.
#pragma once

#include "Tools/DataFolder/DataFolderWriter.h"

// Runs the class system and the scripting runtime in a scratch folder named after the program,
// writes the bundle with the level and copies its "mainData" to output. False, with the reason
// printed, when something could not be written.
bool WriteSceneSeed(const char* program, const char* scenePath, DataFolderSceneWriter sceneWriter, const char* output);
