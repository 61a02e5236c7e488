// The free-coin shower's homing steps and arrival flag, and the box reveal once per state pass.
#include "Game/Gameplay/ShowerEffects.h"
#include "Game/PlaySceneTestSupport.h"
#include "ScriptApi/Physics/Physics.h"
#include "UI/Core/RawImage.h"

using namespace GameTesting;

namespace
{
namespace VE = VeltoEngine;
using GO = Ref<VE::GameObject>;

// Builds a small canvas scene around a shower, with values chosen so that each homing step can be
// worked out by hand.
class ShowerTest : public PlaySceneTest
{
protected:
    // Creates the native material first and returns its script-side object, which is the type
    // RawImage takes.
    Ref<VE::Material> MakeMaterial()
    {
        Velto::Material* material = Object::Produce<Velto::Material>();
        material->Reset();
        Track(*material);
        return Ref<VE::Material>(static_cast<VE::Material*>(GetScriptingObject(material)));
    }
    // A shower of two coins at the origin flying to (150, 0) at 100 units a step, after a still
    // burst and hold of 0.1 s each; it starts when activated.
    Ref<fx_FreeCoinParticle> Shower()
    {
        TestCanvasMaker maker(m_Objects);
        GO canvas = maker.Root();
        GO host = maker.Node("FreeCoins", canvas, 0, 0, 1, 1);
        // Kept inactive while it is being filled in: on an active object, adding the component
        // would run Awake before coinRoot is set.
        host->SetActive(false);
        Ref<fx_FreeCoinParticle> shower = host->AddComponent<fx_FreeCoinParticle>();
        GO root = maker.Node("CoinRoot", host, 0, 0, 1, 1);
        // One material for both coins, since ResetCoins reaches only the first coin's.
        Ref<VE::Material> material = MakeMaterial();
        for (int i = 0; i < 2; ++i)
        {
            GO coin = maker.Node(("Coin" + std::to_string(i)).c_str(), root, 0, 0, 10, 10);
            // ResetCoins needs the RawImage and IE_Collect the Rigidbody2D; a coin lacking either
            // would stop the shower.
            coin->AddComponent<VE::UI::RawImage>()->set_material(material);
            ::GameObject& native = *static_cast<::GameObject*>(coin->m_CachedPtr);
            ::GameObject::AddComponentByClassID(native, ::Rigidbody2D::kClassID, nullptr);
        }
        GO target = maker.Node("Counter", canvas, 0, 0, 1, 1);
        target->get_transform()->set_position(VE::Vector3(150, 0, 0));
        // No tutorialUI is given, so the end of the run is reported through the round event, which
        // the tests read as freeCoinStop on this screen controller.
        shower->screenUI = ui;
        shower->target = target->get_transform();
        shower->coinRoot = root->get_transform();
        shower->burstTime = 0.1f;
        shower->holdTime = 0.1f;
        shower->flySpeed = 100.0f;
        return shower;
    }
};
} // namespace

// Follows one run from activation to the report, then activates the shower a second time.
TEST_F(ShowerTest, CoinsFlyUntilOneStepReachesTheCounterThenTheFlagIsSetAndTheShowerHides)
{
    Ref<fx_FreeCoinParticle> shower = Shower();
    // Runs Awake, OnEnable and the coroutine up to its first wait, which is why the list and the
    // gravity can be checked before any frame has passed.
    shower->get_gameObject()->SetActive(true);
    ASSERT_EQ(shower->coins->get_Count(), 2);
    Ref<VE::Transform> coin = (*shower->coins)[0];
    EXPECT_EQ(coin->GetComponent<VE::Rigidbody2D>()->get_gravityScale(), 3.0f) << "the burst falls";
    // Steps frames until the condition holds, 30 at most, and returns its last result, so a shower
    // that stalls fails the expectation instead of hanging the test.
    auto until = [&](auto done) {
        for (int i = 0; i < 30 && !done(); ++i)
            Frame();
        return done();
    };
    EXPECT_TRUE(until([&] { return coin->GetComponent<VE::Rigidbody2D>()->get_gravityScale() == 0.0f; })) << "the hold stops them";
    // The first homing step: 100 of the 150 units.
    EXPECT_TRUE(until([&] { return coin->get_position().x != 0.0f; }));
    EXPECT_NEAR(coin->get_position().x, 100.0f, 1e-3f);
    EXPECT_TRUE(coin->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(ui->freeCoinStop);
    // The next step (110) is longer than the 50 left: hidden, not moved.
    EXPECT_TRUE(until([&] { return !coin->get_gameObject()->get_activeSelf(); }));
    EXPECT_NEAR(coin->get_position().x, 100.0f, 1e-3f);
    // Still unset, because the coroutine looks at the remaining count only at the start of its
    // next step.
    EXPECT_FALSE(ui->freeCoinStop);
    EXPECT_TRUE(until([&] { return ui->freeCoinStop; }));
    EXPECT_FALSE(shower->get_gameObject()->get_activeSelf());

    // Activated again, it starts over from the root.
    ui->freeCoinStop = false;
    // Awake is not run again here, so the checks below rest on the reset at the start of
    // IE_Collect.
    shower->get_gameObject()->SetActive(true);
    EXPECT_TRUE(coin->get_gameObject()->get_activeSelf());
    EXPECT_EQ(coin->get_position().x, 0.0f);
    EXPECT_EQ(shower->speedFactor, 1.0f);
}

// Calls the behaviour's methods directly with hand-made state times, so no animation has to play.
TEST_F(ShowerTest, TheBoxRevealsItsChildOncePerPassNearTheStateEnd)
{
    TestCanvasMaker maker(m_Objects);
    GO box = maker.Node("Box", maker.Root(), 0, 0, 1, 1);
    Ref<VE::Animator> animator = maker.AddAnimator(box);
    // The name has to be kRevealedChild, as the behaviour finds the child by name.
    GO inside = maker.Node(fx_BoxOpen::kRevealedChild, box, 0, 0, 1, 1);
    inside->SetActive(false);
    Ref<fx_BoxOpen> behaviour = VE::ScriptableObject::CreateInstance<fx_BoxOpen>();
    ASSERT_TRUE(behaviour);
    VE::AnimatorStateInfo state{};
    behaviour->OnStateEnter(animator, state, 0);
    // Just under the threshold; the 0.9 that follows is the first value to pass, since the
    // behaviour turns back only times below it.
    state.m_NormalizedTime = 0.89f;
    behaviour->OnStateUpdate(animator, state, 0);
    EXPECT_FALSE(inside->get_activeSelf());
    state.m_NormalizedTime = 0.9f;
    behaviour->OnStateUpdate(animator, state, 0);
    EXPECT_TRUE(inside->get_activeSelf());
    // Hidden again within the same pass it stays hidden; the next pass reveals it again.
    inside->SetActive(false);
    state.m_NormalizedTime = 0.95f;
    behaviour->OnStateUpdate(animator, state, 0);
    EXPECT_FALSE(inside->get_activeSelf());
    // Entering clears the flag, and the time is still 0.95, so the very next update reveals the
    // child without having to meet 0.9 itself.
    behaviour->OnStateEnter(animator, state, 0);
    behaviour->OnStateUpdate(animator, state, 0);
    EXPECT_TRUE(inside->get_activeSelf());
    // The behaviour was created on its own and hangs on no scene object, so the test destroys it.
    VE::Object::DestroyImmediate(Ref<VE::Object>(behaviour.Get()));
}
