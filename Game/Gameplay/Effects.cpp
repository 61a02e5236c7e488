/*
 * Times, moves and hides short-lived scene effects, mostly through coroutines started on the
 * script's own object. Control comes in through engine messages such as Start, OnEnable and
 * Update, or through callers of Place, StartEffect and StartTrail. fx_CoinSet prepares a coin and
 * then switches it on, and the coin pushes itself and later hides itself. fx_Effect moves to a
 * point and plays its list of fx_FireWork scripts, whose Awake must have stored the sparks before
 * Play uses them. The registrations at the end publish fields and methods to the script runtime by
 * name.
 */
#include "Game/Gameplay/Effects.h"
#include "Game/GameUnit.h"

#include <cmath>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Physics/Physics.h"

using namespace Golf;

namespace
{
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

constexpr int32_t kSparkCount = 8;
constexpr float kFireworkStep = 0.03f;
constexpr VeltoEngine::KeyCode kTesterKey = VeltoEngine::KeyCode(9);

} // namespace

float Ball_Lenth::TrailSpeed(float vx, float vy)
{
    float s = (vx + std::fabs(vy)) * 0.001f;
    // The higher threshold is tested first, since a sum above 0.7 is also above 0.25: (600, 200)
    // gives 0.8 and so 0, while (300, 100) gives 0.4 and so 0.25.
    if (s > 0.7f)
        s = 0.0f;
    else if (s > 0.25f)
        s = 0.25f;
    return s;
}

void Ball_Lenth::Start()
{
    ballBody = ball->GetComponent<VeltoEngine::Rigidbody2D>();
    trail = GetComponent<VeltoEngine::ParticleSystem>();
    // The rate has to be read before StopTrail, at the end of Start, writes zero; read afterwards,
    // it would make StartTrail restore zero.
    trailRate = trail->get_emissionRate();
    // Speed and gravity are taken once from the velocity at this moment; StartTrail and StopTrail
    // change only the emission rate. A velocity of (100, 50) gives speed 0.15 and gravity 50 -
    // 32.5 = 17.5.
    const Vector2 v = ballBody->get_velocity();
    trail->set_startSpeed(TrailSpeed(v.x, v.y));
    trail->set_gravityModifier(v.y + v.x * -0.325f);
    StopTrail();
}

void Ball_Lenth::StartTrail() { trail->set_emissionRate(trailRate); }
void Ball_Lenth::StopTrail() { trail->set_emissionRate(0.0f); }

void fx_EffectBase::EndEffect() { StartOn(this, CoEndEffect()); }

// Switches off the object that carries the script, so the next enabling starts a new countdown
// through OnEnable.
ManagedCoroutine fx_EffectBase::CoEndEffect()
{
    co_yield Wait(endDelay);
    get_gameObject()->SetActive(false);
}

void fx_Coin::OnEnable()
{
    EndEffect();
    // The lift uses the absolute force, so the sign only picks the side: -10 gives (-2, 9), 10
    // gives (2, 9), and a straight coin gets (0, 10) from either.
    const Vector2 push = straightUp ? Vector2(0, std::fabs(force)) : Vector2(force * 0.2f, std::fabs(force) * 0.9f);
    GetComponent<VeltoEngine::Rigidbody2D>()->AddForce(push, VeltoEngine::ForceMode2D::Force);
}

void fx_CoinSet::Place(int32_t count, float x, float y)
{
    anchor->set_position(Vector3(x, y + 1, -1));
    // A count above the array length is cut to it, and zero or less places nothing. Coins past the
    // count are left as they are.
    const int32_t n = count < coins->get_Length() ? count : coins->get_Length();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<VeltoEngine::GameObject> coin = (*coins)[i];
        coin->get_transform()->set_position(anchor->get_position());
        Ref<fx_Coin> script = coin->GetComponent<fx_Coin>();
        const float f = VeltoEngine::Random::Range(minForce, maxForce);
        // Force and direction must be set before SetActive, because fx_Coin::OnEnable reads them
        // as the coin is switched on. With positive limits coin 0 goes straight up, coin 1 to the
        // left, coin 2 to the right, and so on in turn.
        script->force = i % 2 == 1 ? -f : f;
        script->SetStraightUp(i == 0);
        coin->SetActive(true);
    }
}

void fx_Effect::StartEffect(float x, float y, float z) { StartOn(this, CoStartEffect(x, y, z)); }
void fx_Effect::StartEffectForCancel(float x, float y, float z) { StartOn(this, CoStartEffectForCancel(x, y, z)); }

