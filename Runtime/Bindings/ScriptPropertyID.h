// Script strings as shader property identifiers (the script API's property-to-identifier and
// material property calls).
#pragma once

#include <cstdint>

#include "Platform/Managed/ManagedTypes.h"

// -1 for a null string; otherwise the property name's identifier (the same name, the same value).
int32_t ScriptStringToPropertyID(ManagedString* name);
