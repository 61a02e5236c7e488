// The round through its components: failed shots and the continue decision, hole-ins and coins,
// the ball's contacts, the stage's picks, the shot and the failure watcher, driven the way the
// engine drives them (messages, coroutines stepped frame by frame).
#include "Game/GameScript.h"
#include "Game/PlaySceneTestSupport.h"
#include "Game/Services/AchievementManager.h"
#include "Game/Services/GameNetworkManager.h"
#include "Platform/Services/NativeGameNetwork.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

#include <fstream>
#include <iterator>

using namespace GameTesting;
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
::Rigidbody2D& NativeBody(const Ref<BallManager>& ball) { return *static_cast<::Rigidbody2D*>(ball->ballBody->m_CachedPtr); }
// Reads the bounce from the native material behind the managed wrapper, so a check on it shows
// that a zone's change reached the engine's object.
float Bounciness(const Ref<BallManager>& ball) { return static_cast<::PhysicsMaterial2D*>(ball->ballMaterial->m_CachedPtr)->GetBounciness(); }
// The achievement tracker's marks of the events gameplay reported.
bool Earned(int32_t index)
{
    Ref<ManagedString> flag = VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(AchievementManager::Id(index)), ManagedStringNew(""));
    return ManagedStringToCpp(flag.Get()) == AchievementManager::kEarnedMarker;
}
// Gives an empty string when the file cannot be opened, which the save test's lookup then turns
// into "none".
std::string ReadFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
// A counter that was never written reads as 0.
int32_t EventCount(int32_t type) { return VeltoEngine::PlayerPrefs::GetInt(ManagedStringNew(AchievementManager::CounterKey(type)), 0); }

// Adds to the play scene what a round also touches: a ball sprite, a hole animation, one ground,
// default user data and an empty user table. Tests then set fields directly, call the components'
// messages and step the coroutines with Seconds.
class RoundTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines below fill in fields of the ball, the
        // game and the stage.
        PlaySceneTest::SetUp();
        ::GameObject& sprite = CreateGameObjectWithComponents("BallSprite", "Transform", "SpriteRenderer", nullptr);
        Track(sprite);
        ball->ballSprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
        ::GameObject& hole = CreateGameObjectWithComponents("HoleAnimation", "Transform", "Animation", nullptr);
        Track(hole);
        game->holeAnimation = Wrap<VeltoEngine::GameObject>(hole)->GetComponent<VeltoEngine::Animation>();
        ASSERT_TRUE(game->shutterImage && ball->ballSprite && game->holeAnimation);
        Ref<GroundInfo> ground = Ground(0);
        stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
        (*stage->grounds)[0] = ground;
        WBManager::CreateDefaultUserData();
        // Each test starts with no user table loaded; the save test parses its own.
        WBManager::userTable.clear();
    }
    // The landing marks on show (three at most, each for a second).
    int ShownSplatters()
    {
        // Counts what is active at this moment, so a mark whose second has passed drops out.
        // Compare two counts only when no time was stepped between them.
        int shown = 0;
        for (int i = 0; i < splatter->splatterEffects->get_Length(); ++i)
            shown += (*splatter->splatterEffects)[i]->get_activeSelf();
        return shown;
    }
    // Reports one failed shot. The coroutine runs up to its first wait inside StartOn, so the
    // callers can check the lost life without stepping time.
    void Fail()
    {
        game->gameOverChecking = false; // the next press clears it
        StartOn(game, game->CoGameOverCheck());
    }
};
} // namespace

