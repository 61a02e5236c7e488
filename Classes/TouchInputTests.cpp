// The touch table's phase rules, the emulated mouse, the input script replay and the sensors.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Classes/EngineBridge.h"
#include "Classes/InputDevices.h"
#include "Classes/MotionSensors.h"
#include "Classes/ScreenManager.h"
#include "Classes/ScreenStateTestSupport.h"
#include "Classes/TouchTable.h"
#include "Classes/VeltoView.h"
#include "Platform/Shell/InputScript.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"

namespace
{
// Gives each test an empty touch table and a portrait main view of known size. Tests change a
// ShellTouch in place, send it as an event, then publish a frame and read the table.
class TouchTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetInputDevicesForTests();
        ResetIPhoneScreenStateForTests();
        ResetMotionStateForTests();
        // 320 x 480 points drawn at 640 x 960 pixels.
        ShellRect frame;
        frame.width = 320;
        frame.height = 480;
        view = std::make_shared<VeltoView>(frame, 2.0f);
        // Orientation and layout are settled before the view becomes the main view, because the
        // expected pixel positions depend on its size and scale.
        view->WillRotateToOrientation(1, 0);
        view->LayoutSubviews();
        SetInputMainView(view.get());
        SetTouchMainView(view.get());
        InitTouchInput();
        GetGUIEventManager().Clear();
        input = GetInputManagerPtr();
        // The input manager is optional here; tests that need it skip themselves when it is null.
        if (input)
        {
            input->mousePosition = Vector2f(0, 0);
            input->mouseDelta = Vector2f(0, 0);
            // Keys 323 to 325 are mouse buttons 0 to 2. A button left down by an earlier test
            // would turn an expected press or move into something else.
            for (int key = 323; key < 326; ++key)
                input->SetKeyState(key, false);
            input->NewInputFrame();
        }
    }
    void TearDown() override
    {
        // Touches are cancelled while the view they point to still exists; the fixture's members
        // are destroyed after TearDown returns.
        ShellTouchSource::Shared().CancelAll(0);
        ResetTouchTable();
        ResetInputDevicesForTests();
        GetGUIEventManager().Clear();
    }

    // A negative px or py means no movement, so the previous position is taken from x or y. A
    // previous coordinate below zero therefore cannot be passed here; set it on the returned touch
    // instead.
    std::shared_ptr<ShellTouch> Make(int phase, float x, float y, double t, float px = -1, float py = -1)
    {
        auto touch = std::make_shared<ShellTouch>();
        touch->view = view.get();
        touch->phase = phase;
        touch->x = x;
        touch->y = y;
        touch->previousX = px < 0 ? x : px;
        touch->previousY = py < 0 ? y : py;
        touch->timestamp = t;
        return touch;
    }
    // Reports one changed touch, while all lists every touch the event still holds. A tracked
    // touch left out of all counts as stale and is cancelled.
    void Send(const std::shared_ptr<ShellTouch>& t, const ShellTouchSet& all)
    {
        UpdateTouchTable(ShellTouchSet{t}, all);
    }
    Touch Only()
    {
        Touch t;
        // These are non-fatal checks, so a wrong count is reported and the caller still receives a
        // Touch.
        EXPECT_EQ(GetTouchCount(), 1);
        EXPECT_TRUE(GetTouch(0, t));
        return t;
    }

    // Declared first, so it is constructed before SetUp resets the screen state and destroyed
    // after view.
    SavedScreenState playerScreen;
    std::shared_ptr<VeltoView> view;
    InputManager* input = nullptr;
};

