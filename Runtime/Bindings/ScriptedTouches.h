// Test support: touches a test or fuzz target scripts, served to the engine through the binding
// services' touch calls.
#pragma once

#include <vector>

#include "Runtime/Bindings/BindingServices.h"

// The touches of the current frame, in the order the services report them.
inline std::vector<BindingTouch>& ScriptedTouches()
{
    static std::vector<BindingTouch> s_Touches;
    return s_Touches;
}

// Points the services' touch count and touch lookup at ScriptedTouches().
inline void InstallScriptedTouches(BindingServices& services)
{
    services.getTouchCount = [] { return int(ScriptedTouches().size()); };
    services.getTouch = [](int index, BindingTouch& touch) {
        const std::vector<BindingTouch>& touches = ScriptedTouches();
        if (index < 0 || index >= int(touches.size()))
            return false;
        touch = touches[size_t(index)];
        return true;
    };
}