TEST_F(RoundTest, ThreeFailedShotsTakeTheLivesToMinusOneAndAPlayCountOfThreeNeverOffers)
{
    // With a play count of 3 the offer is withheld before the roll, so the outcome does not depend
    // on the generator. From the fourth play on, a score equal to the best would always be
    // offered.
    SetPref(kPrefPlayCount, 3);
    game->score = 12;
    game->bestScore = 12;
    Fail();
    EXPECT_EQ(game->lives, 1);
    EXPECT_TRUE(Called("SoundManager.PlaySfx(27)"));
    // A second report of the same failure is dropped.
    StartOn(game, game->CoGameOverCheck());
    // The first report still holds gameOverChecking, so the second coroutine leaves the lives at
    // 1.
    EXPECT_EQ(game->lives, 1);
    // The retry puts the ball back 0.5 s after the shake (0.3 s + 0.2 s), under the white shutter.
    Seconds(0.95f);
    // The two steps bracket the return at 0.3 + 0.2 + 0.5 = 1.0 s: the ball is not ready at 0.95 s
    // and is ready at 1.05 s.
    EXPECT_FALSE(game->ballReady);
    EXPECT_TRUE(game->shutterImage->get_gameObject()->get_activeSelf());
    Seconds(0.1f);
    EXPECT_TRUE(game->ballReady);
    EXPECT_TRUE(camera->shaken);
    Seconds(1.0f);
    EXPECT_FALSE(game->shutterImage->get_gameObject()->get_activeSelf());

    Fail();
    EXPECT_EQ(game->lives, 0);
    // 1.1 s is just past the 1.0 s the retry takes, so the next failure starts with the ball back
    // in place.
    Seconds(1.1f);
    EXPECT_TRUE(game->ballReady);

    Fail();
    EXPECT_EQ(game->lives, -1);
    Seconds(3.0f);
    // Pop-up 12 is the continue offer. It must stay closed, yet the offer is still marked as spent
    // on the next line.
    EXPECT_NE(ui->currentPopup, 12);
    EXPECT_TRUE(game->continueOfferSpent);
    EXPECT_TRUE((*ui->elementObjects)[17]->get_activeSelf()); // the result header
    // Three failed shots make one finished game, so the play count rises by one, from 3 to 4.
    EXPECT_EQ(Pref(kPrefPlayCount), 4);
    EXPECT_TRUE(snapshot->snapshotRoot->get_activeSelf()) << "the best snapshot on the result screen";
    EXPECT_FALSE(static_cast<::Behaviour*>(ball->ballCollider->m_CachedPtr)->GetEnabled());
}

TEST_F(RoundTest, ALostGameOffersTheContinueAndTheWaterVariantKeepsItsDelay)
{
    struct Case
    {
        bool water;
        int32_t score, best;
        bool offered;
    };
    // Chosen so that no roll is drawn: 12 against a best of 12 is within five, a water best of 5
    // is under 6, and 3 against 30 is more than five below with a score of ten or less.
    const Case cases[] = {{false, 12, 12, true}, {true, 12, 5, true}, {false, 3, 30, false}};
    for (const Case& c : cases)
    {
        GameCallLog::Clear();
        // Back to no pop-up (8), so that a 12 left by the case before cannot pass for this case's
        // offer.
        ui->currentPopup = 8;
        ui->popupOpen = false;
        ui->popupBusy = false;
        SetPref(kPrefPlayCount, 5);
        // With no lives left, this single failure ends the game and reaches the continue decision.
        game->lives = 0;
        game->continueOfferSpent = false;
        game->gameOverChecking = false;
        game->score = c.score;
        game->bestScore = c.best;
        StartOn(game, c.water ? game->CoGameOverCheck(0.5f) : game->CoGameOverCheck());
        // Long enough for the offer to appear even with the water variant's extra 0.5 s.
        Seconds(1.4f);
        EXPECT_EQ(ui->currentPopup == 12, c.offered) << c.score << " " << c.best;
        if (c.offered)
        {
            EXPECT_FLOAT_EQ(game->gameOverDelay, c.water ? 0.5f : 0.0f);
        }
        // Lets the coroutine of this case run on before the next case resets the fields it works
        // with.
        Seconds(2.0f);
    }
}

TEST_F(RoundTest, AGameLostAtTwentySetsTheReachedPreference)
{
    // The two scores stand on either side of the limit: 19 must leave the preference alone, 20
    // must set it.
    for (int32_t score : {19, 20})
    {
        VeltoEngine::PlayerPrefs::SetString(ManagedStringNew(kPrefReached20), ManagedStringNew(""));
        game->lives = 0;
        game->gameOverChecking = false;
        game->score = score;
        StartOn(game, game->CoGameOverCheck());
        // Read before any time is stepped, so the preference has to be written in the coroutine's
        // first run, ahead of its waits.
        Ref<ManagedString> value = VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(kPrefReached20), ManagedStringNew(""));
        EXPECT_EQ(std::string(ManagedStringToCpp(value.Get()).c_str()), score >= 20 ? kOnMarker : "") << score;
        Seconds(3.0f);
    }
}

