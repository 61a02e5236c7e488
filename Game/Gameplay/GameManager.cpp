/*
 * Runs one round of play from scene opening to game over: it sets up or resumes the stage, counts
 * holes and coins, and decides what a lost ball costs. Awake prepares the shared state and the
 * screens, then Start opens a new stage or continues the saved one. A loss goes through
 * GameOverCheck, which leads to a retry, to the continue offer answered in CoAdGodAppear, or to
 * CoGameOver. Timed sequences are coroutines started on this object, and screens, sounds and
 * saving are mostly reached by raising round events. The static instance names the manager in
 * force, and preferences carry the round's progress across scene loads.
 */
#include "Game/Gameplay/GameManager.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Gameplay/TableStore.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "Game/Gameplay/ScreenSize.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Weather.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Vector3;

} // namespace

void GameManager::Awake()
{
    instance = this;
    // The scene opens with no pop-up, so time runs, also when it was left from a pause or a quit
    // question that had stopped it (the prize machine and the home screen came up frozen).
    VeltoEngine::Time::set_timeScale(1.0f);
    RaiseRoundEvent(RoundEvent::SceneOpened);
    bestScore = TableStore::UserInt(UserRow::BestScore);
    coins = TableStore::UserInt(UserRow::Coins);
    RaiseOn(uiManager.Get(), RoundEvent::BestShown);
    RaiseOn(uiManager.Get(), RoundEvent::CoinsShown, coins);
    // A first run discards any round left to continue by clearing the marker along with the saved
    // ground and score. Start tests the same marker later, so clearing it here is also what sends
    // Start to NewStage.
    if (firstRun)
    {
        PlayerPrefs::SetString(S(kPrefContinue), S(""));
        PlayerPrefs::SetInt(S(kPrefSavedGround), 0);
        PlayerPrefs::SetInt(S(kPrefSavedScore), 0);
        const std::pair<int, bool> title[] = {{0, true}, {2, true}, {11, true}, {14, true}, {15, true},
                                              {4, false}, {5, false}, {3, false}, {13, true}};
        for (auto [element, shown] : title)
            ShowElement(uiManager.Get(), element, shown);
        // The play count adjusts the title just set up, so this must come after the loop above.
        // After exactly one finished game the store button is hidden again and the new-costume
        // badge is marked. With none finished, the first-play screen replaces the title parts, and
        // TITLE_COMMON (2) is the one shown part that the second list leaves alone.
        const int32_t plays = PlayerPrefs::GetInt(S(kPrefPlayCount), 0);
        if (plays == 1)
        {
            PlayerPrefs::SetString(S(kPrefNewCostumeBadge), S(kOnMarker));
            ShowElement(uiManager.Get(), UITYPE::STORE_BUTTON, false);
        }
        else if (plays == 0)
        {
            PlayerPrefs::SetInt(S(kPrefFirstPlay), 1);
            const std::pair<int, bool> first[] = {{11, false}, {15, false}, {14, false}, {0, false},
                                                  {1, true},   {20, false}, {13, false}};
            for (auto [element, shown] : first)
                ShowElement(uiManager.Get(), element, shown);
        }
    }
    else if (PrefEquals(kPrefContinue, kContinueMarker))
    {
        RaiseOn(uiManager.Get(), RoundEvent::RoundOver);
        // One number holds both direction and level: 0 is calm, 1 to 3 are levels 1 to 3 in
        // direction 0 (left), and from 4 up the direction is 1 (right) with 3 taken off for the
        // level. A saved 5 therefore gives direction 1 and level 5 - 3 = 2. This has to be
        // restored before Start calls ContinueStage.
        const int32_t wind = PlayerPrefs::GetInt(S(kPrefWind), 0);
        if (wind == 0)
            stageManager->windActive = false;
        else
        {
            stageManager->windActive = true;
            stageManager->windDirection = wind <= 3 ? 0 : 1;
            stageManager->windForce = RoundRules::WindForceOfLevel(wind <= 3 ? wind : wind - 3);
        }
    }
    // The root is looked up by name, so a scene that opens while one exists makes no second copy.
    if (!VeltoEngine::GameObject::Find(S(kPersistentRootName)))
    {
        Ref<VeltoEngine::Transform> self = get_transform();
        VeltoEngine::Object::Instantiate(Ref<VeltoEngine::Object>(persistentPrefab.Get()), self->get_position(), self->get_rotation());
        RaiseRoundEvent(RoundEvent::MusicStarted);
    }
    else if (persistentPrefab && persistentPrefab->get_activeInHierarchy())
    {
        // The scene holds the root itself rather than a prefab of it, so the root is never missing
        // here: the music starts with the first round (and goes on, untouched, after a reload).
        RaiseRoundEvent(RoundEvent::MusicStarted);
    }
    RaiseRoundEvent(RoundEvent::WaterfallMuted);
    RaiseRoundEvent(RoundEvent::CostumeWorn);
    cloudManager->PlaceClouds();
    // Awake raises this with the flag true when the fade was already recorded. Otherwise Start
    // records it and raises the event with the flag false, so the two branches do not both run for
    // one opening.
    if (PlayerPrefs::GetInt(S(kPrefTitleFaded), 0) == 1)
        RaiseOn(uiManager.Get(), RoundEvent::TitleFaded, 0, true);
}