void fx_Effect::Launch(float x, float y)
{
    get_transform()->set_position(Vector3(x, y + 0.5f, 0));
    for (int32_t i = 0; i < fireworks->get_Length(); ++i)
        (*fireworks)[i]->GetComponent<fx_FireWork>()->Play();
}

// Holds the launch and the particles back for 0.2 seconds; the cancel variant launches without
// that wait and leaves the particles out.
ManagedCoroutine fx_Effect::CoStartEffect(float x, float y, float)
{
    co_yield Wait(0.2f);
    Launch(x, y);
    particles->Play(true);
}

ManagedCoroutine fx_Effect::CoStartEffectForCancel(float x, float y, float)
{
    Launch(x, y);
    co_yield nullptr;
}

// Takes the first eight children as sparks, so the object needs at least that many. Each scale is
// saved before it is set to zero, because Play restores the size from the saved copy.
void fx_FireWork::Awake()
{
    myTransform = get_transform();
    sparks = System::Array<Ref<VeltoEngine::Transform>>::New(kSparkCount);
    sparkScales = System::Array<Vector3>::New(kSparkCount);
    for (int32_t i = 0; i < kSparkCount; ++i)
    {
        Ref<VeltoEngine::Transform> spark = myTransform->GetChild(i);
        (*sparks)[i] = spark;
        (*sparkScales)[i] = spark->get_localScale();
        spark->set_localScale(Vector3(0, 0, 0));
    }
}

void fx_FireWork::Play()
{
    // A burst under way is left to finish, since a second coroutine would move the same sparks
    // twice per step.
    if (playing)
        return;
    // The previous burst may have shrunk the sparks to zero, so the full size is put back. They
    // stay off until the coroutine has moved them to the centre, and so do not show at their old
    // end points.
    for (int32_t i = 0; i < kSparkCount; ++i)
    {
        (*sparks)[i]->set_localScale((*sparkScales)[i]);
        (*sparks)[i]->get_gameObject()->SetActive(false);
    }
    StartOn(this, IE_move_childs());
}

ManagedCoroutine fx_FireWork::IE_move_childs()
{
    float elapsed = 0.0f;
    bool shrinking = false;
    playing = true;
    const Vector3 up = myTransform->get_up();
    const Vector3 right = myTransform->get_right();
    // Eight directions, 45 degrees apart and clockwise from up. The diagonals are normalized
    // because up + right has length 1.41 and those sparks would otherwise fly faster.
    const Vector3 directions[kSparkCount] = {up, (up + right).get_normalized(), right, (right - up).get_normalized(),
                                             up * -1.0f, (up * -1.0f - right).get_normalized(), right * -1.0f,
                                             (up - right).get_normalized()};
    // Turning a spark's own up axis to its direction lets the loop below read the flight path back
    // with get_up.
    for (int32_t i = 0; i < kSparkCount; ++i)
    {
        (*sparks)[i]->set_position(myTransform->get_position());
        (*sparks)[i]->get_gameObject()->SetActive(true);
        (*sparks)[i]->set_up(directions[i]);
    }
    // With the defaults the loop makes 34 passes (elapsed 0 to 0.99), each moving a spark 5 * 0.03
    // = 0.15 units, about 5.1 in all. Shrinking starts at the pass where elapsed is 0.51.
    while (elapsed < lifetime)
    {
        if (elapsed > shrinkDelay)
            shrinking = true;
        for (int32_t i = 0; i < kSparkCount; ++i)
        {
            Ref<VeltoEngine::Transform> spark = (*sparks)[i];
            spark->set_position(spark->get_position() + spark->get_up() * (sparkSpeed * kFireworkStep));
            if (shrinking)
            {
                // Only y shrinks, so a spark gets shorter along its flight path. Each pass takes a
                // share of the original height, and once y would go below zero the whole scale
                // becomes zero and stays there.
                Vector3 scale = spark->get_localScale();
                scale.y -= (*sparkScales)[i].y * shrinkRate;
                spark->set_localScale(scale.y < 0.0f ? Vector3(0, 0, 0) : scale);
            }
        }
        // Counts nominal steps, not measured time, so the number of passes does not depend on the
        // frame rate.
        elapsed += kFireworkStep;
        co_yield Wait(kFireworkStep);
    }
    playing = false;
}

void EffectTset_OnOff::Start() { myTransform = get_transform(); }