TEST_F(TouchTableTest, ATouchThatBeginsAndEndsInOneFrameIsBeganThenEnded)
{
    auto t = Make(kShellTouchBegan, 100, 100, 1.0);
    Send(t, {t});
    t->previousX = 100;
    t->x = 110;
    t->phase = kShellTouchMoved;
    t->timestamp = 1.01;
    Send(t, {t});
    t->previousX = 110;
    // previousX now equals x, so the ending event adds no movement to the 10 points already
    // gathered.
    t->phase = kShellTouchEnded;
    Send(t, {t});

    // All three events came before this publish. The table reports the beginning now and holds the
    // end for the next frame, so a short touch is not lost.
    PublishTouchFrame();
    Touch first = Only();
    EXPECT_EQ(first.phase, kTouchBegan);
    EXPECT_EQ(first.id, 0);
    // 10 points right at 2 pixels per point; the second event's delta accumulates.
    EXPECT_FLOAT_EQ(first.positionDelta.x, 20.0f);
    EXPECT_NEAR(first.timeDelta, 0.01f, 1e-4f);
    // x is 110 points at 2 pixels each. y counts from the bottom in position, 960 - 2 x 100 = 760,
    // while rawPosition keeps the view's points from the top.
    EXPECT_FLOAT_EQ(first.position.x, 220.0f);
    EXPECT_FLOAT_EQ(first.position.y, 960.0f - 200.0f);
    EXPECT_FLOAT_EQ(first.rawPosition.y, 100.0f);

    PublishTouchFrame();
    Touch second = Only();
    EXPECT_EQ(second.phase, kTouchEnded);
    EXPECT_FLOAT_EQ(second.positionDelta.x, 0.0f);

    // The end has been reported for one frame, so the touch is gone from the count.
    PublishTouchFrame();
    EXPECT_EQ(GetTouchCount(), 0);
    // The slot is freed by the next touch event; its identifier is reused lowest first.
    auto next = Make(kShellTouchBegan, 5, 5, 2.0);
    Send(next, {next});
    PublishTouchFrame();
    EXPECT_EQ(Only().id, 0);
}

TEST_F(TouchTableTest, PhasesAcrossFrames)
{
    auto t = Make(kShellTouchBegan, 10, 10, 1.0);
    Send(t, {t});
    PublishTouchFrame();
    EXPECT_EQ(Only().phase, kTouchBegan);

    // No event: stationary with no delta.
    PublishTouchFrame();
    EXPECT_EQ(Only().phase, kTouchStationary);
    EXPECT_FLOAT_EQ(Only().positionDelta.x, 0.0f);

    // Stationary then moved in one frame: moved.
    t->phase = kShellTouchStationary;
    t->timestamp = 1.1;
    Send(t, {t});
    t->phase = kShellTouchMoved;
    t->previousY = 10;
    t->y = 20;
    Send(t, {t});
    PublishTouchFrame();
    EXPECT_EQ(Only().phase, kTouchMoved);
    // Moving down from 10 to 20 points is 20 pixels, negative because pixel y grows upwards.
    EXPECT_FLOAT_EQ(Only().positionDelta.y, -20.0f);

    // A second finger takes slot 1; cancelling the first leaves the second.
    auto u = Make(kShellTouchBegan, 200, 200, 1.2);
    Send(u, {t, u});
    t->phase = kShellTouchCancelled;
    // The cancelled touch is still listed in the event, so this tests its own phase and not the
    // stale-touch rule.
    Send(t, {t, u});
    PublishTouchFrame();
    ASSERT_EQ(GetTouchCount(), 2);
    Touch a, b;
    GetTouch(0, a);
    GetTouch(1, b);
    EXPECT_EQ(a.phase, kTouchCanceled);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(b.phase, kTouchBegan);
    // A cancelled touch still fills a place in GetTouchCount for this frame but is no longer
    // active, hence 2 against 1.
    EXPECT_EQ(GetActiveTouchCount(), 1);
    // An index past the end must return false and leave the caller's Touch as it was; 77 is a
    // marker to detect a write.
    Touch untouched;
    untouched.id = 77;
    EXPECT_FALSE(GetTouch(2, untouched));
    EXPECT_EQ(untouched.id, 77);
}

TEST_F(TouchTableTest, StaleTouchesAreCancelledAndIgnoredViewsNeverEnter)
{
    auto t = Make(kShellTouchBegan, 10, 10, 1.0);
    Send(t, {t});
    auto u = Make(kShellTouchBegan, 20, 20, 1.0);
    // The event no longer holds t.
    Send(u, {u});
    PublishTouchFrame();
    Touch first;
    ASSERT_TRUE(GetTouch(0, first));
    EXPECT_EQ(first.phase, kTouchCanceled);

    ShellView toolbar;
    // Mode 0 keeps touches on this view out of the table.
    SetViewTouchMode(&toolbar, 0);
    auto ignored = Make(kShellTouchBegan, 1, 1, 2.0);
    ignored->view = &toolbar;
    Send(ignored, {u, ignored});
    PublishTouchFrame();
    // The one left is u: the cancelled t was reported in the previous frame, and the toolbar's
    // touch never entered.
    EXPECT_EQ(GetTouchCount(), 1);
    // toolbar is a local variable, so its registration is removed before its address becomes
    // invalid.
    ClearViewTouchMode(&toolbar);
}

