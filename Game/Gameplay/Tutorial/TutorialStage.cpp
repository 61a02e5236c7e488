// The tutorial's shot, failure watcher, camera, dwarfs, grounds and clouds.
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <utility>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallSteps.h"
#include "Game/Gameplay/CameraSteps.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/FailCheckMachine.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
// The third of the three grounds side by side.
constexpr int32_t kLastGround = 2;
} // namespace

// ---- TPuttingManager ----

void TPuttingManager::StartPutting(float fx, float fy) { StartOn(this, CoPutting(fx, fy)); }

// Plays the swing first and launches the ball after the wait that belongs to that swing. All
// per-shot state is reset after the wait, so until then the managers still hold the values of the
// shot before.
ManagedCoroutine TPuttingManager::CoPutting(float fx, float fy)
{
    // One classification supplies the trigger, the wait and the sound, so the three stay matched
    // for a given force.
    const RoundRules::ShotClass shot = RoundRules::ClassifyShot(fx, fy);
    playerManager->SetAnimTrigger(shot.trigger);
    co_yield Wait(shot.wait);
    Sound(shot.sound);
    ballTrail->StartTrail();
    Sound(Sfx::TutorialShot);
    // An impulse changes the velocity at once and does not depend on the frame's length, so the
    // same drag gives the same launch at any frame rate.
    ballBody->AddForce(Vector2(fx, fy), VeltoEngine::ForceMode2D::Impulse);
    StartOn(this, CoSplatterEffect(fx, fy));
    // Must be set before the two watchers below are started: CoSlowZoomCheck tests it before its
    // first wait and would end at once on false, and CoCheckBallHeight tests it one frame later.
    trajectoryManager->shotInFlight = true;
    StartOn(dwarfManager, dwarfManager->CoSlowZoomCheck());
    // Ends a follow left over from aiming or an earlier zoom. CoCameraMovement sees the flag on
    // its next step and turns to the way home, unless a new follow starts first.
    cameraMovementManager->following = false;
    StartOn(cameraMovementManager, cameraMovementManager->CoCheckBallHeight());
    // Each shot starts as a possible perfect one. CoNextField reads this flag when the hole is
    // made, to choose the longer wait.
    ballManager->perfectWindow = true;
    ballManager->collidedOnce = false;
    ballManager->splatCount = 0;
    ballManager->waterCount = 0;
    // Started last, so the watcher begins on a ball that already has its impulse and with the
    // counters above cleared.
    failCheckMachine->StartCheck();
}

// Shows one splatter picture for a second. It runs as its own coroutine, so CoPutting does not
// wait for it.
ManagedCoroutine TPuttingManager::CoSplatterEffect(float fx, float fy)
{
    // The chosen object is kept in a local across the wait, so the picture hidden is the one that
    // was shown.
    Ref<VeltoEngine::GameObject> shown = BallSteps::SplatterPicture(*this, fx, fy);
    shown->SetActive(true);
    co_yield Wait(1.0f);
    shown->SetActive(false);
}

// ---- TFailCheckMachine ----

void TFailCheckMachine::DebugLog(const char* text)
{
    // The text becomes a managed string only when logging is switched on, so a silent watcher
    // allocates nothing here.
    if (debugLog)
        VeltoEngine::Debug::Log(Ref<ManagedObject>(S(text).Get()));
}

void TFailCheckMachine::StartCheck()
{
    FailCheck::Start(*this, [this](const char* line) { DebugLog(line); });
}

void TFailCheckMachine::StopCheck()
{
    FailCheck::Stop(*this, [this](const char* line) { DebugLog(line); });
}

// Not a coroutine itself: it returns the one FailCheck::Check makes, with this scene's failure
// action plugged in. The lambdas capture the component and no locals, because they are called
// after this function has returned. The retry is started on the ball manager with delay 0, so it
// runs as that object's coroutine and not as the watcher's.
ManagedCoroutine TFailCheckMachine::CoMachineCheck(float interval)
{
    // A failed shot is a retry of the step.
    return FailCheck::Check(this, interval, [this](const char* line) { DebugLog(line); },
                            [this] { StartOn(ballManager, ballManager->CoRetry(0.0f)); });
}

// ---- TCameraMovementManager ----

void TCameraMovementManager::Start() { CameraSteps::TakeCamera(*this); }

