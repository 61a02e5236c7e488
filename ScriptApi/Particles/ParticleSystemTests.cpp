// The particle script API over the module's binding unit: the registered calls, the values they
// change, the null-reference refusals of a destroyed system, the tree walk of play, stop and
// clear, and the legacy Particle record.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "ScriptApi/Particles/ParticleSystem.h"

namespace
{
using namespace ScriptApiTesting;
using VeltoEngine::CastObject;

// The comma expression runs the call for its effect and then yields true, which gives the constant
// a value. As a namespace-scope initializer it runs before the tests start.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_ParticleSystem, &RegisterBindings_ParticleSystem}), true);

// ::ParticleSystem is the native component and VeltoEngine::ParticleSystem its script wrapper;
// Script leads from the first to the second.
struct ParticleScriptTest : ScriptApiTest
{
    // A stopped system on a new game object, under parent when one is given.
    ::ParticleSystem& AddSystem(GameObject& gameObject)
    {
        ::ParticleSystem* system = static_cast<::ParticleSystem*>(
            GameObject::AddComponentByClassID(gameObject, ::ParticleSystem::kClassID, nullptr));
        // An ASSERT_ macro returns without a value and would not compile in a function that
        // returns a reference, so this is an EXPECT_.
        EXPECT_TRUE(system != nullptr);
        // Stopping and then clearing gives each test a system that is not playing and holds no
        // particles, so a later change comes from the test's own calls.
        system->Stop();
        system->Clear();
        return *system;
    }
    GameObject& Child(const char* name, GameObject& parent)
    {
        GameObject& child = CreateGameObjectWithComponents(name, "Transform", nullptr);
        child.GetTransform().SetParent(&parent.GetTransform(), SetParentMode::WorldPositionStays);
        return child;
    }
    Ref<VeltoEngine::ParticleSystem> Script(::ParticleSystem& system)
    {
        return CastObject<VeltoEngine::ParticleSystem>(Ref<ManagedObject>(GetScriptingObject(&system)));
    }
};

TEST_F(ParticleScriptTest, RegistersItsEightCalls)
{
    // These are the native entry points, not the script methods: Play, Stop and Clear are absent
    // because they go through the Internal_ calls, and the color setter appears under its
    // INTERNAL_ name.
    ExpectInternalCallsOfClass("ParticleSystem", {"get_emissionRate", "set_emissionRate", "set_startSpeed",
                                                  "INTERNAL_set_startColor", "set_gravityModifier", "Internal_Play",
                                                  "Internal_Stop", "Internal_Clear"});
}

TEST_F(ParticleScriptTest, PropertiesReachTheModules)
{
    ::ParticleSystem& system = AddSystem(MakeGameObject("effect"));
    Ref<VeltoEngine::ParticleSystem> script = Script(system);
    // Puts the rate into a varying state first, so that the setter is tested on more than a plain
    // constant.
    system.GetEmissionModule().rate.minMaxState = kMMCCurve;
    script->set_emissionRate(12.0f);
    EXPECT_EQ(12.0f, script->get_emissionRate()) << "only the multiplier of a varying rate is read and written";
    script->set_startSpeed(4.0f);
    EXPECT_EQ(4.0f, system.GetInitialModule().startSpeed.scalar);
    script->set_gravityModifier(0.5f);
    EXPECT_EQ(0.5f, system.GetInitialModule().gravityModifier);
    system.GetInitialModule().startColor.minMaxState = kMMGGradient;
    script->set_startColor(VeltoEngine::Color(1.0f, 0.0f, 0.5f, 1.0f));
    // The color is stored in bytes: 0.5 times 255 is 127.5, which is expected to round up to 128.
    // The gradient state set above must survive the write.
    EXPECT_EQ(Color32(255, 0, 128, 255), system.GetInitialModule().startColor.maxColor);
    EXPECT_EQ(kMMGGradient, system.GetInitialModule().startColor.minMaxState);
    EXPECT_TRUE(system.GetRuntime().proceduralBlocked);
}

TEST_F(ParticleScriptTest, EveryCallOnADestroyedSystemRaisesNullReference)
{
    GameObject& gameObject = MakeGameObject("gone");
    ::ParticleSystem& system = AddSystem(gameObject);
    Ref<VeltoEngine::ParticleSystem> script = Script(system);
    // Destroys the native component while the script wrapper stays referenced, which leaves a
    // wrapper without a native object.
    DestroyObjectWithRules(&system, true);
    VeltoEngine::ParticleSystem* s = script.Get();
    // Play() takes the tree path and Clear(false) the direct one, so both ways through the shared
    // walk are shown to raise.
    const std::function<void()> calls[] = {
        [s] { s->get_emissionRate(); },       [s] { s->set_emissionRate(1.0f); },
        [s] { s->set_startSpeed(1.0f); },     [s] { s->set_startColor(VeltoEngine::Color(1, 1, 1, 1)); },
        [s] { s->set_gravityModifier(1.0f); }, [s] { s->Internal_Play(); },
        [s] { s->Internal_Stop(); },          [s] { s->Internal_Clear(); },
        [s] { s->Play(); },                   [s] { s->Clear(false); },
    };
    for (const std::function<void()>& call : calls)
        EXPECT_EQ("System.NullReferenceException", ScriptExceptionClassOf(call));
}

TEST_F(ParticleScriptTest, PlayWithChildrenFollowsSystemsOnly)
{
    // B and D sit below A, C below B, and E below D. D gets no system, which cuts E off from the
    // root.
    GameObject& a = MakeGameObject("A");
    GameObject& b = Child("B", a);
    GameObject& c = Child("C", b);
    GameObject& d = Child("D", a);
    GameObject& e = Child("E", d);
    ::ParticleSystem* systems[] = {&AddSystem(a), &AddSystem(b), &AddSystem(c), &AddSystem(e)};
    Ref<VeltoEngine::ParticleSystem> root = Script(*systems[0]);

    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> tree = VeltoEngine::ParticleSystem::GetParticleSystems(root);
    // The three entries are A, B and C in that order; E has a system but is not among them.
    ASSERT_EQ(3, tree->get_Length());
    EXPECT_EQ(Script(*systems[1]).Get(), (*tree)[1].Get());
    EXPECT_EQ(Script(*systems[2]).Get(), (*tree)[2].Get());

    // Without children just the root starts, so the second system is still idle until the plain
    // Play() below.
    root->Play(false);
    EXPECT_TRUE(systems[0]->IsPlaying());
    EXPECT_FALSE(systems[1]->IsPlaying());
    root->Play();
    EXPECT_TRUE(systems[1]->IsPlaying());
    EXPECT_TRUE(systems[2]->IsPlaying());
    EXPECT_FALSE(systems[3]->IsPlaying()) << "a system below a plain child is not reached";

    // The count is set by hand because the test runs no simulation that would emit particles. Stop
    // must keep the 3, and Clear must bring them to 0 through the tree walk from the root.
    systems[1]->GetParticles().SetParticleCount(3);
    root->Stop();
    EXPECT_EQ(3u, systems[1]->GetParticleCount()) << "stop leaves live particles";
    root->Clear();
    EXPECT_EQ(0u, systems[1]->GetParticleCount());
    EXPECT_FALSE(systems[1]->IsPlaying());
    EXPECT_EQ(nullptr, VeltoEngine::ParticleSystem::GetParticleSystems(nullptr).Get());
}

TEST_F(ParticleScriptTest, ParticleRecordIsAValueTypeWithItsAccessors)
{
    ManagedClass* klass = ManagedFindClassByTypeName("VeltoEngine.Particle");
    ASSERT_TRUE(klass != nullptr);
    EXPECT_FALSE(ManagedClassIsReferenceType(klass));
    // The empty braces zero the fields, so the record has defined values before the setters run.
    VeltoEngine::Particle particle{};
    particle.set_velocity(VeltoEngine::Vector3(1, 2, 3));
    particle.set_startLifetime(4.0f);
    EXPECT_EQ(2.0f, particle.get_velocity().y);
    EXPECT_EQ(4.0f, particle.get_startLifetime());
}
} // namespace
