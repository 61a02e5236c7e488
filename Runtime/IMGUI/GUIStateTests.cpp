// Tests of the GUI state and clip stack: control identifiers across events, tab bookkeeping,
// the event types a disabled GUI and a hot control see, and the clip stack's coordinates,
// refusals and matrix.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"

namespace
{
// Every test starts from a new state, so control identifiers count from 1 and the clip stack is
// empty.
class GUIStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DestroyGUIState();
        m_State = &GetGUIState();
    }
    void TearDown() override { DestroyGUIState(); }
    // Rewrites the state's own event in place. Each call returns the same record, so an earlier
    // reference sees the new type and position.
    GUIEvent& Event(int type, Vector2f mouse = Vector2f(0, 0))
    {
        GUIEvent& e = m_State->GetCurrentEvent();
        e.type = type;
        e.mousePosition = mouse;
        e.delta = Vector2f(0, 0);
        return e;
    }
    GUIState* m_State = nullptr;
};

TEST_F(GUIStateTest, ControlIDsStayStableAcrossEventsWithinABehaviour)
{
    BehaviourGUIState behaviour;
    std::vector<int> firstPass, secondPass;
    // Both passes share one behaviour, whose remembered list is what makes the second pass repeat
    // the first.
    for (std::vector<int>* pass : {&firstPass, &secondPass})
    {
        Event(kGUILayout);
        m_State->BeginOnGUI(behaviour);
        // The repeated 7 is deliberate: the first pass gives 1, 2, 3, and the last request must
        // not fall back to the first entry.
        for (int hint : {7, 8, 7})
            pass->push_back(m_State->GetControlID(hint, 2));
        m_State->EndOnGUI();
    }
    EXPECT_EQ(firstPass, secondPass);
    EXPECT_NE(firstPass[0], firstPass[2]);
    // Outside OnGUI every request is fresh; a used event gives -1.
    const int a = m_State->GetControlID(7, 2);
    // With no behaviour lent, the hint is ignored and the shared counter simply advances.
    EXPECT_EQ(m_State->GetControlID(7, 2), a + 1);
    Event(kGUIUsed);
    m_State->BeginOnGUI(behaviour);
    EXPECT_EQ(m_State->GetControlID(7, 2), -1);
    m_State->EndOnGUI();
}

TEST_F(GUIStateTest, KeyDownRecordsTheFocusableNeighbours)
{
    BehaviourGUIState behaviour;
    Event(kGUIKeyDown);
    m_State->BeginOnGUI(behaviour);
    // The first pass only registers the controls, as ids 1, 2 and 3. The focus is still 0, so none
    // of them matches it.
    const int first = m_State->GetControlID(1, 1);
    m_State->GetControlID(2, 0); // not focusable
    const int current = m_State->GetControlID(3, 1);
    m_State->EndOnGUI();
    m_State->keyboardControl = current;
    // The event is still the key press, so this pass records neighbours around id 3. Id 2 is not
    // focusable, which makes 1 the previous control, and the new id 4 becomes the next and the
    // last.
    m_State->BeginOnGUI(behaviour);
    m_State->GetControlID(1, 1);
    m_State->GetControlID(2, 0);
    m_State->GetControlID(3, 1);
    const int next = m_State->GetControlID(4, 1);
    m_State->EndOnGUI();
    EXPECT_EQ(behaviour.firstKeyboardControl, first);
    EXPECT_EQ(behaviour.previousKeyboardControl, first);
    EXPECT_EQ(behaviour.nextKeyboardControl, next);
    EXPECT_EQ(behaviour.lastKeyboardControl, next);
    EXPECT_TRUE(behaviour.hasKeyboardControl);
}

