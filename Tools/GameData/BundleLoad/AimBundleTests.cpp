// A shot in the running play scene is the drag's, not the frame rate's: the same press, moves and
// release (as a window delivers them, at their own times) at 60 and at 20 frames a second land the
// ball at the same point.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Classes/DisplayLink.h"
#include "Classes/VeltoAppController.h"
#include "Game/GameLiterals.h"
#include "Game/Gameplay/BallManager.h"
#include "Platform/Managed/ManagedRegistration.h"
#include "Platform/Shell/ShellTouch.h"
#include "ScriptApi/Physics/Physics.h"
#include "Tools/GameData/BundleLoad/BundleLoadSupport.h"

using namespace bundleload;
using namespace Golf;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// Where the ball first meets something once it has left the tee.
struct LandingProbe : VeltoEngine::MonoBehaviour
{
    static inline bool flying = false, landed = false;
    static inline Vector3 at = Vector3(0, 0, 0);
    void OnCollisionEnter2D(Ref<VeltoEngine::Collision2D>)
    {
        if (!flying || landed)
            return;
        landed = true;
        at = get_transform()->get_position();
    }
};
ManagedClassRegistration<LandingProbe, VeltoEngine::MonoBehaviour> s_LandingProbe(
    GameLiterals::kGameImage, "", "LandingProbe",
    [](ManagedClassBuilder<LandingProbe>& c) { c.Method("OnCollisionEnter2D", &LandingProbe::OnCollisionEnter2D); });

struct TouchEvent
{
    double time;
    int phase;
    float x, y;
};

// A drag back from the field's press point, still moving when it is let go.
std::vector<TouchEvent> Drag()
{
    std::vector<TouchEvent> events = {{0, kShellTouchBegan, 160, 400}};
    for (int i = 1; i <= 27; ++i)
        events.push_back({i / 60.0, kShellTouchMoved, 160.0f - 0.8f * float(i), 400.0f + 0.8f * float(i)});
    events.push_back({28 / 60.0, kShellTouchEnded, 160.0f - 0.8f * 28.0f, 400.0f + 0.8f * 28.0f});
    return events;
}

// The drag at a frame interval (60 / interval frames a second), and where the ball lands.
Vector3 ShotAt(int frameInterval)
{
    GetAppController()->GetDisplayLink()->SetFrameInterval(frameInterval);
    Frames(2);
    Golf::GameManager& game = *Game();
    EXPECT_TRUE(game.ballReady);
    Ref<VeltoEngine::GameObject> ball = game.ballManager->get_gameObject();
    if (!ball->GetComponent<LandingProbe>())
        ball->AddComponent<LandingProbe>();
    LandingProbe::flying = LandingProbe::landed = false;
    const Vector3 tee = ball->get_transform()->get_position();
    // Each event at its own time, as a window's would arrive between frames.
    const double start = Loop().Now();
    for (const TouchEvent& e : Drag())
    {
        while (Loop().Now() < start + e.time)
            Frames(1);
        ShellTouchSource::Shared().Deliver(0, e.phase, e.x, e.y, Loop().Now());
    }
    for (int frame = 0; frame < 600 && !LandingProbe::landed; ++frame)
    {
        Frames(1);
        if (!LandingProbe::flying && Vector3::Distance(ball->get_transform()->get_position(), tee) > 0.5f)
            LandingProbe::flying = true;
    }
    EXPECT_TRUE(LandingProbe::landed) << "the ball did not land";
    return LandingProbe::at;
}
} // namespace

TEST(AimBundle, TheSameDragLandsAlikeAtSixtyAndTwentyFramesASecond)
{
    ASSERT_NE(Game(), nullptr) << "the play scene did not start";
    StartFirstGame();
    const Vector3 tee = Game()->ballManager->get_transform()->get_position();
    const Vector3 fast = ShotAt(1);

    // The same first game again: the play scene reloaded at its title, on the same first ground.
    Ui().RestartFromResult();
    Frames(5);
    WaitForPlayScene();
    StartFirstGame();
    const Vector3 slow = ShotAt(3);

    const float carry = std::fabs(fast.x - tee.x);
    EXPECT_GT(carry, 3.0f) << "a shot off the tee";
    EXPECT_LE(Vector3::Distance(fast, slow), 0.01f * carry) << "landed at (" << fast.x << ", " << fast.y << ") and (" << slow.x
                                                             << ", " << slow.y << ")";
}
