// The input API in the running player: an input script's drag, replayed by the display link's
// frames, reaches scripts through Input.GetTouch with the script's positions and phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ControllerTestSupport.h"
#include "Classes/InputDevices.h"
#include "Classes/TouchTable.h"
#include "Platform/Shell/InputScript.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "ScriptApi/Input/Input.h"

namespace
{
struct SeenTouch
{
    int count;
    int phase;
    float x, y;
    float timeDelta;
    double clock;
};

// Runs display-link frames until the input poll has run the frame after `frame`, and gives what
// a script read through the input API once each frame ran.
std::vector<SeenTouch> RunFramesReadingTouches(int firstFrame, int frameCount)
{
    ShellRunLoop& loop = Harness().application->GetRunLoop();
    std::vector<SeenTouch> seen;
    int last = GetInputFrameIndex();
    for (int turn = 0; turn < 400 && GetInputFrameIndex() < firstFrame + frameCount; ++turn)
    {
        loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
        loop.RunTurn();
        if (GetInputFrameIndex() == last)
            continue;
        last = GetInputFrameIndex();
        if (last - 1 < firstFrame)
            continue;
        SeenTouch touch{VeltoEngine::Input::get_touchCount(), -1, 0, 0, 0, loop.Now()};
        if (touch.count > 0)
        {
            const VeltoEngine::Touch first = VeltoEngine::Input::GetTouch(0);
            touch.phase = int(first.get_phase());
            touch.x = first.get_position().x;
            touch.y = first.get_position().y;
            ::Touch native;
            if (GetTouch(0, native))
                touch.timeDelta = native.timeDelta;
        }
        seen.push_back(touch);
    }
    return seen;
}
}

TEST(ScriptInputPlayerTest, ADragFromTheInputScriptReachesScriptsFrameByFrame)
{
    ShellApplication& application = *Harness().application;
    if (application.GetState() != ShellAppState::Active)
        application.Send(ShellEvent::Activate);
    SetPlayerPause(kPlayerRunning);

    // The drag of docs/InputScript.md, from the next frame the player runs.
    const int base = GetInputFrameIndex() + 1;
    const struct
    {
        int frame;
        const char* phase;
        float x, y;
    } drag[] = {
        {0, "began", 160, 400}, {1, "moved", 150, 420}, {2, "moved", 140, 440}, {3, "stationary", 140, 440},
        {5, "ended", 140, 440},
    };
    std::string text;
    for (const auto& line : drag)
        text += std::to_string(base + line.frame) + " touch 0 " + line.phase + " " + std::to_string(line.x) + " " +
                std::to_string(line.y) + "\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
    SetInputScript(script);
    const std::vector<SeenTouch> seen = RunFramesReadingTouches(base, 7);
    ClearInputScript();

    ASSERT_EQ(seen.size(), 7u);
    // Frame 4 has no event: the finger is still down and stationary. After the end, no touch.
    const struct
    {
        int count, phase;
        float x, y;
    } expected[] = {
        {1, kTouchBegan, 160, 400},      {1, kTouchMoved, 150, 420}, {1, kTouchMoved, 140, 440},
        {1, kTouchStationary, 140, 440}, {1, kTouchStationary, 140, 440}, {1, kTouchEnded, 140, 440},
        {0, -1, 0, 0},
    };
    for (size_t frame = 0; frame < seen.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_EQ(seen[frame].count, expected[frame].count);
        EXPECT_EQ(seen[frame].phase, expected[frame].phase);
        if (expected[frame].count == 0)
            continue;
        const Vector2f pixels = ViewPointToScreenPixels(GetTouchMainView(), expected[frame].x, expected[frame].y);
        EXPECT_FLOAT_EQ(seen[frame].x, pixels.x);
        EXPECT_FLOAT_EQ(seen[frame].y, pixels.y);
        // A move's time is measured on the shell clock that runs the frames.
        if (expected[frame].phase == kTouchMoved)
        {
            EXPECT_NEAR(seen[frame].timeDelta, seen[frame].clock - seen[frame - 1].clock, 1e-5);
        }
    }
    EXPECT_EQ(VeltoEngine::Input::get_touches()->get_Length(), 0);
}