void GameManager::Start()
{
    RaiseRoundEvent(RoundEvent::LabelsReady);
    // The stored 1 keeps later scene openings from caching another interstitial until the
    // preference is set back to 0.
    if (PlayerPrefs::GetInt(S(kPrefLaunchStart), 0) == 0)
    {
        PlayerPrefs::SetInt(S(kPrefLaunchStart), 1);
        InterstitialSDK::CacheInterstitial();
    }
    if (PlayerPrefs::GetInt(S(kPrefTitleFaded), 0) == 0)
    {
        PlayerPrefs::SetInt(S(kPrefTitleFaded), 1);
        RaiseOn(uiManager.Get(), RoundEvent::TitleFaded, 0, false);
    }
    RaiseRoundEvent(RoundEvent::SaveWanted);
    // The marker tested here is the one Awake used to restore the wind, so both must agree on
    // whether the round is resumed.
    if (PrefEquals(kPrefContinue, kContinueMarker))
        stageManager->ContinueStage();
    else
    {
        stageManager->NewStage();
        RaiseOn(uiManager.Get(), RoundEvent::PlayModeShown, UI_ANIM_TYPE::SCENE_START);
    }
    InitClipshare();
    CreateCaptureTexture();
}

void GameManager::OnDestroy()
{
    // A newer manager may already have put itself in instance by the time this one is destroyed.
    // Clearing it without the test would take away the live manager's entry.
    if (instance.Get() == this)
        instance = nullptr;
}

// A window closed, a stop signal or a trip to the background mid-round keeps the coins and the best
// the top bar shows: otherwise the user table waits for the game over, while the preferences
// (holes sunk, the saved ground) are already written.
void GameManager::OnApplicationPause(bool paused)
{
    // Coming back from a pause writes nothing; only going into one saves.
    if (paused)
        SaveRound();
}

void GameManager::OnApplicationQuit() { SaveRound(); }

void GameManager::SaveRound()
{
    // A user table that did not load has no rows to keep; writing one would drop its keys.
    if (instance.Get() == this && !TableStore::userTable.empty())
        RaiseRoundEvent(RoundEvent::SaveWanted);
}

// Counts the hole before choosing the animation, because the choice depends on the new score.
// isNewBest stays set once the old best is passed, while newBestCelebrated is reset at each hole.
// With a best of 12 and at least one finished game, the hole that makes 13 is celebrated; the next
// makes 14, raises bestScore again and gets the ordinary clip.
void GameManager::OnHoleIn()
{
    newBestCelebrated = false;
    OPAnalytics::holeCount += 1;
    const int32_t total = PlayerPrefs::GetInt(S(kPrefTotalHoles), 0) + 1;
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::TOTAL_HOLES, total);
    PlayerPrefs::SetInt(S(kPrefTotalHoles), total);
    score += 1;
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::STREAK_SCORE, score);
    if (score > bestScore)
    {
        bestScore = score;
        if (!isNewBest)
        {
            isNewBest = true;
            if (PlayerPrefs::GetInt(S(kPrefPlayCount), 0) != 0)
            {
                newBestCelebrated = true;
                holeAnimation->set_clip(specialHoleClip);
                holeAnimation->Play();
                RaiseOn(uiManager.Get(), RoundEvent::NewBestShown);
                StartOn(this, CoRenewScoreLabel());
            }
            else
            {
                holeAnimation->set_clip(holeClip);
                holeAnimation->Play();
            }
        }
    }
    // Every tenth hole gets the special clip, so 20 does and 21 does not. A hole already
    // celebrated as a new best skips this, or its clip would be replaced at once.
    if (!newBestCelebrated)
    {
        holeAnimation->set_clip(score % 10 == 0 ? specialHoleClip : holeClip);
        holeAnimation->Play();
    }
    // Practice holds back only the achievement reports; the score and the costume counts above
    // have already moved.
    if (!stageManager->practiceMode)
    {
        AchievementManager::ReportEvent(AchievementEvent::HoleIn);
        const AchievementEvent event = RoundRules::ScoreEvent(score);
        if (event != AchievementEvent::None)
            AchievementManager::ReportEvent(event);
    }
}

