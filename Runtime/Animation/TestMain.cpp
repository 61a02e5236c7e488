// Test entry of the animation library: memory, static set-ups, the message table, the linked
// classes and the test classes, the managed runtime over a folder with the engine and test images,
// a scripting manager, and the animation module, as engine start-up leaves them. Game objects
// record the user-list messages sent to them.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationTestClasses.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Mono/MonoManager.h"

// Brings up the engine state the animation tests need, runs them, and takes it down again. main
// hands BeforeClassesStart to the class system start, so the message handler, the test component
// and the recording handlers are registered before main goes on to set up message classes, the
// scripting runtime, the manager and the animation module. During a test, a message sent to a game
// object ends in RecordUserMessage, which fills the shared log that tests read back. Teardown runs
// after the last test, starting with the module that was initialised last.
VELTO_IMPLEMENT_CLASS(TAnimatedComponent)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TAnimatedComponent)

template<class TransferFunction>
void TAnimatedComponent::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in stored data, base class first. Align
    // is part of that layout too, so moving it or a field changes what is written and read.
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Transfer(m_ByteFlag, "m_ByteFlag", 0x100);
    transfer.Transfer(m_PlainByte, "m_PlainByte");
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Inner, "m_Inner");
    transfer.Transfer(m_Hidden, "m_Hidden", 0x800000);
}

// The log is built on the first call and shared by every caller afterwards; entries stay from one
// test to the next until somebody clears them.
std::vector<TestStateRecorder::Heard>& TestStateRecorder::Log()
{
    static std::vector<Heard> s_Log;
    return s_Log;
}

void RegisterAnimationTestClasses()
{
    Object::RegisterClassCallbacks(TAnimatedComponent::kClassID, &TAnimatedComponent::RegisterClass, nullptr, nullptr,
                                   nullptr);
}

namespace
{
// The managed name is a string and the C++ member a pointer, so renaming the member leaves the
// managed name as it was.
ManagedValueTypeRegistration<TestAnimatedInner> s_Inner(kAnimationTestImageName, "", "TestAnimatedInner",
                                                        [](ManagedClassBuilder<TestAnimatedInner>& c) {
                                                            c.Serializable().Field("value", &TestAnimatedInner::value);
                                                        });
ManagedClassRegistration<TestAnimatedScript, VeltoEngine::MonoBehaviour> s_Script(
    kAnimationTestImageName, "", "TestAnimatedScript", [](ManagedClassBuilder<TestAnimatedScript>& c) {
        c.Field("speed", &TestAnimatedScript::speed)
            .Field("flag", &TestAnimatedScript::flag)
            .Field("count", &TestAnimatedScript::count)
            .Field("inner", &TestAnimatedScript::inner)
            .Field("follow", &TestAnimatedScript::follow)
            .Field("buddy", &TestAnimatedScript::buddy);
    });

ManagedClassRegistration<TestStateRecorder, VeltoEngine::StateMachineBehaviour> s_StateRecorder(
    kAnimationTestImageName, "", "TestStateRecorder", [](ManagedClassBuilder<TestStateRecorder>& c) {
        c.Method("OnStateEnter", &TestStateRecorder::OnStateEnter).Method("OnStateExit", &TestStateRecorder::OnStateExit);
    });
// Adds only the attribute: the two state callbacks are registered on its base, TestStateRecorder.
ManagedClassRegistration<TestSharedStateRecorder, TestStateRecorder> s_SharedStateRecorder(
    kAnimationTestImageName, "", "TestSharedStateRecorder", [](ManagedClassBuilder<TestSharedStateRecorder>& c) {
        c.Attribute<VeltoEngine::SharedBetweenAnimatorsAttribute>();
    });
void RecordUserMessage(Object* receiver, int messageID, MessageData&)
{
    // Logged before the hook runs, so a receiver that drops its own link in the hook has already
    // been recorded. With four links, if the receiver at index 3 drops out, the walk in
    // SendMessage sees three left and goes on at index 2.
    animtest::HeardUserMessages().push_back(
        animtest::HeardMessage{receiver, GetMessageHandler().GetMessageName(messageID)});
    // Tests set the hook back to nullptr when done, so it has to be tested before the call.
    if (animtest::UserMessageHook())
        animtest::UserMessageHook()(receiver);
}

void BeforeClassesStart()
{
    CreateMessageHandler();
    RegisterAnimationTestClasses();
    // One function serves all three messages, so the logged name is what tells them apart.
    for (const MessageIdentifier* message : {&kOnDidModifyMotion, &kOnDidModifyAvatar, &kOnDidModifyAnimatorController})
        GameObject::RegisterMessageHandler(GameObject::kClassID, *message, &RecordUserMessage, kMessageDataNone);
}
} // namespace

void RegisterClass_MonoManager();
void RegisterClass_MonoScript();
void RegisterClass_MonoBehaviour();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterClass_Sprite();
void RegisterClass_Renderer();
void RegisterClass_MeshRenderer();
void RegisterClass_SpriteRenderer();
void RegisterClass_SkinnedMeshRenderer();
void RegisterClass_Animator();
void RegisterClass_AnimatorController();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_Animation();
void LinkScriptApi_Animation();
void LinkScriptApiUnits();
void RegisterBindings_Debug();
void RegisterBindings_Animation();

int main(int argc, char** argv)
{
    // Referenced here so their registrations are linked into the test program.
    static void (*volatile s_Linked[])() = {
        &RegisterClass_Motion,       &RegisterClass_AnimationClip, &RegisterClass_Avatar,   &RegisterClass_MonoManager,
        &RegisterClass_MonoScript,   &RegisterClass_MonoBehaviour, &RegisterClass_Material, &RegisterClass_Shader,
        &RegisterClass_Sprite,       &RegisterClass_Renderer,      &RegisterClass_MeshRenderer,
        &RegisterClass_SpriteRenderer, &RegisterClass_SkinnedMeshRenderer};
    // The pointers are volatile, so each one is really read at run time and the references cannot
    // be optimised away.
    for (auto registration : s_Linked)
        if (!registration)
            return 1;
    KeepRegistrationsLinked(
        {&RegisterClass_Animator, &RegisterClass_AnimatorController, &RegisterClass_RuntimeAnimatorController,
         &RegisterClass_Animation, &LinkScriptApi_Animation, &LinkScriptApiUnits, &RegisterBindings_Debug,
         &RegisterBindings_Animation});
    StartClassSystem(&BeforeClassesStart);
    InitializeMessageHandlerClasses();

    // mkdtemp overwrites the X characters in place, which needs a writable array, and gives each
    // run its own folder.
    char folder[] = "/tmp/velto-animation-tests-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    for (const char* image : {kManagedEngineImageName, kAnimationTestImageName})
        ManagedWriteImageFile(folder, image);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = {kManagedEngineImageName, kAnimationTestImageName};
    manager->Awake(0);
    AnimationModule::Initialize();

    testing::InitGoogleTest(&argc, argv);
    // The result is kept so that teardown can run before it becomes the exit code.
    int result = RUN_ALL_TESTS();
    AnimationModule::Cleanup();
    DeleteObject(manager);
    CleanupScriptingRuntime();
    // rmdir removes only an empty folder, so both images go first; a test that writes another file
    // there must delete it itself.
    for (const char* image : {kManagedEngineImageName, kAnimationTestImageName})
        unlink((std::string(folder) + "/" + image).c_str());
    rmdir(folder);
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
