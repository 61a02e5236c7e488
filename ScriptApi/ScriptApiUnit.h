// Script API: every source file of the library ends with VELTO_SCRIPT_API_UNIT(<file name>),
// which defines the entry that the build's generated table references, so that the file's
// class registrations are linked into every program that links the library.
#pragma once

#define VELTO_SCRIPT_API_UNIT(name) \
    void LinkScriptApi_##name() {}

// References every unit of the library (generated from the list of its sources).
void LinkScriptApiUnits();
