// Script API bindings of VeltoEngine.Object: names, hide flags, text form, destruction, copies and
// the search by type.
#pragma once

#include <cstdint>

// Destroys the object with the identifier after the delay, under the engine's destruction rules.
// Outside play mode it logs an error and does nothing; a missing object does nothing. With a
// delay of 0 or less a behaviour, or every behaviour of a game object and of its direct
// children, is disabled at once.
void DestroyObjectDelayed(int32_t instanceID, float delay);

void RegisterBindings_Object();
