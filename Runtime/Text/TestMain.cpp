// Test entry of the font library: memory, static set-ups and the linked classes (the font class
// with FreeType among them) are in place before any test runs, as engine start-up does.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Text/Font.h"

int main(int argc, char** argv)
{
    // Strong references, so these registrations are linked.
    KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_Texture, &RegisterClass_Texture2D,
                             &RegisterClass_TimeManager});
    StartClassSystem(&CreateMessageHandler);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