TEST_F(GUIStateTest, EventTypesSeenByDisabledGUIAndControls)
{
    // Sets up the clip with the pointer at (0, 0) inside it, which the enabled press further down
    // relies on.
    GUIClip::BeginOnGUI(Event(kGUIRepaint));
    m_State->enabled = 0;
    EXPECT_EQ(m_State->GetEventType(), kGUIRepaint);
    Event(kGUIMouseDown);
    EXPECT_EQ(m_State->GetEventType(), kGUIIgnore);
    m_State->enabled = 1;
    EXPECT_EQ(m_State->GetEventType(), kGUIMouseDown);

    // A press outside the clip reaches only the hot control.
    GUIEvent& press = Event(kGUIMouseDown, Vector2f(500, 500));
    GUIClip::BeginOnGUI(press);
    // The pointer at (500, 500) lies outside this 100 x 100 clip, so mouseInClip is 0 for the
    // checks below.
    GUIClip::Push(press, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    m_State->GetIDState().hotControl = 42;
    EXPECT_EQ(m_State->GetEventTypeForControl(42), kGUIMouseDown);
    EXPECT_EQ(m_State->GetEventTypeForControl(41), kGUIIgnore);
    m_State->GetIDState().hotControl = 0;
    // Without a hot control the answer comes from GetEventType, which drops a press outside the
    // clip.
    EXPECT_EQ(m_State->GetEventTypeForControl(41), kGUIIgnore);
}

TEST_F(GUIStateTest, ClipPushMapsThePointerIntoTheClip)
{
    GUIEvent& e = Event(kGUIMouseMove, Vector2f(15, 15));
    GUIClip::BeginOnGUI(e);
    EXPECT_EQ(e.mousePosition, Vector2f(15, 15));
    GUIClip::Push(e, Rectf(10, 10, 100, 50), Vector2f(0, -20), Vector2f(0, 0), false);
    EXPECT_EQ(GUIClip::GetTopEntry()->physicalRect, Rectf(10, 10, 100, 50));
    // x is 15 - 10 = 5, and y is 15 - 10 + 20 = 25, because the scroll offset of -20 is subtracted
    // too.
    EXPECT_EQ(e.mousePosition, Vector2f(5, 25));
    EXPECT_TRUE(GUIClip::GetEnabled());

    // A child sticking out to the left is cut and the cut moves into its scroll offset.
    GUIClip::Push(e, Rectf(-30, 0, 50, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The child would start at 10 - 30 = -20 and end at 30. Cutting it at the parent's left edge,
    // 10, leaves a width of 20, and the 30 units removed become a scroll offset of -30, so content
    // keeps its place.
    EXPECT_EQ(GUIClip::GetTopEntry()->physicalRect.x, 10.0f);
    EXPECT_EQ(GUIClip::GetTopEntry()->physicalRect.width, 20.0f);
    EXPECT_EQ(GUIClip::GetTopEntry()->scrollOffset.x, -30.0f);
    GUIClip::Pop(e);

    // Entirely outside the parent: zero size, the pointer is nowhere inside.
    GUIClip::Push(e, Rectf(500, 500, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(GUIClip::GetTopEntry()->physicalRect.width, 0.0f);
    EXPECT_EQ(GUIClip::GetTopEntry()->physicalRect.height, 0.0f);
    EXPECT_FALSE(GUIClip::GetEnabled());
    GUIClip::Pop(e);
    GUIClip::Pop(e);
    GUIClip::EndOnGUI(e);
    // With both clips popped, ending the GUI gives the event its original pointer back.
    EXPECT_EQ(e.mousePosition, Vector2f(15, 15));
}

TEST_F(GUIStateTest, ClipMisuseIsLoggedAndIgnored)
{
    GUIEvent& e = Event(kGUIMouseMove, Vector2f(4, 4));
    {
        // Each capture has its own block, so a message is matched only against the calls made
        // inside it.
        TestConsoleCapture capture;
        // No BeginOnGUI has run yet, so there is no base entry to push onto.
        GUIClip::Push(e, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_TRUE(capture.Contains("GUIClip pushing empty stack not allowed."));
    }
    GUIClip::BeginOnGUI(e);
    {
        TestConsoleCapture capture;
        // Only the base entry is left. The pop is refused and the entry stays, so the calls below
        // still have a stack to work on.
        GUIClip::Pop(e);
        EXPECT_TRUE(capture.Contains("Invalid GUIClip stack popping"));
        EXPECT_NE(GUIClip::GetTopEntry(), nullptr);
    }
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(e, scale);
    // The pointer goes through the inverse matrix: 4 / 2 = 2 on both axes.
    EXPECT_EQ(e.mousePosition, Vector2f(2, 2));
    {
        TestConsoleCapture capture;
        Matrix4x4f flat;
        // A zero scale on one axis makes the determinant 0, so the matrix has no inverse to map
        // the pointer with.
        flat.SetScale(Vector3f(1, 1, 0));
        GUIClip::SetMatrix(e, flat);
        EXPECT_TRUE(capture.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                     "invertible. Did you scale by 0 on Z-axis?"));
        // The refused matrix leaves the earlier scale of 2 in force.
        EXPECT_EQ(GUIClip::GetMatrix().Get(0, 0), 2.0f);
    }
    {
        TestConsoleCapture capture;
        // Left without a matching pop on purpose, so that EndOnGUI finds one clip too many.
        GUIClip::Push(e, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
        GUIClip::EndOnGUI(e);
        EXPECT_TRUE(capture.Contains("You are pushing more GUIClips than you are popping"));
    }
}
} // namespace