TEST_F(TouchTableTest, MainViewCoordinatesForRegisteredViews)
{
    ShellRect bannerFrame;
    bannerFrame.x = 0;
    bannerFrame.y = 430;
    bannerFrame.width = 320;
    bannerFrame.height = 50;
    auto banner = std::make_shared<ShellView>(bannerFrame);
    view->AddSubview(banner);
    // Mode 1 lets the banner's touches in, converted to main view coordinates.
    SetViewTouchMode(banner.get(), 1);
    auto t = Make(kShellTouchBegan, 160, 25, 1.0);
    t->view = banner.get();
    Send(t, {t});
    PublishTouchFrame();
    Touch touch = Only();
    // The touch is 25 points down a banner whose top is at 430, so 455 in the main view. From the
    // bottom that is 25 points of 480, or 50 pixels of 960.
    EXPECT_FLOAT_EQ(touch.rawPosition.y, 455.0f);
    EXPECT_FLOAT_EQ(touch.position.y, 960.0f * (1.0f - 455.0f / 480.0f));
    ClearViewTouchMode(banner.get());
    banner->RemoveFromSuperview();
}

TEST_F(TouchTableTest, MoreThan128TouchesLogAndDrop)
{
    ShellTouchSet all;
    for (int i = 0; i < 129; ++i)
        all.push_back(Make(kShellTouchBegan, float(i), 1, 1.0));
    // The 129 touches arrive in one event, one more than the table holds, and the surplus one must
    // not displace another or raise the count.
    UpdateTouchTable(all, all);
    PublishTouchFrame();
    EXPECT_EQ(GetTouchCount(), 128);
}

TEST_F(TouchTableTest, OneFingerEmulatesButtonZeroTwoFingersTheMidpoint)
{
    if (!input)
        GTEST_SKIP() << "no input manager";
    auto t = Make(kShellTouchBegan, 50, 100, 1.0);
    Send(t, {t});
    PublishTouchFrame();
    EXPECT_TRUE(input->GetKey(323));
    EXPECT_FALSE(input->GetKey(324));
    EXPECT_FLOAT_EQ(input->mousePosition.x, 100.0f);
    EXPECT_FLOAT_EQ(input->mousePosition.y, 960.0f - 200.0f);
    GUIEventManager& gui = GetGUIEventManager();
    // A new press queues a move to the finger's place and then the button press, in that order.
    ASSERT_EQ(gui.GetEventCount(), 2u);
    EXPECT_EQ(gui.GetEvent(0).type, GUIEvent::kMouseMove);
    // GUI positions run from the top.
    EXPECT_FLOAT_EQ(gui.GetEvent(0).mousePosition.y, 200.0f);
    EXPECT_FLOAT_EQ(gui.GetEvent(0).pressure, 1.0f);
    EXPECT_EQ(gui.GetEvent(1).type, GUIEvent::kMouseDown);
    EXPECT_EQ(gui.GetEvent(1).button, 0);
    EXPECT_EQ(gui.GetEvent(1).clickCount, 1);
    // Clearing the queue and starting a new input frame keeps the next counts to the events of the
    // next publish.
    gui.Clear();
    input->NewInputFrame();

    // Dragging with the button held.
    t->phase = kShellTouchMoved;
    t->x = 60;
    Send(t, {t});
    PublishTouchFrame();
    // With the button already held, motion is queued as a drag, and no second press comes with it.
    ASSERT_EQ(gui.GetEventCount(), 1u);
    EXPECT_EQ(gui.GetEvent(0).type, GUIEvent::kMouseDrag);
    gui.Clear();
    input->NewInputFrame();

    // A second finger: button 1 and the midpoint.
    auto u = Make(kShellTouchBegan, 160, 100, 1.1);
    Send(u, {t, u});
    PublishTouchFrame();
    EXPECT_TRUE(input->GetKey(324));
    // The fingers are at 60 and 160 points, so 120 and 320 pixels, with the midpoint at 220.
    EXPECT_FLOAT_EQ(input->mousePosition.x, (120.0f + 320.0f) / 2);
    gui.Clear();
    input->NewInputFrame();

    // Both lift: releases, each followed by the far-away release.
    t->phase = kShellTouchEnded;
    u->phase = kShellTouchEnded;
    // Both touches go into one event as changed, so both ends are reported in the same frame.
    UpdateTouchTable({t, u}, {t, u});
    PublishTouchFrame();
    EXPECT_FALSE(input->GetKey(323));
    EXPECT_FALSE(input->GetKey(324));
    // Two events per button: the release where the mouse is, then one at FLT_MAX. Button 0 takes
    // events 0 and 1, button 1 takes 2 and 3.
    ASSERT_EQ(gui.GetEventCount(), 4u);
    EXPECT_EQ(gui.GetEvent(0).type, GUIEvent::kMouseUp);
    EXPECT_EQ(gui.GetEvent(0).button, 0);
    EXPECT_EQ(gui.GetEvent(1).mousePosition.x, FLT_MAX);
    EXPECT_EQ(gui.GetEvent(2).button, 1);
    gui.Clear();

    // No touches: the mouse keeps its place and no motion is queued.
    const Vector2f last = input->mousePosition;
    input->NewInputFrame();
    input->mouseDelta = Vector2f(0, 0);
    PublishTouchFrame();
    PublishTouchFrame();
    EXPECT_EQ(GetTouchCount(), 0);
    EXPECT_EQ(gui.GetEventCount(), 0u);
    EXPECT_FLOAT_EQ(input->mousePosition.x, last.x);
}