// Takes the target and the camera size to reach. CoSetDwarfShout calls it with the ground's wind
// point and the dwarfs' zoom size.
void TCameraMovementManager::FollowTarget(Ref<VeltoEngine::Transform> target, float size)
{
    CameraSteps::FollowTarget(*this, target, size);
}

// Polls while the shot is in flight, one frame plus 0.1 s between looks, by starting a fresh copy
// of itself. It ends when the shot is over or when FollowHighBall reports true.
ManagedCoroutine TCameraMovementManager::CoCheckBallHeight()
{
    co_yield nullptr;
    if (!trajectoryManager->shotInFlight)
        co_return;
    co_yield Wait(0.1f);
    if (!CameraSteps::FollowHighBall(*this))
        StartOn(this, CoCheckBallHeight());
}

// Makes one camera step per frame and starts itself again while following holds. Clearing that
// flag is how other code ends a follow; this coroutine then hands over to CoSetDefaultCamera.
ManagedCoroutine TCameraMovementManager::CoCameraMovement()
{
    co_yield nullptr;
    // The step comes before the flag is tested, so the camera makes one more move toward the
    // target after following was cleared.
    CameraSteps::MoveTowardTarget(*this);
    if (following)
    {
        StartOn(this, CoCameraMovement());
        co_return;
    }
    // The way home keeps the configured return speed whatever the follow was for.
    highBallView = aimView = false;
    StartOn(this, CoSetDefaultCamera());
}

// Makes one step home per frame until StepHome reports that the camera has arrived.
ManagedCoroutine TCameraMovementManager::CoSetDefaultCamera()
{
    co_yield nullptr;
    // A follow that began meanwhile takes the camera over. Without this exit two coroutines would
    // pull it in different directions each frame.
    if (following)
        co_return;
    if (!CameraSteps::StepHome(*this))
        StartOn(this, CoSetDefaultCamera());
}

// ---- TDwarfManager ----

void TDwarfManager::Start() { defaultSize = mainCamera->get_orthographicSize(); }

// Looks at the ball every 0.1 s during a shot and zooms once, at the first look where
// BallAwayFromStart is false. It has no wait before the flag test, so the caller must set
// shotInFlight first.
ManagedCoroutine TDwarfManager::CoSlowZoomCheck()
{
    if (!trajectoryManager->shotInFlight)
        co_return;
    const Vector3 ball = ballTransform->get_position();
    // The start point is read anew at each look, because it hangs on the current ground.
    if (DwarfSteps::BallAwayFromStart(ball, stageManager->CurrentGround()->startPoint->get_position()))
    {
        co_yield Wait(0.1f);
        StartOn(this, CoSlowZoomCheck());
        co_return;
    }
    DwarfSteps::ZoomOnSlowBall(*this);
}

// Points the camera at the current ground's wind point, shows the shout there and hides it after 3
// s.
ManagedCoroutine TDwarfManager::CoSetDwarfShout()
{
    // Read once, before the wait. After a perfect hole CoNextField raises currentGround at 2.5 s,
    // while these 3 s are still running, so the ground must not be looked up again afterwards.
    Ref<VeltoEngine::Transform> windPoint = stageManager->CurrentGround()->windPoint;
    cameraMovementManager->FollowTarget(windPoint, zoomSize);
    DwarfSteps::Shout(*this, windPoint);
    co_yield Wait(3.0f);
    shoutObject->SetActive(false);
    co_yield nullptr;
}

// ---- TStageManager ----

Ref<GroundInfo> TStageManager::CurrentGround() { return (*grounds)[currentGround]; }

// Sets the figure and the ball's next spot from the current ground's tee, and the ball itself when
// asked. With a tee at (-6, -2, 0) the figure stands at (-6, -2, 1) and ballSpot becomes (-6,
// -1.5, 0).
void TStageManager::PlaceAtTee(bool moveBall)
{
    // A world position, so it is right only once the field root has stopped moving.
    const Vector3 tee = CurrentGround()->teePoint->get_position();
    if (moveBall)
        ballManager->get_transform()->set_position(tee);
    // One unit further in z keeps the figure behind the ball as seen from a camera at negative z.
    playerManager->get_transform()->set_position(tee + Vector3(0, 0, 1));
    ballSpot = tee + Vector3(0, 0.5f, 0);
}