void GameManager::GetCoin()
{
    // A perfect shot is worth 3 coins, so a balance of 10 becomes 13 instead of 11. The analytics
    // count grows by the same worth, not by one per hole.
    const int32_t worth = stageManager->perfectShot ? 3 : 1;
    coins += worth;
    OPAnalytics::coinCount += worth;
    RaiseOn(uiManager.Get(), RoundEvent::Holed, coins);
    playerManager->SetAnimTrigger(PlayerTrigger::Cheer);
}

// The overload chosen tells how the ball was lost: without an argument it is not a water loss and
// the delay is 0, with one it is a water loss. The delay is used only for water.
ManagedCoroutine GameManager::CoGameOverCheck() { return GameOverCheck(false, 0.0f); }
ManagedCoroutine GameManager::CoGameOverCheck(float delay) { return GameOverCheck(true, delay); }

ManagedCoroutine GameManager::GameOverCheck(bool water, float delay)
{
    // A ball can be reported lost more than once, and each extra report would cost another life.
    // While the flag is set, further calls end here, so it must be false again before the next
    // ball's loss can count.
    if (gameOverChecking)
        co_return;
    gameOverChecking = true;
    if (ballManager->ballParticles)
        ballManager->ballParticles->set_emissionRate(0.0f);
    ballInPlay = false;
    CountCostumeCondition(COSTUME_UNLOCK_CONDITION_TYPE::HOLE_STREAK, 0);
    // With a spare life the round goes on: the retry and the shutter start together, so the ball
    // is put back about 0.5 s in, while the shutter is fading out again. The hole streak has
    // already been reset above, since a spare life does not protect it.
    if (lives > 0)
    {
        lives -= 1;
        RaiseOn(uiManager.Get(), RoundEvent::BallOut);
        Sound(Sfx::LifeLost);
        co_yield Wait(0.3f);
        StartOn(this, CoCameraShake());
        co_yield Wait(0.2f);
        StartOn(this, CoRetry());
        StartOn(this, CoShutter());
        co_return;
    }
    if (score >= 20)
        PlayerPrefs::SetString(S(kPrefReached20), S(kOnMarker));
    // This path takes lives from 0 to -1, whereas the spare-life path above stops at 0.
    lives -= 1;
    RaiseOn(uiManager.Get(), RoundEvent::BallOut);
    RaiseOn(nullptr, RoundEvent::WaterfallFaded, 0, false);
    Sound(Sfx::LifeLost);
    co_yield Wait(0.3f);
    StartOn(this, CoCameraShake());
    const int32_t plays = PlayerPrefs::GetInt(S(kPrefPlayCount), 0);
    // The roll is handed over as a function, so a random number is drawn only if the rule calls
    // it. A withheld offer is marked as spent, which sends the code below straight to the game
    // over.
    if (RoundRules::ContinueOfferWithheld(plays, score, bestScore, water, [] { return VeltoEngine::Random::Range(1, 101); }))
        continueOfferSpent = true;
    playerManager->SetAnimTrigger(PlayerTrigger::GameOver);
    ShowElement(uiManager.Get(), UITYPE::MESSAGE_BALLOON, true);
    Sound(Sfx::GameOver);
    if (!continueOfferSpent)
    {
        // Marked before the pop-up opens, so a ball lost after an accepted offer ends the game
        // without a second one. This coroutine ends here, so the delay is kept in a field for
        // CoAdGodAppear: a water loss with a delay of 1.5 that is then refused still waits 1.5 s
        // in CoGameOver.
        continueOfferSpent = true;
        gameOverDelay = water ? delay : 0.0f;
        co_yield Wait(1.0f);
        ShowElement(uiManager.Get(), UITYPE::MESSAGE_BALLOON, false);
        RaiseOn(uiManager.Get(), RoundEvent::PopupOpened, POPUP_TYPE::AD_GOD);
        co_return;
    }
    co_yield Wait(0.7f);
    StartOn(this, CoGameOver(water ? delay : 0.0f));
    co_yield Wait(0.3f);
    ShowElement(uiManager.Get(), UITYPE::MESSAGE_BALLOON, false);
}

