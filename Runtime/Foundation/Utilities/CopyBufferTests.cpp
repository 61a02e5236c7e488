// Tests of the process-wide copy buffer.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/CopyBuffer.h"

// Sets and reads the shared buffer, checking that text read earlier stays unchanged when the
// buffer is set again.
TEST(CopyBuffer, StartsEmptyAndKeepsTheLastText)
{
    EXPECT_TRUE(GetCopyBuffer().empty());
    SetCopyBuffer("copied text that is longer than the inline buffer");
    EngineString copy = GetCopyBuffer();
    SetCopyBuffer("next");
    EXPECT_EQ("copied text that is longer than the inline buffer", copy);
    EXPECT_EQ("next", GetCopyBuffer());
    // Leaves the shared buffer empty, as the first check needs if the test is repeated.
    SetCopyBuffer("");
}