TEST_F(TouchTableTest, AQuickTapIsAPressThenARelease)
{
    if (!input)
        GTEST_SKIP() << "no input manager";
    auto t = Make(kShellTouchBegan, 50, 100, 1.0);
    Send(t, {t});
    t->phase = kShellTouchEnded;
    Send(t, {t});
    PublishTouchFrame();
    EXPECT_TRUE(input->GetKey(323));
    GUIEventManager& gui = GetGUIEventManager();
    // At least one, since a move may come before the press; the press has to be the last event.
    ASSERT_GE(gui.GetEventCount(), 1u);
    EXPECT_EQ(gui.GetEvent(gui.GetEventCount() - 1).type, GUIEvent::kMouseDown);
    gui.Clear();
    input->NewInputFrame();
    PublishTouchFrame();
    // The held-back end arrives one frame after the press, so polling code sees button 0 down for
    // a whole frame.
    EXPECT_EQ(Only().phase, kTouchEnded);
    EXPECT_FALSE(input->GetKey(323));
    ASSERT_EQ(gui.GetEventCount(), 2u);
    EXPECT_EQ(gui.GetEvent(0).type, GUIEvent::kMouseUp);
    EXPECT_EQ(gui.GetEvent(0).button, 0);
}

// Positions and phases of every frame of a replayed script.
std::vector<std::string> ReplayFrames(const InputScript& script, int frames)
{
    // Restored per replay, so the reset below does not leak into the caller's screen state.
    SavedScreenState playerScreen;
    // Both replays must start from the same state: leftover touches or identifiers would make the
    // second run differ.
    ResetInputDevicesForTests();
    ResetIPhoneScreenStateForTests();
    InitTouchInput();
    SetInputScript(script);
    std::vector<std::string> out;
    for (int f = 0; f < frames; ++f)
    {
        PollShellInputDevices();
        std::string line;
        for (int i = 0; i < GetTouchCount(); ++i)
        {
            Touch t;
            GetTouch(i, t);
            // Each touch becomes id:phase@x,yd followed by its x delta, so comparing two runs is a
            // plain string comparison. The digit before @ is the phase.
            line += std::to_string(t.id) + ":" + std::to_string(t.phase) + "@" + std::to_string(t.position.x) + "," +
                    std::to_string(t.position.y) + "d" + std::to_string(t.positionDelta.x) + " ";
        }
        out.push_back(line);
    }
    return out;
}