// Takes up the round where GameOverCheck left it at the offer. Refusal runs the postponed game
// over; acceptance lets the figure leave in two events 0.6 s apart and then retries without the
// shutter.
ManagedCoroutine GameManager::CoAdGodAppear(bool accepted)
{
    if (!accepted)
    {
        StartOn(this, CoGameOver(gameOverDelay));
        co_return;
    }
    RaiseOn(uiManager.Get(), RoundEvent::AdGodLeaves, 0, false);
    co_yield Wait(0.6f);
    RaiseOn(uiManager.Get(), RoundEvent::AdGodLeaves, 0, true);
    StartOn(this, CoRetry());
}

ManagedCoroutine GameManager::CoRetry()
{
    // The wind's area goes off before the wait, so it is already off when the ball is put back.
    stageManager->DisableWindZone();
    co_yield Wait(0.5f);
    stageManager->ResetBall();
}

ManagedCoroutine GameManager::CoShutter()
{
    Ref<VeltoEngine::GameObject> shutter = shutterImage->get_gameObject();
    shutter->SetActive(true);
    VeltoEngine::Color color(1, 1, 1, 0);
    // Ten steps of 0.1 with 0.03 s between them cover the view in about 0.3 s.
    while (color.a < 1.0f)
    {
        color.a += 0.1f;
        shutterImage->set_color(color);
        co_yield Wait(0.03f);
    }
    // The clouds are moved while the shutter is opaque; placing them earlier or later would show
    // them jump.
    cloudManager->PlaceClouds();
    co_yield Wait(0.1f);
    while (color.a > 0.0f)
    {
        color.a -= 0.1f;
        shutterImage->set_color(color);
        co_yield Wait(0.03f);
    }
    shutter->SetActive(false);
}

// Closes the round. The score is reported only if it beat the old best, and the play count is
// stored before the first wait, so leaving during the delay does not lose the game just finished.
ManagedCoroutine GameManager::CoGameOver(float delay)
{
    if (isNewBest)
        GameNetworkManager::ReportScore(score);
    RaiseRoundEvent(RoundEvent::GameCounted);
    const int32_t plays = PlayerPrefs::GetInt(S(kPrefPlayCount), 0) + 1;
    PlayerPrefs::SetInt(S(kPrefPlayCount), plays);
    // Switched off before the delay, so the ball's collider takes no part in contacts while the
    // round is ending.
    ballManager->ballCollider->set_enabled(false);
    co_yield Wait(delay);
    RoundEventArgs over;
    over.screens = uiManager.Get();
    over.flag = true;
    RaiseRoundEvent(RoundEvent::RoundOver, over);
    OPAnalytics::SendGameOver(stageManager->currentGround, PlayerPrefs::GetInt(S(kPrefWind), 0), over.costume);
    co_yield Wait(1.0f);
    // plays already includes this game: the first ever finished gives 1 and shows no snapshot, the
    // second gives 2 and does.
    if (plays >= 2)
    {
        RoundEventArgs args;
        args.snapshot = snapshot.Get();
        RaiseRoundEvent(RoundEvent::BestSnapshotShown, args);
    }
}

ManagedCoroutine GameManager::CoRenewScoreLabel()
{
    // Lets one frame pass before the balloon is shown.
    co_yield nullptr;
    ShowElement(uiManager.Get(), UITYPE::MESSAGE_BALLOON, true);
    co_yield Wait(1.0f);
    ShowElement(uiManager.Get(), UITYPE::MESSAGE_BALLOON, false);
}