TEST_F(RoundTest, APerfectHoleGivesThreeCoinsAndALifeUpToTwo)
{
    Ref<VeltoEngine::Collider2D> hole = Area("Hole", 2);
    // From 0 and 1 lives the hole adds one; from 2 the count stays at 2. Each starting count also
    // has its own achievement, whose index equals the lives before the hole.
    for (int32_t lives : {0, 1, 2})
    {
        GameServiceFakes::Reset();
        game->lives = lives;
        game->coins = 10;
        game->gameOverChecking = false;
        stage->perfectShot = true;
        // The trigger message is called directly with a collider tagged as the hole, so no physics
        // step is needed.
        ball->OnTriggerEnter2D(hole);
        EXPECT_EQ(game->coins, 13);
        EXPECT_EQ(game->lives, std::min(lives + 1, 2)) << lives;
        EXPECT_TRUE(Earned(lives)) << lives;
    }
    // A hole after the window closed is ordinary: one coin, no life.
    game->lives = 1;
    stage->perfectShot = false;
    ball->OnTriggerEnter2D(hole);
    // One coin on top of the 13 left by the last perfect hole.
    EXPECT_EQ(game->coins, 14);
    EXPECT_EQ(game->lives, 1);
    EXPECT_EQ(ball->perfectStreak, 0);
    // While a failure is handled a hole stops the ball and counts nothing.
    game->gameOverChecking = true;
    ball->OnTriggerEnter2D(hole);
    EXPECT_EQ(game->coins, 14);
}

TEST_F(RoundTest, PerfectStreaksAndScoreEvents)
{
    Ref<VeltoEngine::Collider2D> hole = Area("Hole", 2);
    // Holes 1 to 10 take the streak to 10, the 11th resets it, and 12 to 16 reach only 5. So the
    // events for 5 and 10 in a row are earned and the one for 15 is not.
    for (int i = 1; i <= 16; ++i)
    {
        stage->perfectShot = i != 11; // the 11th is ordinary and restarts the streak
        ball->OnTriggerEnter2D(hole);
    }
    EXPECT_TRUE(Earned(6)); // the 5th in a row, twice (again after the break)
    EXPECT_TRUE(Earned(7));
    EXPECT_FALSE(Earned(8));
    // The score passes 10 on the way to 16, which earns the score event; the counter of type 20
    // rises with each hole, perfect or not.
    EXPECT_TRUE(Earned(16));
    EXPECT_EQ(EventCount(20), 16);
    EXPECT_EQ(game->score, 16);
    // Never in practice.
    GameServiceFakes::Reset();
    stage->practiceMode = true;
    // One below 30, so that this hole would report the score event outside practice. The score
    // still rises; the event, the service calls and the counter do not.
    game->score = 29;
    game->OnHoleIn();
    EXPECT_EQ(game->score, 30);
    EXPECT_TRUE(GameServiceFakes::Calls().empty());
    EXPECT_FALSE(Earned(17));
    EXPECT_EQ(EventCount(20), 16);
}

