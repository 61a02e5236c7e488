// The GUI sample level: a camera clearing to a plain colour and one game object whose script
// (Classes/GUIWindowSample.h) draws a settings panel with the immediate-mode GUI, over the
// built-in skin. Written in place of the first scene by `velto_write_data_folder --gui-sample`.
#pragma once

#include "Tools/DataFolder/DataFolderWriter.h"

// The options of a data folder holding the sample: its script image and its level. Call it with
// the scripting manager awake over the sample's image: the level's script is made over it.
DataFolderOptions GUISampleDataFolderOptions();