void EffectTset_OnOff::Update()
{
    if (!VeltoEngine::Input::GetKeyDown(kTesterKey))
        return;
    // The move comes first so that the particles start at the target; this happens only on the
    // frame the key goes down.
    myTransform->set_position(target->get_position());
    GetComponent<VeltoEngine::ParticleSystem>()->Play(true);
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<Ball_Lenth, MonoBehaviour> s_Trail(kGameImage, "", "Ball_Lenth", [](ManagedClassBuilder<Ball_Lenth>& c) {
    c.Field("ball", &Ball_Lenth::ball)
        .Field("ballBody", &Ball_Lenth::ballBody)
        .Field("trail", &Ball_Lenth::trail)
        .Field("trailRate", &Ball_Lenth::trailRate)
        .Method("Start", &Ball_Lenth::Start)
        .Method("StartTrail", &Ball_Lenth::StartTrail)
        .Method("StopTrail", &Ball_Lenth::StopTrail);
});
ManagedClassRegistration<fx_EffectBase, MonoBehaviour> s_EffectBase(kGameImage, "", "fx_EffectBase",
    [](ManagedClassBuilder<fx_EffectBase>& c) {
        c.Field("endDelay", &fx_EffectBase::endDelay)
            .Method("OnEnable", &fx_EffectBase::OnEnable)
            .Method("EndEffect", &fx_EffectBase::EndEffect)
            .Method("CoEndEffect", &fx_EffectBase::CoEndEffect);
    });
ManagedClassRegistration<fx_Coin, fx_EffectBase> s_Coin(kGameImage, "", "fx_Coin", [](ManagedClassBuilder<fx_Coin>& c) {
    c.Field("force", &fx_Coin::force)
        .Field("straightUp", &fx_Coin::straightUp)
        .Method("OnEnable", &fx_Coin::OnEnable)
        .Method("SetStraightUp", &fx_Coin::SetStraightUp);
});
ManagedClassRegistration<fx_CoinSet, MonoBehaviour> s_CoinSet(kGameImage, "", "fx_CoinSet", [](ManagedClassBuilder<fx_CoinSet>& c) {
    c.Field("minForce", &fx_CoinSet::minForce)
        .Field("maxForce", &fx_CoinSet::maxForce)
        .Field("coins", &fx_CoinSet::coins)
        .Field("anchor", &fx_CoinSet::anchor)
        .Method("Place", &fx_CoinSet::Place);
});
// StartEffect has two overloads, so the cast picks the one with three floats for registration.
ManagedClassRegistration<fx_Effect, MonoBehaviour> s_Effect(kGameImage, "", "fx_Effect", [](ManagedClassBuilder<fx_Effect>& c) {
    c.Field("fireworks", &fx_Effect::fireworks)
        .Field("particles", &fx_Effect::particles)
        .Method("StartEffect", static_cast<void (fx_Effect::*)(float, float, float)>(&fx_Effect::StartEffect))
        .Method("StartEffectForCancel", &fx_Effect::StartEffectForCancel)
        .Method("CoStartEffect", &fx_Effect::CoStartEffect)
        .Method("CoStartEffectForCancel", &fx_Effect::CoStartEffectForCancel);
});
// fx_Effect is named as the parent, so only the members that fx_FireWork adds are listed here.
ManagedClassRegistration<fx_FireWork, fx_Effect> s_FireWork(kGameImage, "", "fx_FireWork", [](ManagedClassBuilder<fx_FireWork>& c) {
    c.Field("myTransform", &fx_FireWork::myTransform)
        .Field("sparks", &fx_FireWork::sparks)
        .Field("sparkScales", &fx_FireWork::sparkScales)
        .Field("lifetime", &fx_FireWork::lifetime)
        .Field("shrinkDelay", &fx_FireWork::shrinkDelay)
        .Field("shrinkRate", &fx_FireWork::shrinkRate)
        .Field("sparkSpeed", &fx_FireWork::sparkSpeed)
        .Field("playing", &fx_FireWork::playing)
        .Method("Awake", &fx_FireWork::Awake)
        .Method("OnDisable", &fx_FireWork::OnDisable)
        .Method("Play", &fx_FireWork::Play)
        .Method("IE_move_childs", &fx_FireWork::IE_move_childs);
});
ManagedClassRegistration<EffectTset_OnOff, MonoBehaviour> s_Tester(kGameImage, "", "EffectTset_OnOff",
    [](ManagedClassBuilder<EffectTset_OnOff>& c) {
        c.Field("target", &EffectTset_OnOff::target)
            .Field("myTransform", &EffectTset_OnOff::myTransform)
            .Method("Start", &EffectTset_OnOff::Start)
            .Method("Update", &EffectTset_OnOff::Update);
    });
} // namespace

VELTO_GAME_UNIT(Effects)