TEST_F(TouchTableTest, ARecordedDragReplaysIdenticallyTwice)
{
    // The first number is the frame. Frame 2 has two moves, which share one published touch, and
    // frame 3 has none, so it must read as stationary.
    const std::string text = "0 touch 0 began 100 300\n"
                             "1 touch 0 moved 110 290\n"
                             "2 touch 0 moved 130 270\n"
                             "2 touch 0 moved 140 260\n"
                             "4 touch 0 ended 150 250\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
    const std::vector<std::string> first = ReplayFrames(script, 7);
    const std::vector<std::string> second = ReplayFrames(script, 7);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 7u);
    // Phase numbers: 0 began, 1 moved, 2 stationary, 3 ended. Frame 5 is empty because the touch
    // ended in frame 4.
    EXPECT_NE(first[0].find(":0@"), std::string::npos) << first[0];
    EXPECT_NE(first[1].find(":1@"), std::string::npos) << first[1];
    EXPECT_NE(first[3].find(":2@"), std::string::npos) << first[3];
    EXPECT_NE(first[4].find(":3@"), std::string::npos) << first[4];
    EXPECT_EQ(first[5], "");
}

// A touch still down when the devices reset is cancelled while its view still lives.
TEST(InputDevicesReset, CancelsATouchLeftDownBeforeFreeingItsView)
{
    ResetInputDevicesForTests();
    InitTouchInput();
    const std::string text = "0 touch 0 began 100 300\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
    SetInputScript(script);
    PollShellInputDevices();
    ASSERT_EQ(GetTouchCount(), 1);
    // The touch is still down here, as the script has no ending event. The devices are reset
    // before the touch table.
    ResetInputDevicesForTests();
    ResetTouchTable();
    // A further poll shows that neither the old touch nor its script comes back.
    PollShellInputDevices();
    EXPECT_EQ(GetTouchCount(), 0);
    ResetInputDevicesForTests();
}

TEST_F(TouchTableTest, ScriptTiltReachesTheAccelerationEvents)
{
    const std::string text = "0 tilt 1 0 0\n0 tilt 0 1 0\n1 location 52.5 13.25 30 5 8\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text.data(), text.size(), error)) << error;
    SetInputScript(script);
    // The script's location belongs to frame 1, so there is none before polling starts.
    EXPECT_EQ(GetLocationStatus(), 0);
    PollShellInputDevices();
    const std::vector<Acceleration> events = GetAccelerationEvents();
    // Both tilts of frame 0 are kept as separate events; the first has no predecessor, so its time
    // step is 0, and the second sets the last value.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[0].deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(GetLastAcceleration().y, 1.0f);
    PollShellInputDevices();
    EXPECT_EQ(GetLocationStatus(), 2);
    EXPECT_FLOAT_EQ(GetLastLocation().longitude, 13.25f);

    // With accelerometer frequency 0 the accelerometer never starts.
    ShellPlayerSettingValues off;
    off.accelerometerFrequency = 0;
    SetShellPlayerSettingsOverride(&off);
    // The script is set again after the resets, so its tilts are due once more and an empty list
    // shows that the frequency held them back.
    ResetInputDevicesForTests();
    ResetMotionStateForTests();
    SetInputScript(script);
    PollShellInputDevices();
    EXPECT_TRUE(GetAccelerationEvents().empty());
    EXPECT_FLOAT_EQ(GetLastAcceleration().x, 0.0f);
    // The override points at the local off, so it must be removed before the test returns.
    SetShellPlayerSettingsOverride(nullptr);
}

TEST(MotionSensors, AccelerationEventsOfOneFrameKeepTheLimit)
{
    ResetMotionStateForTests();
    InitTouchInput();
    // The events are 0.01 seconds apart and x carries the index, so the last of the 130 has x =
    // 129.
    for (int i = 0; i < 130; ++i)
        AddAccelerationEvent(Vector3f(float(i), 0, 0), 1.0 + i * 0.01);
    std::vector<Acceleration> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), size_t(kMaxAccelerationEventsPerFrame));
    EXPECT_FLOAT_EQ(events[0].deltaTime, 0.0f);
    EXPECT_NEAR(events[1].deltaTime, 0.01f, 1e-5f);
    // The dropped events still set the last value.
    EXPECT_FLOAT_EQ(GetLastAcceleration().x, 129.0f);
    // Publishing a frame empties the list, so the next event is alone in it.
    PublishTouchFrame();
    AddAccelerationEvent(Vector3f(1, 2, 3), 5.0);
    EXPECT_EQ(GetAccelerationEvents().size(), 1u);
    ResetTouchTable();
}