TEST_F(RoundTest, ZonesWaterAndLandingMarks)
{
    Ref<VeltoEngine::Collider2D> zoneA = Area("ZoneA", 6);
    ball->OnTriggerEnter2D(zoneA);
    EXPECT_FLOAT_EQ(Bounciness(ball), 0.1f);
    EXPECT_FLOAT_EQ(NativeBody(ball).GetAngularDrag(), 8.0f);
    // Empties the call log, so that the check below sees only what the second entry does.
    GameCallLog::Clear();
    ball->OnTriggerEnter2D(zoneA);
    EXPECT_FALSE(Called("Ball_Lenth.StopTrail()")) << "a second entry changes nothing";
    // The ball entered through ZoneA and leaves through ZoneB, and the normal bounce of 0.4 and
    // drag of 4 still come back.
    ball->OnTriggerExit2D(Area("ZoneB", 7));
    EXPECT_FLOAT_EQ(Bounciness(ball), 0.4f);
    EXPECT_FLOAT_EQ(NativeBody(ball).GetAngularDrag(), 4.0f);

    // Landing marks: the first three fast bounces on the ground only.
    Ref<VeltoEngine::Collider2D> groundArea = Area("Ground", 1);
    Ref<VeltoEngine::Collision2D> contact = ManagedNew<VeltoEngine::Collision2D>();
    contact->m_Collider = groundArea;
    game->ballInPlay = true;
    struct Bounce
    {
        Vector2 velocity;
        bool marks;
    };
    // The signs matter: (-4, 3) has a speed of 5 and leaves no mark, while (4, 0) with a speed of
    // 4 does. The last bounce repeats the one before it and fails only because three marks are
    // already spent.
    const Bounce bounces[] = {{{-4, 2}, false}, {{-4, 3}, false}, {{4, 0}, true}, {{0, 5}, true}, {{6, 6}, true}, {{6, 6}, false}};
    GameCallLog::Clear();
    int marks = 0;
    for (const Bounce& b : bounces)
    {
        ball->ballBody->set_velocity(b.velocity);
        ball->OnCollisionEnter2D(contact);
        // No time is stepped in this loop, so no mark runs out and a higher count means a new one.
        const int now = ShownSplatters();
        EXPECT_EQ(now > marks, b.marks) << b.velocity.x << "," << b.velocity.y;
        marks = now;
    }
    // Water: drag 3 and gravity 0.3 at once, the velocity divided by 1.1 per step inside, and no
    // landing mark after the splash.
    ball->ResetShotCounters();
    Ref<VeltoEngine::Collider2D> water = Area("Water", 5);
    ball->OnTriggerEnter2D(water);
    EXPECT_FLOAT_EQ(NativeBody(ball).GetDrag(), 3.0f);
    EXPECT_FLOAT_EQ(NativeBody(ball).GetGravityScale(), 0.3f);
    // Touching the water already starts the handling of a failed shot.
    EXPECT_TRUE(game->gameOverChecking);
    ball->ballBody->set_velocity(Vector2(2.2f, -1.1f));
    ball->OnTriggerStay2D(water);
    // 2.2 / 1.1 = 2.0 and -1.1 / 1.1 = -1.0: one call is one step of slowing.
    EXPECT_NEAR(ball->ballBody->get_velocity().x, 2.0f, 1e-5);
    EXPECT_NEAR(ball->ballBody->get_velocity().y, -1.0f, 1e-5);
    // Faster than the (6, 6) that left a mark on the ground above, so speed is not what holds the
    // mark back here.
    ball->ballBody->set_velocity(Vector2(8, 8));
    ball->OnCollisionEnter2D(contact);
    EXPECT_EQ(ShownSplatters(), marks);
    EXPECT_TRUE(splatter->splashEffect->get_activeSelf());
    // An object without a tag of the maps does nothing.
    ball->OnTriggerEnter2D(Area("Untagged", -1));
}

TEST_F(RoundTest, TheShotClassifiesWaitsAndStrikes)
{
    // The last life, which is the condition for the shot to be captured.
    game->lives = 0;
    game->CreateCaptureTexture();
    // Both components are under 6, so this is a soft shot: trigger 3 at once, then sound 15 and
    // the strike after a wait of 0.5 s.
    StartOn(putting, putting->CoPutting(5.9f, 5.9f));
    EXPECT_TRUE(Called("PlayerManager.SetAnimTrigger(3)"));
    EXPECT_FALSE(Called("SoundManager.PlaySfx(15)"));
    EXPECT_FALSE(game->ballInPlay);
    Seconds(0.55f);
    EXPECT_TRUE(Called("SoundManager.PlaySfx(15)"));
    EXPECT_TRUE(game->ballInPlay);
    EXPECT_TRUE(stage->perfectShot);
    EXPECT_TRUE(fail->checking);
    EXPECT_EQ(EventCount(9), 1);
    EXPECT_GT(NativeBody(ball).GetVelocity().y, 0.0f) << "the impulse reached the body";
    // The strike has happened but the picture is taken later, so the preview is still empty here
    // and filled one second on.
    EXPECT_FALSE(snapshot->previewImage->get_texture());
    Seconds(1.0f);
    EXPECT_TRUE(snapshot->previewImage->get_texture()) << "the last life's shot is captured";
}