ManagedCoroutine GameManager::CoCameraShake()
{
    const Vector3 start = cameraTransform->get_position();
    // The offsets add up to zero: from x = 0 the camera goes to -0.05, 0.05, -0.05, 0.05 and back
    // to 0. The last step assigns the start position itself instead of adding, so rounding cannot
    // leave the camera slightly off.
    const float steps[5][2] = {{-0.05f, -0.05f}, {0.1f, 0.1f}, {-0.1f, -0.1f}, {0.1f, 0.1f}, {-0.05f, -0.05f}};
    Vector3 p = start;
    for (int i = 0; i < 5; ++i)
    {
        p = i == 4 ? start : Vector3(p.x + steps[i][0], p.y + steps[i][1], p.z);
        cameraTransform->set_position(p);
        if (i < 4)
            co_yield Wait(0.03f);
    }
    cameraMovementManager->shaken = true;
    cameraMovementManager->following = false;
}

void GameManager::CameraShake() { StartOn(this, CoCameraShake()); }

// kind selects the labels: 3 brings in B alone, 2 brings in A and then B 0.2 s later, and any
// other value A alone. Hiding ignores kind and sends both away, B 0.3 s after A.
ManagedCoroutine GameManager::CoSetLabel(bool show, int32_t kind)
{
    if (!show)
    {
        labelAnimatorA->SetTrigger(S(kLeave));
        co_yield Wait(0.3f);
        labelAnimatorB->SetTrigger(S(kLeave));
        co_return;
    }
    (kind == 3 ? labelAnimatorB : labelAnimatorA)->SetTrigger(S(kAppear));
    Sound(Sfx::ResultLabel);
    if (kind == 2)
    {
        co_yield Wait(0.2f);
        labelAnimatorB->SetTrigger(S(kAppear));
        Sound(Sfx::ResultLabel);
    }
    co_yield Wait(0.4f);
    RaiseOn(uiManager.Get(), RoundEvent::PlayModeShown, UI_ANIM_TYPE::LABEL);
    co_yield Wait(0.5f);
    // Recording stops only here, after the label has appeared and the waits have passed, so the
    // clip still contains the result.
    if (ClipshareSDK::IsRecording())
    {
        ClipshareSDK::StopRecording();
        ShowElement(uiManager.Get(), UITYPE::RECORDING_MARK, false);
    }
}

void GameManager::ReloadGameScene()
{
    // Saving comes first because loading the level replaces this scene and its manager. The
    // cleared marker then makes the next Start open a new stage rather than continue the old one.
    RaiseRoundEvent(RoundEvent::SaveWanted);
    PlayerPrefs::SetString(S(kPrefContinue), S(""));
    VeltoEngine::Application::LoadLevel(S(kPlayScene));
}

void GameManager::AddCoins(int32_t amount)
{
    // The amount is added as given, with no lower limit, so a caller that passes a negative one
    // must know that the balance covers it.
    coins += amount;
    RaiseOn(uiManager.Get(), RoundEvent::CoinsShown, coins);
}

void GameManager::SetGiftCountText(int32_t count) { RaiseOn(uiManager.Get(), RoundEvent::GiftCountShown, count); }

// Stores the ground and the score only. Resuming also depends on the continue marker and the wind
// preference, which are not written here.
void GameManager::SaveStageState()
{
    PlayerPrefs::SetInt(S(kPrefSavedGround), stageManager->currentGround);
    PlayerPrefs::SetInt(S(kPrefSavedScore), score);
}

void GameManager::AttachBadge(Ref<VeltoEngine::GameObject> parent, float x, float y, float z)
{
    RoundEventArgs args;
    args.screens = uiManager.Get();
    args.object = parent;
    args.position = Vector3(x, y, z);
    RaiseRoundEvent(RoundEvent::BadgeAttached, args);
}

// Puts the four bounds at the middles of the screen's edges, in the order top, bottom, left,
// right. On a 1080 by 1920 screen the points are (540, 1920), (540, 0), (0, 960) and (1080, 960).
// screenBounds needs at least four entries in that order, and TrajectoryManager's instance must
// exist.
void GameManager::PlaceScreenBounds()
{
    const int32_t w = GameScreenWidth(), h = GameScreenHeight();
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    const Vector3 points[4] = {Vector3((float)(w / 2), (float)h, 0), Vector3((float)(w / 2), 0, 0),
                               Vector3(0, (float)(h / 2), 0), Vector3((float)w, (float)(h / 2), 0)};
    for (int i = 0; i < 4; ++i)
        (*screenBounds)[i]->get_transform()->set_position(camera->ScreenToWorldPoint(points[i]));
    // Only two edges are active at a time: bottom and left for push aiming, top and right
    // otherwise. A change of pushAim takes effect here at the next call.
    const bool push = TrajectoryManager::instance->pushAim;
    (*screenBounds)[1]->SetActive(push);
    (*screenBounds)[2]->SetActive(push);
    (*screenBounds)[0]->SetActive(!push);
    (*screenBounds)[3]->SetActive(!push);
}