void TStageManager::Init() { PlaceAtTee(true); }

// Returns the ball to the spot PlaceAtTee stored, so that must have run for the current ground
// before.
void TStageManager::ResetBall()
{
    BallSteps::PutOnSpot(*ballManager, ballManager->body, ballGravityScale, ballSpot);
    // Full white at full alpha undoes any tint or fade the sprite picked up during the last shot.
    ballManager->ballSprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
    trajectoryManager->SwapDotSet();
}

Vector3 TStageManager::GetStartPosition() { return CurrentGround()->startPoint->get_position(); }

// Runs after a hole: waits, moves currentGround on, slides the next ground in and starts the next
// step. After the last ground it skips the slide and goes straight to the closing step.
ManagedCoroutine TStageManager::CoNextField()
{
    // A perfect hole leaves the dwarfs their time.
    co_yield Wait(ballManager->perfectWindow ? 2.5f : nextFieldDelay);
    trajectoryManager->ResetGuides();
    // The index before the increment decides the branch: leaving ground 2 sets currentGround to 3,
    // one past the last ground. That path returns before PlaceAtTee, which would look up a ground
    // with that index.
    const int32_t left = currentGround;
    currentGround += 1;
    // Releases the camera from the follow that the dwarf's shout may have started, so it is on its
    // way home during the slide.
    cameraMovementManager->following = false;
    if (left >= kLastGround)
    {
        co_yield Wait(1.0f);
        TutorialManager::instance->NextStep();
        co_return;
    }
    playerManager->ApplyColor();
    Ref<VeltoEngine::Transform> root = fieldRoot->get_transform();
    Vector3 position = root->get_position();
    // Relative to where the root stands now: the first slide aims at -20, the second at 20 less
    // than where the first one stopped.
    const float target = position.x - 20.0f;
    // The root covers a share of the remaining distance each frame, so it would approach the
    // target without quite reaching it; the 0.05 limit ends the loop. At 60 frames a second a 20
    // unit slide takes about 100 frames. The root is not snapped to the target afterwards.
    while (std::fabs(target - position.x) > 0.05f)
    {
        position.x = VeltoEngine::Mathf::Lerp(position.x, target, VeltoEngine::Time::get_deltaTime() * 3.5f);
        root->set_position(position);
        co_yield nullptr;
        position = root->get_position();
    }
    // Has to follow the slide, because the tee moves with the root. Reading its real position also
    // absorbs the remainder of up to 0.05. The ball is left alone here; only its next spot is set.
    PlaceAtTee(false);
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    playerManager->SetAnimTrigger(PlayerTrigger::Walk);
    StartOn(playerManager, playerManager->CoSetVisiblePlayer());
    // Gives the walk a second before the next step's timeline begins.
    co_yield Wait(1.0f);
    TutorialManager::instance->NextStep();
}

// ---- TCloudManager ----

void TCloudManager::StartClouds()
{
    using VeltoEngine::Random;
    // Cloud 0 has a row of its own and may start anywhere across it. Clouds 1 and 2 share the row
    // at 3.8, so each gets one half and they do not start on top of each other.
    const float upperX[3] = {Random::Range(-9.0f, 9.0f), Random::Range(-9.0f, 0.0f), Random::Range(0.0f, 9.0f)};
    const float upperY[3] = {1.9f, 3.8f, 3.8f};
    for (int32_t i = 0; i < 3; ++i)
        (*upperClouds)[i]->set_position(Vector3(upperX[i], upperY[i], 11.0f));
    (*lowerClouds)[0]->set_position(Vector3(-5.5f, 0.0f, 11.0f));
    (*lowerClouds)[1]->set_position(Vector3(5.5f, 0.0f, 11.0f));
    // Started after the placing, so the first drift step works from the start positions. The loop
    // has no end, so a second call would add a second drift.
    StartOn(this, CoCloudMove());
}

