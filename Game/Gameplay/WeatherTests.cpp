// The weather and the effect scripts through the engine: clouds and the wind sign, splatter, the
// background effects that follow the wind, the trail, the coins of a hole and the fireworks.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Gameplay/WeatherTestSupport.h"
#include "ScriptApi/Physics/Physics.h"

#include <cmath>

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector3;

namespace
{
::ParticleSystem& Native(const Ref<VeltoEngine::ParticleSystem>& system) { return *static_cast<::ParticleSystem*>(system->m_CachedPtr); }
// Reads the object's own flag, so an inactive parent would not change the answer.
bool Active(const Ref<VeltoEngine::Component>& c) { return c->get_gameObject()->get_activeSelf(); }
// Compares each axis as a plain number and does not wrap angles. A lean of -8 degrees therefore
// has to be expected as 352 when the engine reports angles from 0 to 360.
void ExpectNear(Vector3 a, Vector3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// Adds to the play scene a stage with a single ground whose wind point is at a known place, from
// which the sign's position can be worked out.
class WeatherTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the stage used below belongs to the scene it
        // makes.
        PlaySceneTest::SetUp();
        Ref<GroundInfo> ground = Ground(0);
        // The cloud test builds on this point: the sign is expected 1.2 above it and 1 nearer on
        // z, at (2, 4.2, -1).
        ground->windPoint->set_position(Vector3(2, 3, 0));
        stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
        (*stage->grounds)[0] = ground;
    }
};
} // namespace

// Covers the number stored for a wind, then how the rain's tilt follows that wind while running
// and after a stop.
TEST_F(WeatherTest, WindValuesAndTheRainLeanFollowTheGround)
{
    struct Case
    {
        int direction, level, stored;
    };
    // Direction 0 stores the level itself, so level 3 gives 3. Direction 1 adds 3, so level 2
    // gives 5. Level 0 gives 0, and so does direction 2 even with level 3.
    for (const Case& c : {Case{1, 2, 5}, Case{0, 0, 0}, Case{0, 3, 3}, Case{2, 3, 0}, Case{1, 1, 4}})
    {
        particles->SetWeather(c.direction, c.level);
        EXPECT_EQ(Pref(kPrefWind), c.stored) << c.direction << "," << c.level;
    }
    particles->SetWeather(1, 2);
    particles->PlayEffect(3);
    EXPECT_TRUE(Active(particles->rainEffect));
    EXPECT_TRUE(Native(particles->rainEffect).IsPlaying());
    // Wind value 5 leans the rain by 14 degrees about z. No frame is run first, so the lean has to
    // be applied within the PlayEffect call.
    ExpectNear(particles->rainEffect->get_transform()->get_localEulerAngles(), Vector3(0, 0, 14));
    // A new wind leans the running rain again; stopping it resets the lean and hides it.
    particles->SetWeather(0, 1);
    // 352 is -8 degrees, a lean to the opposite side for the opposite wind.
    ExpectNear(particles->rainEffect->get_transform()->get_localEulerAngles(), Vector3(0, 0, 352));
    particles->StopEffect();
    EXPECT_FALSE(Active(particles->rainEffect));
    ExpectNear(particles->rainEffect->get_transform()->get_localEulerAngles(), Vector3(0, 0, 0));
    // Stopping leaves the effect number in place, so the script still knows which effect was
    // chosen.
    EXPECT_EQ(particles->currentEffect, 3);
    // Effect 1 is not recorded, so the stop still acts on the costume's effect.
    particles->PlayEffect(4);
    particles->PlayEffect(1);
    EXPECT_TRUE(particles->firstEffect->get_activeSelf());
    particles->StopEffect();
    EXPECT_FALSE(Active(particles->snowEffect));
}