TEST(MotionSensors, VectorsFollowTheContentOrientation)
{
    struct Case
    {
        int orientation;
        Vector3f expected;
    };
    // The vector turns about z: orientation 2 is a half turn, 3 and 4 are quarter turns in
    // opposite directions, so (1, 0) becomes (0, 1) and (0, -1). z must pass through unchanged.
    const Case cases[] = {{1, {1, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, 1, 0}}, {4, {0, -1, 0}}};
    for (const Case& c : cases)
    {
        const Vector3f v = RotateToContentOrientation(Vector3f(1, 0, 0.5f), c.orientation);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.orientation;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.orientation;
        EXPECT_FLOAT_EQ(v.z, 0.5f);
    }
    // Without motion data the attitude is the correction itself.
    ResetMotionStateForTests();
    ShellReadMotionSensors(MotionReading(), 1);
    EXPECT_FLOAT_EQ(GetGyroAttitude().w, 1.0f);
    ShellReadMotionSensors(MotionReading(), 3);
    // 0.70710677 is the sine and cosine of 45 degrees, half of a quarter turn, as a quaternion
    // stores half angles. The signs are part of the expectation.
    EXPECT_FLOAT_EQ(GetGyroAttitude().z, 0.70710677f);
    EXPECT_FLOAT_EQ(GetGyroAttitude().w, -0.70710677f);
    ShellReadMotionSensors(MotionReading(), 2);
    EXPECT_FLOAT_EQ(GetGyroAttitude().z, 1.0f);
    // The content orientation adds its own angle: 90 degrees for 3, none for 1 and 180 for 2.
    EXPECT_FLOAT_EQ(CorrectHeading(10.0f, 3), 100.0f);
    EXPECT_FLOAT_EQ(CorrectHeading(10.0f, 1), 10.0f);
    EXPECT_FLOAT_EQ(CorrectHeading(10.0f, 2), 190.0f);
    ResetMotionStateForTests();
}

// The controllers are read with each frame's touches.
TEST(MotionSensors, PublishingTheTouchesPollsTheControllers)
{
    ResetGameControllersForTests();
    InputManager* input = GetInputManagerPtr();
    if (!input)
        GTEST_SKIP() << "no input manager";
    ShellGameController pad;
    pad.buttons[4] = 1.0f; // A, button 14
    ShellGetGameControllers().push_back(pad);
    PublishTouchFrame();
    EXPECT_TRUE(input->GetKey(InputManager::StringToKey("joystick 1 button 14")));
    ResetGameControllersForTests();
    // The input manager is shared with other tests, so the button pressed here must not stay down.
    input->ResetInputAxes();
    ResetTouchTable();
}

TEST(MotionSensors, ControllerPauseButtonReportsForOnePoll)
{
    ResetGameControllersForTests();
    InputManager* input = GetInputManagerPtr();
    if (!input)
        GTEST_SKIP() << "no input manager";
    ShellGameController pad;
    pad.leftY = 0.5f;
    pad.buttons[4] = 1.0f; // A, button 14
    ShellGetGameControllers().push_back(pad);
    const int pause = InputManager::StringToKey("joystick 1 button 0");
    const int a = InputManager::StringToKey("joystick 1 button 14");
    ASSERT_NE(pause, 0);
    // Controller index 0 appears as joystick 1, and its pause button as button 0.
    ShellOnControllerPaused(0);
    ShellPollGameControllers();
    EXPECT_TRUE(input->GetKey(pause));
    EXPECT_TRUE(input->GetKey(a));
    // The stick's y is reported with its sign turned, 0.5 becoming -0.5.
    EXPECT_FLOAT_EQ(input->GetJoystickPosition(1, 1), -0.5f);
    input->NewInputFrame();
    // The pause is not signalled again, so this second poll has to release the key by itself.
    ShellPollGameControllers();
    EXPECT_FALSE(input->GetKey(pause));
    ResetGameControllersForTests();
    input->ResetInputAxes();
}
} // namespace