TEST_F(RoundTest, TheWatcherFailsARollingBallAndStopsOnRequest)
{
    (*stage->grounds)[0]->startPoint->set_position(Vector3(0, 0, 0));
    ball->get_transform()->set_position(Vector3(1, 0, 0));
    ball->ballBody->set_velocity(Vector2(6, 0)); // fast: never the still rule
    fail->StartCheck();
    // The ball stands at x = 3, 5 and 7, each farther from the start point at 0 than before, which
    // makes three growing samples. The steps of 2 also keep the stuck count at 0.
    for (int sample = 1; sample <= 3; ++sample)
    {
        ball->get_transform()->set_position(Vector3(1.0f + 2.0f * (float)sample, 0, 0));
        Seconds(0.5f);
        EXPECT_EQ(game->lives, 2) << sample;
    }
    ball->get_transform()->set_position(Vector3(9, 0, 0));
    Seconds(0.5f);
    EXPECT_EQ(game->lives, 1) << "the fourth growing sample fails";

    // StopCheck between samples: the chain ends without a decision.
    Seconds(3.0f);
    // Without this, a second failure would be dropped as a repeat and the unchanged lives would
    // prove nothing.
    game->gameOverChecking = false;
    fail->StartCheck();
    // Stops halfway through the half-second gap, while the next sample is still pending.
    Seconds(0.25f);
    fail->StopCheck();
    // Time for eight more samples, had the chain gone on.
    for (int i = 0; i < 8; ++i)
        Seconds(0.5f);
    EXPECT_EQ(game->lives, 1);
}

TEST_F(RoundTest, TheDottedPathShowsFloorOfSpeedPlusThirteenDotsOnTheBallisticPath)
{
    // More dots than either aim shows: the speeds are about 12.26 and 24.52, giving 25 and 37
    // visible dots, so the hidden tail is checked as well.
    const int kDots = 40;
    Ref<System::Array<Ref<PointInfo>>> dots = System::Array<Ref<PointInfo>>::New(kDots);
    for (int i = 0; i < kDots; ++i)
        (*dots)[i] = Make<PointInfo>("Dot");
    aim->currentDots = dots;
    // A press held still aims (4, 6) x 1.7; the path is drawn for it divided by the mass.
    const Vector2 pressAim = aim->AimVector(Vector3(1, 1, 0), Vector3(5, 7, 0));
    EXPECT_NEAR(pressAim.x, 6.8f, 1e-5);
    EXPECT_NEAR(pressAim.y, 10.2f, 1e-5);
    aim->pushAim = false;
    // The same drag shoots the opposite way when pushAim is off. It is switched on again below
    // because the expected positions use the plus sign.
    EXPECT_NEAR(aim->ShotVector(Vector3(1, 1, 0), Vector3(5, 7, 0)).x, -6.8f, 1e-5);
    aim->pushAim = true;
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    for (float mass : {1.0f, 0.5f})
    {
        const Vector2 v = pressAim / mass;
        aim->DrawTrajectory(Vector3(2, 3, 0), v);
        const float speed = v.get_magnitude();
        const int visible = std::min(kDots, (int)speed + 13);
        // The first dot sits at 0.01 s and the step grows with the speed, about 0.061 s at 12.26,
        // so a stronger aim spreads its dots wider.
        float t = 0.01f;
        for (int i = 0; i < kDots; ++i)
        {
            Ref<PointInfo> dot = (*dots)[i];
            EXPECT_EQ(dot->get_gameObject()->get_activeSelf(), i < visible) << i;
            if (i >= visible)
                continue;
            const Vector3 p = dot->get_transform()->get_position();
            EXPECT_NEAR(p.x, 2 + v.x * t, 1e-4) << i;
            EXPECT_NEAR(p.y, 3 + v.y * t - 0.5f * g * t * t, 1e-4) << i;
            // The dots are drawn at z = -1 although the path starts at z = 0.
            EXPECT_EQ(p.z, -1.0f);
            t += speed * 0.005f;
        }
    }
}

TEST_F(RoundTest, OnlyTheBallRestartsADot)
{
    Ref<PointInfo> dot = Make<PointInfo>("Dot");
    ::GameObject& sprite = CreateGameObjectWithComponents("DotSprite", "Transform", "SpriteRenderer", nullptr);
    Track(sprite);
    dot->sprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
    // Another collider leaves the dot fully opaque; the ball's own collider drops it to 0.05, from
    // where it fades back to at least half within 1.1 s.
    dot->OnTriggerEnter2D(Area("Other", 1));
    EXPECT_EQ(dot->baseColor.a, 1.0f);
    dot->OnTriggerEnter2D(ball->ballCollider);
    EXPECT_NEAR(dot->baseColor.a, 0.05f, 1e-6);
    Seconds(1.1f);
    EXPECT_GE(dot->baseColor.a, 0.5f);
}