ManagedCoroutine TCloudManager::CoCloudMove()
{
    // One drift step every 0.05 s for the life of the scene.
    for (;;)
    {
        co_yield Wait(0.05f);
        // The upper row moves twice as far per step as the lower one, at most 0.4 against 0.2
        // units a second. The pairs copy the array references, not the arrays, so the scene's own
        // clouds are moved.
        for (auto [clouds, step] : {std::pair{upperClouds, -0.02f}, std::pair{lowerClouds, -0.01f}})
            for (int32_t i = 0; i < clouds->get_Length(); ++i)
            {
                Ref<VeltoEngine::Transform> cloud = (*clouds)[i];
                Vector3 p = cloud->get_position();
                p.x += step;
                // Re-entry is at 11.0, inside the 11.5 limit, so a wrapped cloud is not sent
                // straight back. For example -11.49 - 0.02 = -11.51 becomes 11.0. Both steps are
                // negative, so the right-hand case catches a cloud that was placed too far right.
                if (p.x < -11.5f)
                    p.x = 11.0f;
                else if (p.x > 11.5f)
                    p.x = -11.0f;
                cloud->set_position(p);
            }
    }
}

namespace
{
using VeltoEngine::MonoBehaviour;
// The names given here are what the scene data and the engine know the members by, so renaming a
// C++ member must leave its string unchanged.
ManagedClassRegistration<TPuttingManager, MonoBehaviour> s_TPutting(
    kGameImage, "", "TPuttingManager", [](ManagedClassBuilder<TPuttingManager>& c) {
        c.Field("ballBody", &TPuttingManager::ballBody)
            .Field("stageManager", &TPuttingManager::stageManager)
            .Field("ballManager", &TPuttingManager::ballManager)
            .Field("trajectoryManager", &TPuttingManager::trajectoryManager)
            .Field("playerManager", &TPuttingManager::playerManager)
            .Field("dwarfManager", &TPuttingManager::dwarfManager)
            .Field("cameraMovementManager", &TPuttingManager::cameraMovementManager)
            .Field("failCheckMachine", &TPuttingManager::failCheckMachine)
            .Field("ballTrail", &TPuttingManager::ballTrail)
            .Field("splatterSmall", &TPuttingManager::splatterSmall)
            .Field("splatterMedium", &TPuttingManager::splatterMedium)
            .Field("splatterLarge", &TPuttingManager::splatterLarge)
            .Method("StartPutting", &TPuttingManager::StartPutting)
            .Method("CoPutting", &TPuttingManager::CoPutting)
            .Method("CoSplatterEffect", &TPuttingManager::CoSplatterEffect);
    });
ManagedClassRegistration<TFailCheckMachine, MonoBehaviour> s_TFail(
    kGameImage, "", "TFailCheckMachine", [](ManagedClassBuilder<TFailCheckMachine>& c) {
        // Stored data is read in this order. Keep the order equal to the members' layout and, for
        // the fields it shares with FailCheckMachine, equal to the order there.
        c.Field("stageManager", &TFailCheckMachine::stageManager)
            .Field("ballManager", &TFailCheckMachine::ballManager)
            .Field("ballTransform", &TFailCheckMachine::ballTransform)
            .Field("ballBody", &TFailCheckMachine::ballBody)
            .Field("checking", &TFailCheckMachine::checking)
            .Field("referencePoint", &TFailCheckMachine::referencePoint)
            .Field("debugLog", &TFailCheckMachine::debugLog)
            .Field("checkInterval", &TFailCheckMachine::checkInterval)
            .Field("awayLimit", &TFailCheckMachine::awayLimit)
            .Field("stillLimit", &TFailCheckMachine::stillLimit)
            .Field("stuckLimit", &TFailCheckMachine::stuckLimit)
            .Field("lastDistance", &TFailCheckMachine::lastDistance)
            .Field("awayCount", &TFailCheckMachine::awayCount)
            .Field("stillCount", &TFailCheckMachine::stillCount)
            .Field("lastPosition", &TFailCheckMachine::lastPosition)
            .Field("stuckCount", &TFailCheckMachine::stuckCount)
            .Method("StartCheck", &TFailCheckMachine::StartCheck)
            .Method("StopCheck", &TFailCheckMachine::StopCheck)
            .Method("CoMachineCheck", &TFailCheckMachine::CoMachineCheck);
    });
ManagedClassRegistration<TCameraMovementManager, MonoBehaviour> s_TCamera(
    kGameImage, "", "TCameraMovementManager", [](ManagedClassBuilder<TCameraMovementManager>& c) {
        c.Field("mainCamera", &TCameraMovementManager::mainCamera)
            .Field("ballTransform", &TCameraMovementManager::ballTransform)
            .Field("trajectoryManager", &TCameraMovementManager::trajectoryManager)
            .Field("followSpeed", &TCameraMovementManager::followSpeed)
            .Field("returnSpeed", &TCameraMovementManager::returnSpeed)
            .Field("defaultSize", &TCameraMovementManager::defaultSize)
            .Field("cameraTransform", &TCameraMovementManager::cameraTransform)
            .Field("following", &TCameraMovementManager::following)
            .Field("highBallView", &TCameraMovementManager::highBallView)
            .Field("aimView", &TCameraMovementManager::aimView)
            .Field("targetPosition", &TCameraMovementManager::targetPosition)
            .Field("newPosition", &TCameraMovementManager::newPosition)
            .Field("followTarget", &TCameraMovementManager::followTarget)
            .Field("targetSize", &TCameraMovementManager::targetSize)
            .Method("Start", &TCameraMovementManager::Start)
            .Method("FollowTarget", &TCameraMovementManager::FollowTarget)
            .Method("CoCheckBallHeight", &TCameraMovementManager::CoCheckBallHeight)
            .Method("CoCameraMovement", &TCameraMovementManager::CoCameraMovement)
            .Method("CoSetDefaultCamera", &TCameraMovementManager::CoSetDefaultCamera);
    });
ManagedClassRegistration<TDwarfManager, MonoBehaviour> s_TDwarf(kGameImage, "", "TDwarfManager", [](ManagedClassBuilder<TDwarfManager>& c) {
    c.Field("mainCamera", &TDwarfManager::mainCamera)
        .Field("stageManager", &TDwarfManager::stageManager)
        .Field("cameraMovementManager", &TDwarfManager::cameraMovementManager)
        .Field("trajectoryManager", &TDwarfManager::trajectoryManager)
        .Field("ballTransform", &TDwarfManager::ballTransform)
        .Field("ballBody", &TDwarfManager::ballBody)
        .Field("shoutObject", &TDwarfManager::shoutObject)
        .Field("shoutAnimator", &TDwarfManager::shoutAnimator)
        .Field("dwarfAnimators", &TDwarfManager::dwarfAnimators)
        .Field("defaultSize", &TDwarfManager::defaultSize)
        .Field("zoomSize", &TDwarfManager::zoomSize)
        .Method("Start", &TDwarfManager::Start)
        .Method("CoSlowZoomCheck", &TDwarfManager::CoSlowZoomCheck)
        .Method("CoSetDwarfShout", &TDwarfManager::CoSetDwarfShout);
});
// The private steps of a move, CurrentGround and PlaceAtTee, are called from C++ alone and are not
// registered.
ManagedClassRegistration<TStageManager, MonoBehaviour> s_TStage(kGameImage, "", "TStageManager", [](ManagedClassBuilder<TStageManager>& c) {
    c.Field("playerManager", &TStageManager::playerManager)
        .Field("ballManager", &TStageManager::ballManager)
        .Field("trajectoryManager", &TStageManager::trajectoryManager)
        .Field("cameraMovementManager", &TStageManager::cameraMovementManager)
        .Field("grounds", &TStageManager::grounds)
        .Field("fieldRoot", &TStageManager::fieldRoot)
        .Field("currentGround", &TStageManager::currentGround)
        .Field("nextFieldDelay", &TStageManager::nextFieldDelay)
        .Field("ballSpot", &TStageManager::ballSpot)
        .Field("ballGravityScale", &TStageManager::ballGravityScale)
        .Method("Init", &TStageManager::Init)
        .Method("ResetBall", &TStageManager::ResetBall)
        .Method("GetStartPosition", &TStageManager::GetStartPosition)
        .Method("CoNextField", &TStageManager::CoNextField);
});
ManagedClassRegistration<TCloudManager, MonoBehaviour> s_TClouds(kGameImage, "", "TCloudManager", [](ManagedClassBuilder<TCloudManager>& c) {
    c.Field("upperClouds", &TCloudManager::upperClouds)
        .Field("lowerClouds", &TCloudManager::lowerClouds)
        .Method("StartClouds", &TCloudManager::StartClouds)
        .Method("CoCloudMove", &TCloudManager::CoCloudMove);
});
} // namespace

VELTO_GAME_UNIT(TutorialStage)
