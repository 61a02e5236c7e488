// EditorExtension: registration of class 18.
#include "Runtime/BaseClasses/EditorExtension.h"

// Registers EditorExtension through its own registration function, with null for all three
// remaining class callbacks.
VELTO_IMPLEMENT_CLASS(EditorExtension)

void RegisterClass_EditorExtension()
{
    Object::RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
}
