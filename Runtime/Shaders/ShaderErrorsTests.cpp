#include "Runtime/Shaders/ShaderErrors.h"

#include <gtest/gtest.h>

TEST(ShaderErrors, DuplicatesMergeAndErrorsSortBeforeWarnings)
{
    ShaderErrors errors;
    errors.AddError("same", 3, true);
    errors.AddError("same", 3, true);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors.HasErrors());
    errors.AddError("late error", 9, false);
    EXPECT_TRUE(errors.HasErrors());
    EXPECT_EQ(errors.GetErrors().begin()->message, "late error");
    errors.AddError("same", 4, true);
    errors.AddError("other error", 1, false);
    EXPECT_EQ(errors.GetErrors().begin()->message, "other error"); // line order among errors
    errors.RemoveErrors();
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_FALSE(errors.HasErrors());
}

TEST(ShaderErrors, NestedParseRestoresCurrentName)
{
    CurrentShaderName() = "Outer";
    {
        CurrentShaderNameScope scope;
        CurrentShaderName() = "Fallback";
    }
    EXPECT_EQ(CurrentShaderName(), "Outer");
}
