// Test entry of the 2D physics library: the class system and the 2D module started in engine
// order before any test runs.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_MeshRenderer});
    LinkPhysics2DClasses();
    StartClassSystemWithModules(&RegisterContactMessageRecorders2D);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    StopClassSystemWithModules();
    return result;
}
