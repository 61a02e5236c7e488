/*
 * Maps a script string to its FastPropertyName index through a temporary C++ copy, giving -1 for
 * null.
 */
#include "Classes/ScriptPropertyID.h"

#include <string>

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"

int32_t ScriptStringToPropertyID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    const std::string text = ScriptingStringToCpp(name);
    FastPropertyName property;
    property.Init(text.c_str());
    return property.index;
}
