// Script API: registration of the attribute classes.
#include "ScriptApi/Attributes/Attributes.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Makes the attribute classes known to the managed runtime through static registration objects,
// which do their work during static initialisation. Each one ties a C++ struct to its managed name
// and base, and a builder callback names the fields the runtime can see. Classes without fields of
// their own pass nullptr instead. PropertyAttribute is marked abstract and serves only as the base
// of the field-decorating ones.
ManagedClassRegistration<PropertyAttribute, System::Attribute> s_PropertyAttribute(
    kManagedEngineImageName, "VeltoEngine", "PropertyAttribute", nullptr, kManagedClassAbstract);
ManagedClassRegistration<TooltipAttribute, PropertyAttribute> s_TooltipAttribute(
    kManagedEngineImageName, "VeltoEngine", "TooltipAttribute",
    [](ManagedClassBuilder<TooltipAttribute>& c) { c.Field("tooltip", &TooltipAttribute::tooltip); });
ManagedClassRegistration<SpaceAttribute, PropertyAttribute> s_SpaceAttribute(
    kManagedEngineImageName, "VeltoEngine", "SpaceAttribute",
    [](ManagedClassBuilder<SpaceAttribute>& c) { c.Field("height", &SpaceAttribute::height); });
ManagedClassRegistration<RangeAttribute, PropertyAttribute> s_RangeAttribute(
    kManagedEngineImageName, "VeltoEngine", "RangeAttribute", [](ManagedClassBuilder<RangeAttribute>& c) {
        // The strings are the managed names of the fields, so renaming a C++ member leaves the
        // script-visible name as it is.
        c.Field("min", &RangeAttribute::min).Field("max", &RangeAttribute::max);
    });
ManagedClassRegistration<TextAreaAttribute, PropertyAttribute> s_TextAreaAttribute(
    kManagedEngineImageName, "VeltoEngine", "TextAreaAttribute", [](ManagedClassBuilder<TextAreaAttribute>& c) {
        c.Field("minLines", &TextAreaAttribute::minLines).Field("maxLines", &TextAreaAttribute::maxLines);
    });
ManagedClassRegistration<RuntimeInitializeOnLoadMethodAttribute, System::Attribute> s_RuntimeInitializeOnLoadMethod(
    kManagedEngineImageName, "VeltoEngine", "RuntimeInitializeOnLoadMethodAttribute", nullptr);
ManagedClassRegistration<SelectionBaseAttribute, System::Attribute> s_SelectionBaseAttribute(
    kManagedEngineImageName, "VeltoEngine", "SelectionBaseAttribute", nullptr);
}
}

// Names this unit as Attributes, apart from the class registrations above.
VELTO_SCRIPT_API_UNIT(Attributes)
