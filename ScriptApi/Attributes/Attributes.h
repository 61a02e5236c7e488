// Script API: the attribute classes scripts put on their fields and classes. The player reads
// none of them; they carry their constructor arguments so that annotated scripts keep complete
// metadata.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
// The base of the field-decorating attributes.
struct PropertyAttribute : System::Attribute {};

struct TooltipAttribute : PropertyAttribute
{
    Ref<ManagedString> tooltip;
    TooltipAttribute() = default;
    explicit TooltipAttribute(Ref<ManagedString> text) : tooltip(text) {}
};

struct SpaceAttribute : PropertyAttribute
{
    float height = 0.0f;
    SpaceAttribute() = default;
    explicit SpaceAttribute(float inHeight) : height(inHeight) {}
};

struct RangeAttribute : PropertyAttribute
{
    float min = 0.0f;
    float max = 0.0f;
    RangeAttribute() = default;
    RangeAttribute(float inMin, float inMax) : min(inMin), max(inMax) {}
};

struct TextAreaAttribute : PropertyAttribute
{
    int32_t minLines = 0;
    int32_t maxLines = 0;
    TextAreaAttribute() = default;
    TextAreaAttribute(int32_t inMinLines, int32_t inMaxLines) : minLines(inMinLines), maxLines(inMaxLines) {}
};

struct RuntimeInitializeOnLoadMethodAttribute : System::Attribute {};
struct SelectionBaseAttribute : System::Attribute {};
}
