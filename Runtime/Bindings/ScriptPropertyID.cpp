// Script strings as shader property identifiers: the bindings turn them into the shader
// library's property names, so the shaders need not know the managed runtime.
#include "Runtime/Bindings/ScriptPropertyID.h"

#include "Platform/Managed/ManagedObjects.h"
#include "Runtime/Shaders/FastPropertyName.h"

int32_t ScriptStringToPropertyID(ManagedString* name)
{
    if (name == nullptr)
        return -1;
    EngineString text;
    ManagedStringToUTF8(name, text);
    FastPropertyName property;
    property.Init(text.c_str());
    return property.index;
}
