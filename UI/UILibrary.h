// The UI library: its script image, the unit macro every source ends with, and the one
// registration function start-up calls so that the library's class registrations are linked.
#pragma once

// The script image the UI classes live in.
#define kUIImageName "VeltoEngine.UI.dll"
#define kUINamespace "VeltoEngine.UI"
#define kUIEventSystemsNamespace "VeltoEngine.EventSystems"

// Defines the entry the build's generated table references for the file.
#define VELTO_UI_UNIT(name) \
    void LinkUI_##name() {}

// References every unit of the library (generated from its sources).
void LinkUIUnits();

// Links every UI class registration into the program; start-up calls it before the managed
// runtime starts, which runs the registrations.
void RegisterUILibrary();
