/*
 * Runs two visual effects as engine scripts. Enabling the coin shower starts a coroutine that
 * throws its coins out with physics, freezes them, then moves them by hand towards a target at
 * growing speed and hides each one on arrival. When none is left it sets a flag on the tutorial
 * script or, failing that, raises a round event, and switches its own object off, so activating
 * the object again replays the whole effect. The box behaviour waits for its animator state to be
 * nearly over and then activates a hidden child, once for each time the state is entered.
 */
#include "Game/Gameplay/ShowerEffects.h"
#include "Game/GameUnit.h"

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Platform/Managed/ManagedTypes.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Material/Material.h"
#include "ScriptApi/Physics/Physics.h"
#include "UI/Core/RawImage.h"

using namespace Golf;

namespace
{
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// The coin material's float property that the reset sets to 20.
constexpr const char* kCoinShineProperty = "_Shine";
// Looked up by name at run time, so renaming the field in the tutorial script silently sends the
// shower to its other way of reporting.
constexpr const char* kTutorialArrivedField = "coinRollStop";


// Sets a script's bool field by name; false when it has none.
bool SetFlag(VeltoEngine::MonoBehaviour* script, const char* name)
{
    // The lookup goes by the script's own class, which lets this code set the field without
    // knowing the tutorial's type. The field's type is not checked, so the name has to belong to a
    // bool.
    const ManagedField* field = ManagedClassFindField(script->m_Class, name);
    // A static field has no place inside the instance, so adding its offset to the script's
    // address would write to the wrong memory.
    if (!field || field->m_StaticAddress)
        return false;
    *reinterpret_cast<bool*>(reinterpret_cast<char*>(script) + field->m_Offset) = true;
    return true;
}
} // namespace

// Lists the root's children once; a coin added under the root later takes no part. This has to
// come before OnEnable, whose coroutine reads the list.
void fx_FreeCoinParticle::Awake()
{
    coins = ManagedNew<System::Collections::Generic::List<Ref<VeltoEngine::Transform>>>();
    for (int32_t i = 0; i < coinRoot->get_childCount(); ++i)
        coins->Add(coinRoot->GetChild(i));
    ResetCoins();
}

void fx_FreeCoinParticle::OnEnable() { StartOn(this, IE_Collect()); }

void fx_FreeCoinParticle::ResetCoins()
{
    // IE_Collect multiplies this after each flight step, so a replay would otherwise begin at the
    // last run's final speed.
    speedFactor = 1.0f;
    // Without coins this stops with the list's index error, as a shower needs at least one.
    Ref<VeltoEngine::UI::RawImage> first = (*coins)[0]->GetComponent<VeltoEngine::UI::RawImage>();
    // Only the first coin's material is written. The other coins show the value only if they share
    // that material.
    first->get_material()->SetFloat(S(kCoinShineProperty), 20.0f);
    for (int32_t i = 0; i < coins->get_Count(); ++i)
    {
        (*coins)[i]->get_gameObject()->SetActive(true);
        (*coins)[i]->set_position(coinRoot->get_position());
    }
}

