// The camera image effects: their script image, the unit macro every source ends with, and the
// one registration function start-up calls so that the effect classes are linked.
#pragma once

#define kImageEffectsImageName "VeltoStandardAssets.dll"
#define kImageEffectsNamespace "VeltoStandardAssets.ImageEffects"

// Defines the entry the build's generated table references for the file.
#define VELTO_IMAGE_EFFECTS_UNIT(name) \
    void LinkImageEffects_##name() {}

// References every unit of the library (generated from its sources).
void LinkImageEffectsUnits();

// Links every image-effect class registration into the program; start-up calls it before the
// managed runtime starts, which runs the registrations.
void RegisterImageEffectsLibrary();
