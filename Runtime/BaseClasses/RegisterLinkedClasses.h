// RegisterLinkedClasses: the start-up lists of the engine classes and optional modules linked
// into the program.
#pragma once

#include <initializer_list>

// Records the register (and set-up and clean-up) callbacks of every linked engine class, in a
// fixed order, through Object::RegisterClassCallbacks. RegisterAllClasses runs right after it.
void RegisterLinkedClasses();

// Runs the registration of each optional engine module linked into the program, in the order
// animation, audio, particle systems, physics, 2D physics, text rendering, UI.
void RegisterLinkedModules();

// A class is linked when its subsystem defines void RegisterClass_<ClassName>(), which makes the
// class's one Object::RegisterClassCallbacks call; a module when it defines
// void RegisterModule_<Module>(). Classes and modules not built into the program are skipped.

// Programs that link only some classes (tests, fuzz targets) name their registrations here: the
// call is a use no compiler may drop, so the linker pulls each registration's object file out of
// its static library. A table that is never read does not do that: an optimiser may remove it.
void KeepRegistrationsLinked(std::initializer_list<void (*)()> registrations);
