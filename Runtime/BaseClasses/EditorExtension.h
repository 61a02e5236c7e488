// EditorExtension: the common base of game objects, components and named assets.
#pragma once

#include "Runtime/ObjectCore/Object.h"

class EditorExtension : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(EditorExtension, 18, Object)
public:
    explicit EditorExtension(MemoryLabel label) : Object(label) {}
};

void RegisterClass_EditorExtension();
