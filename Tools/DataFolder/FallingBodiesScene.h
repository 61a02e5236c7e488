// The falling-bodies level: a camera looking at a floor with a mesh collider and three cubes with
// convex mesh colliders and bodies, dropped from different heights apart from each other; each
// cube's script (Classes/FallingBodySample.h) logs its collisions and places and marks it on
// screen. Written in place of the first scene by `velto_write_data_folder --falling-bodies`.
#pragma once

#include "Tools/DataFolder/DataFolderWriter.h"

// The options of a data folder holding the level: its script image and its level. Call it with the
// scripting manager awake over the sample image: the cubes' scripts are made over it.
DataFolderOptions FallingBodiesDataFolderOptions();
