// Scripting bridge tests: registration of the test script classes.
#include "Runtime/Mono/MonoTestScripts.h"

#include "Runtime/Foundation/Logging/LogAssert.h"


// Describes the test script classes to the scripting runtime, so that tests can find them by
// image, namespace and name. Static registration objects each give a class, its base and, through
// a lambda, the fields and methods that can be looked up by name. Several classes are wrong on
// purpose, to give the script cache something to refuse. The few method bodies here yield once,
// raise an exception or log.
ManagedCoroutine TestMover::Start() { co_yield nullptr; }

void TestMover::Fail() { ManagedRaiseFormat("System", "InvalidOperationException", "%s", "mover failed"); }

// The file name and line are fixed literals, so the logged position does not move when this file
// is edited.
void TestMover::Shout(int32_t mode) { LogMessage("shout", 0, "Mover.cpp", 12, uint32_t(mode), 0, 0, 0); }

// The co_yield makes this a coroutine, which LateUpdate may not be: unlike Start, it has no
// coroutine entry in the message table.
ManagedCoroutine TestBadSignatures::LateUpdate() { co_yield nullptr; }

namespace
{
ManagedClassRegistration<TestMover, VeltoEngine::MonoBehaviour> s_Mover(kMonoTestImageName, "", "TestMover", [](ManagedClassBuilder<TestMover>& c) {
    c.Field("updates", &TestMover::updates)
        .Method("Update", &TestMover::Update)
        .Method("Awake", &TestMover::Awake)
        .Method("Start", &TestMover::Start)
        .Method("OnRenderImage", &TestMover::OnRenderImage)
        .Method("Fail", &TestMover::Fail)
        .Method("IsReady", &TestMover::IsReady)
        .Method("Add", &TestMover::Add)
        .Method("Shout", &TestMover::Shout);
});
// Update is not listed, so a lookup has to go up to the TestMover base to find it.
ManagedClassRegistration<TestFastMover, TestMover> s_FastMover(kMonoTestImageName, "", "TestFastMover",
                                                               [](ManagedClassBuilder<TestFastMover>& c) {
                                                                   c.Method("LateUpdate", &TestFastMover::LateUpdate);
                                                               });
// Update is not virtual in C++. It replaces TestMover's only because it is registered under the
// same name on the more derived class.
ManagedClassRegistration<TestOwnUpdate, TestMover> s_OwnUpdate(kMonoTestImageName, "Game", "TestOwnUpdate",
                                                               [](ManagedClassBuilder<TestOwnUpdate>& c) {
                                                                   c.Field("own", &TestOwnUpdate::own).Method("Update", &TestOwnUpdate::Update);
                                                               });
ManagedClassRegistration<TestBadSignatures, VeltoEngine::MonoBehaviour> s_Bad(kMonoTestImageName, "", "TestBadSignatures",
                                                                [](ManagedClassBuilder<TestBadSignatures>& c) {
                                                                    // Each method breaks one rule: Update and Start take
                                                                    // a parameter, LateUpdate is a coroutine, and
                                                                    // OnRenderImage has one parameter instead of two.
                                                                    // They register normally and are refused when the
                                                                    // cache is built.
                                                                    c.Method("Update", &TestBadSignatures::Update)
                                                                        .Method("Start", &TestBadSignatures::Start)
                                                                        .Method("LateUpdate", &TestBadSignatures::LateUpdate)
                                                                        .Method("OnRenderImage", &TestBadSignatures::OnRenderImage);
                                                                });
ManagedClassRegistration<TestObjectRenderImage, VeltoEngine::MonoBehaviour> s_ObjectRenderImage(
    kMonoTestImageName, "", "TestObjectRenderImage", [](ManagedClassBuilder<TestObjectRenderImage>& c) {
        c.Method("OnRenderImage", &TestObjectRenderImage::OnRenderImage);
    });
ManagedClassRegistration<TestCollisions, VeltoEngine::MonoBehaviour> s_Collisions(
    kMonoTestImageName, "", "TestCollisions", [](ManagedClassBuilder<TestCollisions>& c) {
        // One wrong parameter type, one acceptable base type and one parameter too many, in that
        // order.
        c.Method("OnCollisionEnter", &TestCollisions::OnCollisionEnter)
            .Method("OnCollisionExit", &TestCollisions::OnCollisionExit)
            .Method("OnCollisionStay", &TestCollisions::OnCollisionStay);
    });
ManagedClassRegistration<TestState, VeltoEngine::StateMachineBehaviour> s_State(
    kMonoTestImageName, "", "TestState", [](ManagedClassBuilder<TestState>& c) {
        // Only these two are the script's own. The other state callbacks exist on the base and
        // must leave their entries empty.
        c.Method("OnStateExit", &TestState::OnStateExit).Method("OnStateMachineEnter", &TestState::OnStateMachineEnter);
    });
// The registered name differs from the C++ one: scripts see Game.Transform. The null builder means
// there are no members to list.
ManagedClassRegistration<TestNamedTransform, VeltoEngine::MonoBehaviour> s_NamedTransform(kMonoTestImageName, "Game",
                                                                                           "Transform", nullptr);
ManagedClassRegistration<TestSettings, VeltoEngine::ScriptableObject> s_Settings(kMonoTestImageName, "", "TestSettings", nullptr);
// The flag alone makes the class abstract to the runtime, as the C++ struct has no pure virtual
// method.
ManagedClassRegistration<TestAbstractScript, VeltoEngine::MonoBehaviour> s_Abstract(kMonoTestImageName, "", "TestAbstractScript", nullptr,
                                                                       kManagedClassAbstract);
// No script base is given, which makes this the case for kScriptTypeNotInherited.
ManagedClassRegistration<TestNotAScript> s_NotAScript(kMonoTestImageName, "", "TestNotAScript", nullptr);
}

// Nothing outside can name the registration objects above. A call to this empty function makes the
// linker take this object file from a static library, and the registrations with it.
void LinkMonoTestScripts() {}
