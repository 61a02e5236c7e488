// Test entry of the animation library: memory, static set-ups, the message table and the linked
// classes, as engine start-up leaves them. Game objects record the user-list messages sent to them.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
void RecordUserMessage(Object* receiver, int messageID, MessageData&)
{
    animtest::HeardUserMessages().push_back(
        animtest::HeardMessage{receiver, GetMessageHandler().GetMessageName(messageID)});
}

void RegisterTestMessageHandlers()
{
    CreateMessageHandler();
    for (const MessageIdentifier* message : {&kOnDidModifyMotion, &kOnDidModifyAvatar, &kOnDidModifyAnimatorController})
        GameObject::RegisterMessageHandler(GameObject::kClassID, *message, &RecordUserMessage, kMessageDataNone);
}
} // namespace

int main(int argc, char** argv)
{
    // Referenced here so their registrations are linked into the test program.
    static void (*volatile s_Linked[])() = {&RegisterClass_Motion, &RegisterClass_AnimationClip, &RegisterClass_Avatar};
    for (auto registration : s_Linked)
        if (!registration)
            return 1;
    StartClassSystem(&RegisterTestMessageHandlers);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