TEST_F(RoundTest, ASignedInRoundReportsItsAchievementsAndItsNewBestToTheGameNetwork)
{
    // The instance is static and outlasts a test, so it is cleared before Awake and again at the
    // end.
    Golf::GameNetworkManager::Instance = nullptr;
    Ref<Golf::GameNetworkManager> network = Make<Golf::GameNetworkManager>("GameNetwork");
    network->leaderboardId = ManagedStringNew("golf.best");
    network->Awake();
    // Signed in before the hole, because the report is expected as soon as the hole is made.
    NativeGameNetwork::SetAuthenticated(true);
    game->lives = 0;
    game->gameOverChecking = false;
    ball->OnTriggerEnter2D(Area("Hole", 2));
    EXPECT_EQ(CountServiceCalls("GameNetwork.SubmitAchievement(golf.achievement.00, 100.0, true)"), 1);
    game->score = 12;
    game->isNewBest = true;
    // Starts the game's end directly, without a failed shot before it; the score and the new-best
    // flag were therefore set by hand.
    StartOn(game, game->CoGameOver(0.1f));
    EXPECT_EQ(CountServiceCalls("GameNetwork.ReportScore(12, golf.best)"), 1);
    EXPECT_EQ(NativeGameNetwork::Stored().bestScores.at("golf.best"), 12);
    Seconds(1.5f);
    Golf::GameNetworkManager::Instance = nullptr;
}

// The engine's pause and quit messages keep the round's coins and best: a window closed or a stop
// signal mid-round must not fall back to the table saved at the round's start.
TEST_F(RoundTest, ThePauseAndQuitMessagesSaveTheRoundsCoinsAndBest)
{
    // The table must be loaded first, since the last part of this test shows that an empty one is
    // not saved.
    ASSERT_TRUE(WBManager::ParseTable("Key\tNote\tValue\nbest\tBest\t4\ncoins\tCoins\t10\ngifts\tGifts\t0\n"
                                      "giftReady\tGift time\t2026:1:1:0:0:0\nrating\tRating\tNotRated\ncostume\tWorn\t0\nowned\tOwned\t0",
                                      WBManager::userTable, kUserKeyColumn));
    const std::string saved = SaveFolder() + "/" + kUserTable + kFileNameSuffix;
    // Reads the file again on each call. The row's start, "coins\tCoins\t", is 12 characters long,
    // so the value runs from at + 12 to the end of that line.
    const auto savedCoins = [&] {
        const std::string text = ReadFileText(saved);
        const size_t at = text.find("coins\tCoins\t");
        return at == std::string::npos ? std::string("none") : text.substr(at + 12, text.find('\n', at) - at - 12);
    };
    ::GameObject& native = *static_cast<::GameObject*>(game->get_gameObject()->m_CachedPtr);
    // Pausing and resuming are one message that differs only in its flag, so both values are
    // tried.
    MessageData paused, resumed, none;
    paused.SetData(true);
    resumed.SetData(false);

    game->coins = 13;
    game->bestScore = 5;
    // Sent through the native object, so the way from an engine message to the managed component
    // is tested too.
    native.SendEngineMessage(kOnApplicationPause, paused);
    EXPECT_EQ(savedCoins(), "13");
    EXPECT_NE(ReadFileText(saved).find("best\tBest\t5\n"), std::string::npos) << ReadFileText(saved);
    // Coming back writes nothing; the quit does.
    game->coins = 14;
    native.SendEngineMessage(kOnApplicationPause, resumed);
    // The game already holds 14 coins; 13 in the file shows that resuming did not save.
    EXPECT_EQ(savedCoins(), "13");
    native.SendEngineMessage(kOnApplicationQuit, none);
    EXPECT_EQ(savedCoins(), "14");
    // A user table that never loaded is not written over the saved one.
    WBManager::userTable.clear();
    game->coins = 99;
    native.SendEngineMessage(kOnApplicationQuit, none);
    EXPECT_EQ(savedCoins(), "14");
}