// Goes through burst, hold and flight in that order. Physics moves the coins only during the
// burst; in the flight their transforms are moved directly.
ManagedCoroutine fx_FreeCoinParticle::IE_Collect()
{
    // Awake does not run again on a later activation, so this call is what brings hidden coins
    // back to the root for a replay.
    ResetCoins();
    for (int32_t i = 0; i < coins->get_Count(); ++i)
    {
        Ref<VeltoEngine::Rigidbody2D> body = (*coins)[i]->GetComponent<VeltoEngine::Rigidbody2D>();
        // Drawn separately for each coin and each axis, which is what spreads the coins apart.
        const float x = VeltoEngine::Random::Range(minForce.x, maxForce.x);
        const float y = VeltoEngine::Random::Range(minForce.y, maxForce.y);
        body->AddForce(Vector2(x, y));
        body->set_gravityScale(3.0f);
    }
    co_yield Wait(burstTime);
    for (int32_t i = 0; i < coins->get_Count(); ++i)
    {
        Ref<VeltoEngine::Rigidbody2D> body = (*coins)[i]->GetComponent<VeltoEngine::Rigidbody2D>();
        // Both lines are needed for the coin to hang still: with its velocity it would drift on,
        // and with gravity it would start falling again.
        body->set_velocity(Vector2(0, 0));
        body->set_gravityScale(0.0f);
    }
    co_yield Wait(holdTime);
    for (int32_t i = 0; i < coins->get_Count(); ++i)
        (*coins)[i]->GetComponent<VeltoEngine::Rigidbody2D>()->set_gravityScale(0.0f);
    int32_t remaining = coins->get_Count();
    for (;;)
    {
        // Tested before the coins are moved, so the report comes one kStep after the last coin was
        // hidden, not in the same step.
        if (remaining < 1)
        {
            // The tutorial is tried first. The event goes out only if there is no tutorial script
            // or it has no such instance field, so exactly one of the two is told.
            if (!tutorialUI || !SetFlag(tutorialUI.Get(), kTutorialArrivedField))
                RaiseOn(screenUI.Get(), RoundEvent::CharacterCue, static_cast<int32_t>(CharacterCue::FreeCoinStop));
            get_gameObject()->SetActive(false);
            co_return;
        }
        // Read again in each step, so the coins follow a target that moves.
        const Vector3 goal = target->get_position();
        for (int32_t i = 0; i < coins->get_Count(); ++i)
        {
            Ref<VeltoEngine::Transform> coin = (*coins)[i];
            // A hidden coin has already been counted; handling it again would lower the remaining
            // count twice.
            if (!coin->get_gameObject()->get_activeInHierarchy())
                continue;
            // A distance for one kStep, not for one second. With flySpeed 100 and a coin 300 away
            // the steps are 100 and 110, leaving 90; the third, 121, is longer than that and hides
            // the coin.
            const float step = flySpeed * speedFactor;
            const Vector3 at = coin->get_position();
            const Vector2 to(goal.x - at.x, goal.y - at.y);
            const float distance = to.get_magnitude();
            // A step exactly as long as the distance still moves the coin, onto the target, and
            // the following step hides it. This also keeps a zero distance away from the
            // normalizing below as long as the step is positive.
            if (step > distance)
            {
                coin->get_gameObject()->SetActive(false);
                --remaining;
            }
            else
            {
                const Vector2 way = to.get_normalized();
                coin->Translate(Vector3(way.x * step, way.y * step, 0));
            }
        }
        speedFactor *= 1.1f;
        co_yield Wait(kStep);
    }
}

// Re-arms the reveal for the new pass through the state.
void fx_BoxOpen::OnStateEnter(Ref<VeltoEngine::Animator>, VeltoEngine::AnimatorStateInfo, int32_t) { opened = false; }

void fx_BoxOpen::OnStateUpdate(Ref<VeltoEngine::Animator> animator, VeltoEngine::AnimatorStateInfo info, int32_t)
{
    // The time is a fraction of the state's length, so 0.9 means 90 percent through. Any later
    // value also passes, so a long frame that jumps over 0.9 does not lose the reveal.
    if (opened || info.get_normalizedTime() < 0.9f)
        return;
    // Set before the search, so a missing child is logged once per pass instead of on every
    // update.
    opened = true;
    if (Ref<VeltoEngine::Transform> child = animator->get_transform()->Find(S(kRevealedChild)))
        child->get_gameObject()->SetActive(true);
    else
        VeltoEngine::Debug::LogError(S("The opened box has no child to reveal"));
}

namespace
{
using GameLiterals::kGameImage;
// Ties the names the script runtime uses to the C++ members. ResetCoins is not listed, as its
// callers here are the two methods above.
ManagedClassRegistration<fx_FreeCoinParticle, VeltoEngine::MonoBehaviour> s_FreeCoin(kGameImage, "", "fx_FreeCoinParticle",
    [](ManagedClassBuilder<fx_FreeCoinParticle>& c) {
        c.Field("screenUI", &fx_FreeCoinParticle::screenUI)
            .Field("tutorialUI", &fx_FreeCoinParticle::tutorialUI)
            .Field("target", &fx_FreeCoinParticle::target)
            .Field("coinRoot", &fx_FreeCoinParticle::coinRoot)
            .Field("minForce", &fx_FreeCoinParticle::minForce)
            .Field("maxForce", &fx_FreeCoinParticle::maxForce)
            .Field("burstTime", &fx_FreeCoinParticle::burstTime)
            .Field("flySpeed", &fx_FreeCoinParticle::flySpeed)
            .Field("holdTime", &fx_FreeCoinParticle::holdTime)
            .Field("speedFactor", &fx_FreeCoinParticle::speedFactor)
            .Field("coins", &fx_FreeCoinParticle::coins)
            .Method("Awake", &fx_FreeCoinParticle::Awake)
            .Method("OnEnable", &fx_FreeCoinParticle::OnEnable)
            .Method("IE_Collect", &fx_FreeCoinParticle::IE_Collect);
    });
ManagedClassRegistration<fx_BoxOpen, VeltoEngine::StateMachineBehaviour> s_BoxOpen(kGameImage, "", "fx_BoxOpen",
    [](ManagedClassBuilder<fx_BoxOpen>& c) {
        c.Field("opened", &fx_BoxOpen::opened)
            .Method("OnStateEnter", &fx_BoxOpen::OnStateEnter)
            .Method("OnStateUpdate", &fx_BoxOpen::OnStateUpdate);
    });
} // namespace

VELTO_GAME_UNIT(ShowerEffects)