// Wind value 1 selects system 1 and value 4 selects system 4. Both stay visible for a while, so
// the change of wind has no gap.
TEST_F(WeatherTest, FirefliesCrossFadeToTheSystemOfTheNewWind)
{
    particles->SetWeather(0, 1);
    particles->PlayEffect(2);
    Ref<VeltoEngine::ParticleSystem> one = (*particles->fireflyEffects)[1];
    Ref<VeltoEngine::ParticleSystem> four = (*particles->fireflyEffects)[4];
    EXPECT_TRUE(Active(one) && Native(one).IsPlaying());
    Frame();
    particles->SetWeather(1, 1);
    EXPECT_TRUE(Active(four) && Native(four).IsPlaying());
    // Only emission ends here; the object stays active so that particles already in the air can
    // live out their time.
    EXPECT_TRUE(Native(one).GetRuntime().stopEmitting) << "the old system stops emitting at once";
    EXPECT_FALSE(Native(four).GetRuntime().stopEmitting);
    EXPECT_TRUE(Active(one));
    // 4.9 s and then 0.2 s more land on either side of the 5 s limit, at 4.9 and 5.1.
    Seconds(4.9f);
    EXPECT_TRUE(Active(one));
    Seconds(0.2f);
    EXPECT_FALSE(Active(one)) << "and is gone 5 s later";
    EXPECT_TRUE(Active(four));
    // A wind value past the systems starts none of them.
    particles->StopEffect();
    // With three systems the valid indexes are 0 to 2, while direction 1 with level 2 is stored as
    // 5. The script has to check the length before it indexes.
    Ref<System::Array<Ref<VeltoEngine::ParticleSystem>>> few = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(3);
    for (int i = 0; i < 3; ++i)
        (*few)[i] = (*particles->fireflyEffects)[i];
    particles->fireflyEffects = few;
    particles->SetWeather(1, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Active((*few)[i]));
}