void GameManager::InitClipshare() { ClipshareSDK::SetFaceCamPreview(true, 0, 55); }

void GameManager::CreateCaptureTexture()
{
    // Sized from the screen at this moment; a later change of screen size does not resize it. The
    // texture is made even when there is no capture camera to draw into it.
    captureTexture = ManagedNew<VeltoEngine::RenderTexture>(GameScreenWidth(), GameScreenHeight(), 24,
                                                            (VeltoEngine::RenderTextureFormat)0);
    if (captureCamera)
        captureCamera->set_targetTexture(captureTexture);
}

namespace
{
// Each string is tied by hand to its member, so renaming a member in C++ leaves the registered
// name as it was. A new field or method stays out of this registration until it is added here; the
// coroutines and SaveRound are not in the list.
ManagedClassRegistration<GameManager, VeltoEngine::MonoBehaviour> s_GameManager(
    GameLiterals::kGameImage, "", "GameManager", [](ManagedClassBuilder<GameManager>& c) {
        c.Field("cameraTransform", &GameManager::cameraTransform)
            .Field("persistentPrefab", &GameManager::persistentPrefab)
            .Field("uiManager", &GameManager::uiManager)
            .Field("stageManager", &GameManager::stageManager)
            .Field("cloudManager", &GameManager::cloudManager)
            .Field("cameraMovementManager", &GameManager::cameraMovementManager)
            .Field("playerManager", &GameManager::playerManager)
            .Field("ballManager", &GameManager::ballManager)
            .Field("snapshot", &GameManager::snapshot)
            .Field("screenBounds", &GameManager::screenBounds)
            .Field("shutterImage", &GameManager::shutterImage)
            .Field("holeAnimation", &GameManager::holeAnimation)
            .Field("holeClip", &GameManager::holeClip)
            .Field("specialHoleClip", &GameManager::specialHoleClip)
            .Field("labelAnimatorA", &GameManager::labelAnimatorA)
            .Field("labelAnimatorB", &GameManager::labelAnimatorB)
            .Field("ballReady", &GameManager::ballReady)
            .Field("windTutorialOpen", &GameManager::windTutorialOpen)
            .Field("popupActive", &GameManager::popupActive)
            .Field("ballInPlay", &GameManager::ballInPlay)
            .Field("score", &GameManager::score)
            .Field("bestScore", &GameManager::bestScore)
            .Field("coins", &GameManager::coins)
            .Field("isNewBest", &GameManager::isNewBest)
            .Field("gameActive", &GameManager::gameActive)
            .Field("lives", &GameManager::lives)
            .Field("lifeAdUsed", &GameManager::lifeAdUsed)
            .Field("gameOverChecking", &GameManager::gameOverChecking)
            .Field("captureCamera", &GameManager::captureCamera)
            .Field("captureTexture", &GameManager::captureTexture)
            .Field("continueOfferSpent", &GameManager::continueOfferSpent)
            .Field("gameOverDelay", &GameManager::gameOverDelay)
            .Field("newBestCelebrated", &GameManager::newBestCelebrated)
            .StaticField("instance", &GameManager::instance)
            .StaticField("firstRun", &GameManager::firstRun)
            .Method("Awake", &GameManager::Awake)
            .Method("Start", &GameManager::Start)
            .Method("OnDestroy", &GameManager::OnDestroy)
            .Method("OnApplicationPause", &GameManager::OnApplicationPause)
            .Method("OnApplicationQuit", &GameManager::OnApplicationQuit)
            .Method("OnHoleIn", &GameManager::OnHoleIn)
            .Method("GetCoin", &GameManager::GetCoin)
            .Method("CameraShake", &GameManager::CameraShake)
            .Method("ReloadGameScene", &GameManager::ReloadGameScene)
            .Method("AddCoins", &GameManager::AddCoins)
            .Method("SaveStageState", &GameManager::SaveStageState)
            .Method("PlaceScreenBounds", &GameManager::PlaceScreenBounds);
    });
} // namespace

VELTO_GAME_UNIT(GameManager)
