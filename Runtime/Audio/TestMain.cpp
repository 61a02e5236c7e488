// Test entry of the audio library: memory, static set-ups and the linked classes are in place
// before any test runs, as engine start-up does; the audio manager is made by class identifier.
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

int main(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_AudioManager, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
                             &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener, &RegisterClass_AudioSource});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    RunStaticTeardowns();
    return result;
}