TEST_F(WeatherTest, CloudsTakeALayoutAndTheSignShowsTheWind)
{
    // The seed makes the random choice repeatable, yet the checks below accept whichever layout
    // was picked.
    VeltoEngine::Random::set_seed(7);
    clouds->PlaceClouds();
    const Vector3 low0 = (*clouds->lowCloudsA)[0]->get_position();
    // Finds the chosen layout by matching the x of the first low cloud with the first entry of
    // each layout. This needs those three x values to differ.
    int layout = -1;
    for (int i = 0; i < 3; ++i)
    {
        Ref<System::Array<Vector3>> l = i == 0 ? clouds->layoutA : i == 1 ? clouds->layoutB : clouds->layoutC;
        if (std::fabs((*l)[0].x - low0.x) < 1e-4f)
            layout = i;
    }
    // Ends the test here if no layout matched, as the choice of the high layout below would
    // otherwise mean nothing.
    ASSERT_GE(layout, 0);
    // The high clouds take the layout after the low one, in a circle: A gives B, B gives C and C
    // gives A.
    Ref<System::Array<Vector3>> high = layout == 0 ? clouds->layoutB : layout == 1 ? clouds->layoutC : clouds->layoutA;
    // Cloud 1 of the B group is entry 4, after the three A clouds, and high clouds sit 5.8 above
    // the layout's height.
    ExpectNear((*clouds->highCloudsB)[1]->get_position(), (*high)[4] + Vector3(0, 5.8f, 0));
    EXPECT_TRUE((*clouds->highCloudsB)[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(clouds->signDirection, 0);

    clouds->SetCloudMode(2, 0);
    ExpectNear(clouds->windSign->get_transform()->get_position(), Vector3(2, 4.2f, -1));
    // Direction 0 mirrors the sign with a negative x scale, and the effect is turned by the 180
    // degrees of leftRotation.
    ExpectNear(clouds->windSign->get_transform()->get_localScale(), Vector3(-1, 1, 1));
    EXPECT_TRUE(Active(clouds->windSign));
    EXPECT_TRUE(clouds->windEffect->get_activeSelf());
    ExpectNear(clouds->windEffect->get_transform()->get_eulerAngles(), Vector3(0, 180, 0));
    // Level 0 hides the sign only.
    clouds->SetCloudMode(0, 1);
    EXPECT_FALSE(Active(clouds->windSign));
    EXPECT_TRUE(clouds->windEffect->get_activeSelf());
    // The call passed direction 1, but the effect keeps its old turn because level 0 does not
    // apply the direction.
    ExpectNear(clouds->windEffect->get_transform()->get_eulerAngles(), Vector3(0, 180, 0));
    // A stored rightward wind turns the clouds' sign right and brings it back on a continue.
    SetPref(kPrefWind, 5);
    // Cleared so that the 1 expected below can only come from the stored wind: 5 lies in 4 to 6,
    // which means direction 1.
    clouds->signDirection = 0;
    clouds->PlaceClouds();
    clouds->RestoreClouds();
    EXPECT_EQ(clouds->signDirection, 1);
    EXPECT_TRUE(Active(clouds->windSign));
    ExpectNear(clouds->windSign->get_transform()->get_localScale(), Vector3(1, 1, 1));
}

// Splats arrive at 0 s and 0.5 s, so the one-second lifetimes overlap and show which timer hides
// which effect.
TEST_F(WeatherTest, ThreeSplattersWithinASecondThenTheThirdIsReused)
{
    const Ref<System::Array<Ref<VeltoEngine::GameObject>>>& e = splatter->splatterEffects;
    splatter->Splat(0, Vector3(1, 0, 0));
    splatter->Splat(0, Vector3(2, 0, 0));
    splatter->Splat(0, Vector3(3, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        // Each splat took the next free effect, so effect i stands at x = i + 1.
        EXPECT_TRUE((*e)[i]->get_activeSelf());
        EXPECT_FLOAT_EQ((*e)[i]->get_transform()->get_position().x, float(i + 1));
    }
    Seconds(0.5f);
    // All three effects are busy, so the last one is moved to x = 9 instead of the splat being
    // dropped.
    splatter->Splat(0, Vector3(9, 0, 0));
    EXPECT_FLOAT_EQ((*e)[2]->get_transform()->get_position().x, 9.0f);
    splatter->Splat(1, Vector3(4, 0, 0));
    splatter->Splat(2, Vector3(5, 0, 0));
    EXPECT_TRUE(splatter->splashEffect->get_activeSelf());
    // This is 1.05 s after the first splats but only 0.55 s after the splash began, so the
    // splatters are gone and the splash is still there.
    Seconds(0.55f);
    // The first coroutine of effect 2 still ends its own second.
    EXPECT_FALSE((*e)[0]->get_activeSelf());
    EXPECT_FALSE((*e)[2]->get_activeSelf());
    EXPECT_TRUE(splatter->splashEffect->get_activeSelf());
    Seconds(0.5f);
    EXPECT_FALSE(splatter->splashEffect->get_activeSelf());
}

// Checks the speed term against fixed values, then that Start, StartTrail and StopTrail switch the
// emission rate.
TEST_F(WeatherTest, TheTrailSpeedTermAndItsRate)
{
    struct Case
    {
        float vx, vy, speed;
    };
    // The values fit a thousandth of x plus the size of y, held at 0.25: (100, -200) counts as 300
    // and gives 0.25, while (-100, 50) counts as -50 and gives -0.05. At 710 the term is 0.
    for (const Case& c : {Case{0, 0, 0}, Case{250, 0, 0.25f}, Case{100, -200, 0.25f}, Case{710, 0, 0}, Case{-100, 50, -0.05f}})
        EXPECT_FLOAT_EQ(Ball_Lenth::TrailSpeed(c.vx, c.vy), c.speed) << c.vx << "," << c.vy;
    EXPECT_FLOAT_EQ(Ball_Lenth::TrailSpeed(300, 0), 0.25f);

    // The rate must be set before Start, which remembers it in trailRate and then sets the system
    // to 0. StartTrail later brings back the 30.
    trail->trail->set_emissionRate(30);
    trail->Start();
    EXPECT_FLOAT_EQ(trail->trailRate, 30.0f);
    EXPECT_FLOAT_EQ(trail->trail->get_emissionRate(), 0.0f) << "a new trail emits nothing";
    trail->StartTrail();
    EXPECT_FLOAT_EQ(trail->trail->get_emissionRate(), 30.0f);
    trail->StopTrail();
    EXPECT_FLOAT_EQ(trail->trail->get_emissionRate(), 0.0f);
}

TEST_F(WeatherTest, CoinsBurstUpLeftAndRightAndHideAfterASecond)
{
    // Equal limits leave a random force just one possible size, so the forces can be compared
    // exactly.
    coinSet->minForce = 10;
    coinSet->maxForce = 10;
    coinSet->coins = System::Array<Ref<VeltoEngine::GameObject>>::New(4);
    for (int i = 0; i < 4; ++i)
    {
        ::GameObject& native = MakeGameObject("Coin");
        ::GameObject::AddComponentByClassID(native, ::Rigidbody2D::kClassID, nullptr);
        Ref<VeltoEngine::GameObject> coin = Wrap<VeltoEngine::GameObject>(native);
        coin->SetActive(false);
        coin->AddComponent<fx_Coin>();
        (*coinSet->coins)[i] = coin;
    }
    // A count of zero still moves the anchor, to one above the given y and to z = -1, but shows no
    // coin.
    coinSet->Place(0, 5, 6);
    ExpectNear(coinSet->anchor->get_position(), Vector3(5, 7, -1));
    EXPECT_FALSE((*coinSet->coins)[0]->get_activeSelf());

    coinSet->Place(3, 1, 2);
    for (int i = 0; i < 3; ++i)
    {
        Ref<VeltoEngine::GameObject> coin = (*coinSet->coins)[i];
        EXPECT_TRUE(coin->get_activeSelf());
        ExpectNear(coin->get_transform()->get_position(), Vector3(1, 3, -1));
        // Coin 0 goes straight up; the next two get forces of -10 and 10, one to each side.
        EXPECT_EQ(coin->GetComponent<fx_Coin>()->straightUp, i == 0);
    }
    // Three coins were asked for, so the fourth stays hidden.
    EXPECT_FALSE((*coinSet->coins)[3]->get_activeSelf());
    EXPECT_FLOAT_EQ((*coinSet->coins)[1]->GetComponent<fx_Coin>()->force, -10.0f);
    EXPECT_FLOAT_EQ((*coinSet->coins)[2]->GetComponent<fx_Coin>()->force, 10.0f);
    // 0.95 s and then 1.05 s bracket the one second for which coins are shown.
    Seconds(0.95f);
    EXPECT_TRUE((*coinSet->coins)[0]->get_activeSelf());
    Seconds(0.1f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE((*coinSet->coins)[i]->get_activeSelf());
}

TEST_F(WeatherTest, AFireworkSendsEightSparks45DegreesApartAndIgnoresAPlayWhilePlaying)
{
    ::GameObject& native = MakeGameObject("Firework");
    for (int i = 0; i < 8; ++i)
    {
        ::GameObject& spark = MakeGameObject("Spark");
        spark.GetTransform().SetParent(&native.GetTransform());
        // A height of 2 differs from the 0 expected after Awake, which shows that Awake flattened
        // the sparks.
        spark.GetTransform().SetLocalScale(Vector3f(1, 2, 1));
    }
    Ref<fx_FireWork> firework = Wrap<VeltoEngine::GameObject>(native)->AddComponent<fx_FireWork>();
    // Awake is called by hand only if adding the component has not already run it and collected
    // the sparks.
    if (!firework->sparks)
        firework->Awake();
    // Short times let the whole firework finish within the 0.5 s waited below.
    firework->lifetime = 0.3f;
    firework->shrinkDelay = 0.1f;
    firework->shrinkRate = 0.5f;
    firework->sparkSpeed = 1.0f;
    EXPECT_FLOAT_EQ((*firework->sparks)[0]->get_localScale().y, 0.0f);
    firework->Play();
    EXPECT_TRUE(firework->playing);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3 up = (*firework->sparks)[i]->get_up();
        // With x as the first argument the angle runs clockwise from straight up: an up vector of
        // (1, 0) gives 90 degrees, which is spark 2.
        const float angle = std::atan2(up.x, up.y) * 180.0f / 3.14159265f;
        // Adding 360 before the remainder turns negative angles positive, so spark 6 at -90 reads
        // as 270.
        EXPECT_NEAR(std::fmod(angle + 360.0f, 360.0f), 45.0f * i, 1e-2) << i;
    }
    // Play itself makes the first step, so the spark has moved before any frame is run.
    const Vector3 moved = (*firework->sparks)[2]->get_position();
    EXPECT_NEAR(moved.x, 0.03f, 1e-5) << "spark 2 moves right one step";
    firework->Play();
    // A restart or a second step would have changed this position.
    EXPECT_NEAR((*firework->sparks)[2]->get_position().x, 0.03f, 1e-5) << "a play while playing does nothing";
    Seconds(0.5f);
    EXPECT_FALSE(firework->playing);
    EXPECT_FLOAT_EQ((*firework->sparks)[0]->get_localScale().y, 0.0f) << "shrunk below zero becomes zero";
}
