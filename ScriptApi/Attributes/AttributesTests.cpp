// Annotated script fields keep the attributes' arguments.
#include "ScriptApi/Attributes/Attributes.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/EngineScriptClasses.h"

using namespace VeltoEngine;

namespace
{
// Registers a small script class with one attribute on the class and one on a field, then reads
// both back through the runtime's metadata. The remaining attribute classes are built directly to
// see that their constructors store the arguments.
struct Annotated : MonoBehaviour
{
    float speed = 1.0f;
};
ManagedClassRegistration<Annotated, MonoBehaviour> s_Annotated(
    "Assembly-CSharp.dll", "", "AnnotatedForAttributes", [](ManagedClassBuilder<Annotated>& c) {
        // Position in the chain decides the target: before the first Field call an attribute
        // belongs to the class, after it to the field just added.
        c.Attribute<SelectionBaseAttribute>()
            .Field("speed", &Annotated::speed)
            .Attribute(ManagedClassOf<RangeAttribute>(), ManagedNew<RangeAttribute>(0.5f, 4.0f).Get());
    });

TEST(ScriptAttributes, FieldsKeepTheirAttributesArguments)
{
    ManagedClass* klass = ManagedClassOf<Annotated>();
    EXPECT_TRUE(ManagedClassHasAttribute(klass, ManagedClassOf<SelectionBaseAttribute>()));
    ManagedField* speed = ManagedClassFindField(klass, "speed");
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(speed->m_Attributes.size(), 1u);
    const ManagedAttribute& range = speed->m_Attributes[0];
    EXPECT_EQ(range.m_Class, ManagedClassOf<RangeAttribute>());
    EXPECT_TRUE(ManagedClassIsSubclassOf(range.m_Class, ManagedClassOf<PropertyAttribute>()));
    // The metadata holds the instance through a GC handle, so it has to be resolved before max can
    // be read.
    EXPECT_EQ(static_cast<RangeAttribute*>(ManagedGCHandleGetTarget(range.m_Instance))->max, 4.0f);
    EXPECT_EQ(ManagedNew<TextAreaAttribute>(3, 8)->maxLines, 8);
    EXPECT_EQ(ManagedStringToCpp(ManagedNew<TooltipAttribute>(ManagedStringNew("Speed"))->tooltip.Get()), "Speed");
    EXPECT_EQ(ManagedNew<SpaceAttribute>(12.0f)->height, 12.0f);
    // This attribute has no fields to compare, so finding it by name is the whole check.
    EXPECT_NE(ManagedClassFromName(ManagedImageGetOrCreate(kManagedEngineImageName), "VeltoEngine",
                                   "RuntimeInitializeOnLoadMethodAttribute"),
              nullptr);
}
}
