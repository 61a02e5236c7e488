// Module-interface table: the one instance, null in every slot until a module publishes itself.
#include "Runtime/Foundation/Utilities/ModuleInterface.h"

ModuleInterfaces g_ModuleInterfaces = {};
