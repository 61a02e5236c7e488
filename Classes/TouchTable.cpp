/*
 * Turns the shell's touch events into a per-frame table and an emulated mouse. Events gather in
 * g_Live through UpdateTouchTable, which may run several times in a frame; PublishTouchFrame then
 * settles the phases, copies g_Live to g_Snapshot and advances g_Frame. The touch getters read the
 * snapshot alone, so events arriving between two publishes do not alter their answers. The mouse
 * is derived last, from that same snapshot.
 */
#include "Classes/TouchTable.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <set>

#include "Classes/MotionSensors.h"
#include "Classes/ScreenManager.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Input/InputManager.h"

void ClearAccelerationEvents();
void StopDeviceOrientationNotifications();

namespace
{
struct TouchEntry
{
    Touch touch;
    // Null marks a free slot. Owning the platform touch keeps its address from being reused while
    // the slot is held, which FindSlot relies on when it compares pointers.
    std::shared_ptr<ShellTouch> platformTouch;
    // The g_Frame value last stamped on the entry. g_Frame starts at 1, so the default 0 counts as
    // an earlier frame.
    uint32_t frame = 0;
    float timestamp = 0;
    // An end or cancel held back for the next frame. Zero means none: it equals kTouchBegan, but
    // only finished phases are looked for here.
    int32_t pendingPhase = 0;
};

TouchEntry g_Live[kMaxTouchCount];
// One past the highest slot in use, not the number of touches: with slots 0 and 2 held it is 3.
int g_LiveCount = 0;
TouchEntry g_Snapshot[kMaxTouchCount];
int g_SnapshotCount = 0;
uint32_t g_Frame = 1;
// Plain pointers that own nothing, so a view has to be taken out with ClearViewTouchMode before it
// is destroyed; a later view at the same address would inherit its mode.
std::set<ShellView*> g_IgnoredViews;
std::set<ShellView*> g_MainViewCoordinateViews;
ShellView* g_MainView = nullptr;

int g_PreviousActiveCount = 0;
Vector2f g_PreviousMousePosition{0, 0};
bool g_PreviousButton[2] = {false, false};

bool IsFinished(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const ShellTouchSet& set, const ShellTouch* touch)
{
    for (const std::shared_ptr<ShellTouch>& t : set)
        if (t.get() == touch)
            return true;
    return false;
}

// Entries that ended this frame or have an end pending are passed over, so a platform touch that
// begins again within the frame gets a new slot and the first tap is still reported.
int FindSlot(const ShellTouch* touch)
{
    for (int i = 0; i < g_LiveCount; ++i)
    {
        const TouchEntry& e = g_Live[i];
        if (e.platformTouch.get() != touch || IsFinished(e.pendingPhase))
            continue;
        if (IsFinished(e.touch.phase) && e.frame >= g_Frame)
            continue;
        return i;
    }
    return -1;
}

GUIEvent MakeEmulatedMouseEvent()
{
    GUIEvent event;
    InputManager* input = GetInputManagerPtr();
    const Vector2f position = input ? input->mousePosition : Vector2f(0, 0);
    const Vector2f delta = input ? input->mouseDelta : Vector2f(0, 0);
    // Flips y against the table's direction: at a screen height of 960, a mouse y of 200 becomes
    // 760.
    event.mousePosition = Vector2f(position.x, float(GetScreenManager().GetHeight()) - position.y);
    event.delta = delta;
    event.pressure = 1.0f;
    int clicks = 1;
    const int active = GetActiveTouchCount();
    for (int i = 0; i < active; ++i)
    {
        Touch t;
        if (GetTouch(i, t))
            clicks = std::max(clicks, int(t.tapCount));
    }
    event.clickCount = clicks;
    return event;
}

void QueueEmulatedMouseButton(int button, bool pressed)
{
    GUIEvent event = MakeEmulatedMouseEvent();
    event.button = button;
    event.type = pressed ? GUIEvent::kMouseDown : GUIEvent::kMouseUp;
    GetGUIEventManager().QueueEvent(event);
    if (!pressed)
    {
        // Sent far away so that nothing under the last position stays hovered.
        GUIEvent away;
        away.type = GUIEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GetGUIEventManager().QueueEvent(away);
    }
}

void QueueEmulatedMouseMotion(bool button0, bool button1)
{
    InputManager* input = GetInputManagerPtr();
    const Vector2f delta = input ? input->mouseDelta : Vector2f(0, 0);
    // A squared length, so motion of up to a thousandth of a pixel queues nothing.
    if (delta.x * delta.x + delta.y * delta.y > 1e-6f)
    {
        GUIEvent event = MakeEmulatedMouseEvent();
        event.type = GUIEvent::kMouseMove;
        event.button = 0;
        // A drag needs the button down in this frame and the one before, so this runs before
        // g_PreviousButton is updated below. A first press is thus a move to the new spot, then a
        // mouse-down.
        if (button0 && g_PreviousButton[0])
            event.type = GUIEvent::kMouseDrag;
        if (button1 && g_PreviousButton[1])
        {
            event.type = GUIEvent::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    const bool now[2] = {button0, button1};
    for (int b = 0; b < 2; ++b)
        if (now[b] != g_PreviousButton[b])
        {
            QueueEmulatedMouseButton(b, now[b]);
            g_PreviousButton[b] = now[b];
        }
}

void EmulateMouseFromTouches()
{
    const int n = GetActiveTouchCount();
    InputManager* input = GetInputManagerPtr();
    if (input && input->mouseFromTouches)
        for (int i = 0; i < 3; ++i)
        {
            if (i < n)
                input->SetKeyState(323 + i, true);
            else if (i < g_PreviousActiveCount)
                input->SetKeyState(323 + i, false);
        }
    g_PreviousActiveCount = n;

    // Unlike n, this count includes touches that finished this frame, so the button is released at
    // the final position.
    const int c = GetTouchCount();
    if (c > 0)
    {
        Vector2f sum(0, 0);
        for (int i = 0; i < c; ++i)
        {
            Touch t;
            GetTouch(i, t);
            sum.x += t.position.x;
            sum.y += t.position.y;
        }
        const Vector2f mean(sum.x / float(c), sum.y / float(c));
        if (input)
        {
            input->mousePosition = mean;
            input->mouseDelta = Vector2f(mean.x - g_PreviousMousePosition.x, mean.y - g_PreviousMousePosition.y);
        }
        g_PreviousMousePosition = mean;
    }
    QueueEmulatedMouseMotion(n > 0, n > 1);
}
} // namespace

// Scales a point in the view to the whole screen and flips y. In a 320 by 480 view on a 640 by 960
// screen, (80, 120) gives (160, 720). The view's own origin plays no part, so even a small view is
// stretched over the full screen.
Vector2f ViewPointToScreenPixels(const ShellView* view, float x, float y)
{
    const float bw = view ? view->frame.width : 0.0f;
    const float bh = view ? view->frame.height : 0.0f;
    const float W = float(GetScreenManager().GetWidth());
    const float H = float(GetScreenManager().GetHeight());
    // A view without size has no points to scale.
    if (bw <= 0.0f || bh <= 0.0f)
        return Vector2f(0, 0);
    return Vector2f(W * (x / bw), H * (1.0f - y / bh));
}

namespace
{
// A touch that finished in an earlier frame lets its slot go; the live count shrinks past free slots at its end.
void ReleaseFinishedTouches(uint32_t frame)
{
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchEntry& e = g_Live[i];
        // An entry finished in the current frame stays, as its end has yet to reach the snapshot.
        if (e.frame < frame && e.platformTouch && IsFinished(e.touch.phase))
            e.platformTouch.reset();
    }
    while (g_LiveCount > 0 && !g_Live[g_LiveCount - 1].platformTouch)
        --g_LiveCount;
}

// The touch's slot, a free one taken for a new touch; -1 when none is free.
int SlotForTouch(const std::shared_ptr<ShellTouch>& t)
{
    int slot = FindSlot(t.get());
    if (slot >= 0)
        return slot;
    // The lowest free slot is taken, so an identifier is fixed while its touch lives and is reused
    // after its release.
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (!g_Live[i].platformTouch)
        {
            slot = i;
            break;
        }
    if (slot < 0)
    {
        ErrorString("Out of free touches!");
        return -1;
    }
    g_Live[slot].platformTouch = t;
    g_Live[slot].touch.id = slot;
    g_LiveCount = std::max(g_LiveCount, slot + 1);
    return slot;
}

// A touch that begins, or is first seen this frame, starts its deltas over; within a frame a move only ends a
// stationary phase, and an end right after the beginning waits for the next frame.
void ApplyTouchPhase(TouchEntry& e, const ShellTouch& t, uint32_t frame)
{
    const int p = t.phase;
    if (p == kTouchBegan)
    {
        e.timestamp = float(t.timestamp);
        e.touch.positionDelta = Vector2f(0, 0);
        e.touch.timeDelta = 0;
        e.touch.tapCount = 0;
        e.touch.phase = kTouchBegan;
        e.pendingPhase = 0;
    }
    else if (e.frame < frame)
    {
        // First event of the frame for this touch: the shell's phase is taken as it is, even an
        // end, since a beginning from an earlier frame has been published.
        e.touch.positionDelta = Vector2f(0, 0);
        e.touch.timeDelta = 0;
        e.touch.tapCount = 0;
        e.touch.phase = p;
        e.pendingPhase = 0;
    }
    else if (p == kTouchMoved)
    {
        // A touch that begins and moves in one frame is still published as began, with the motion
        // in positionDelta.
        if (e.touch.phase == kTouchStationary)
            e.touch.phase = kTouchMoved;
    }
    else if (IsFinished(p))
    {
        // Overwriting the beginning here would lose the start of a quick tap. One that begins and
        // ends in frame 5 is published as began in 5 and as ended in 6.
        if (e.touch.phase == kTouchBegan)
            e.pendingPhase = p;
        else
            e.touch.phase = p;
    }
}

// Position in screen pixels, the deltas added up over the frame.
void ApplyTouchMotion(TouchEntry& e, const ShellTouch& t, uint32_t frame)
{
    // Falls back to the touch's own view while no main view is set.
    const ShellView* reference = g_MainViewCoordinateViews.count(t.view) && g_MainView ? g_MainView : t.view;
    float lx, ly, px, py;
    t.LocationInView(reference, lx, ly, false);
    t.LocationInView(reference, px, py, true);
    const Vector2f position = ViewPointToScreenPixels(reference, lx, ly);
    const Vector2f previous = ViewPointToScreenPixels(reference, px, py);
    e.touch.position = position;
    e.touch.rawPosition = Vector2f(lx, ly);
    // Added, not assigned, because several moves can arrive in one frame: x going 100, 104, 110
    // gives 4 + 6 = 10.
    e.touch.positionDelta.x += position.x - previous.x;
    e.touch.positionDelta.y += position.y - previous.y;
    e.touch.tapCount = t.tapCount;
    // Measured from the previous event, so the stored timestamp may be replaced only after this
    // line.
    e.touch.timeDelta += float(std::max(0.0, t.timestamp - double(e.timestamp)));
    e.frame = frame;
    e.touch.timeDelta = std::max(0.0f, e.touch.timeDelta);
    e.timestamp = float(std::max(0.0, t.timestamp));
}

// A live touch the shell no longer lists is cancelled.
void CancelStaleTouches(const ShellTouchSet& all)
{
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchEntry& e = g_Live[i];
        // A touch with a pending end may already be gone from the shell's list; it is left alone
        // so that its own end is published.
        if (!e.platformTouch || IsFinished(e.touch.phase) || IsFinished(e.pendingPhase))
            continue;
        if (!Contains(all, e.platformTouch.get()))
        {
            e.touch.phase = kTouchCanceled;
            ErrorString("Stale touch detected!");
        }
    }
}
} // namespace

// The stale check comes after the changed touches are applied, so an end reported in this call
// keeps its own phase instead of turning into a cancel.
void UpdateTouchTable(const ShellTouchSet& changed, const ShellTouchSet& all)
{
    const uint32_t F = g_Frame;
    ReleaseFinishedTouches(F);
    for (const std::shared_ptr<ShellTouch>& t : changed)
    {
        if (!t || g_IgnoredViews.count(t->view))
            continue;
        const int slot = SlotForTouch(t);
        if (slot < 0)
            continue;
        // Phase before motion: ApplyTouchMotion stamps the entry with the current frame, after
        // which the frame's first event could not be told apart and old deltas would carry over.
        ApplyTouchPhase(g_Live[slot], *t, F);
        ApplyTouchMotion(g_Live[slot], *t, F);
    }
    CancelStaleTouches(all);
}

void PublishTouchFrame()
{
    const uint32_t F = g_Frame;
    // Held-back ends are released before the stationary pass. The other way round, that pass would
    // stamp the entry first in each frame and the end would never come out.
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchEntry& e = g_Live[i];
        if (e.frame < F && e.platformTouch && !IsFinished(e.touch.phase) && IsFinished(e.pendingPhase))
        {
            e.touch.phase = e.pendingPhase;
            e.pendingPhase = 0;
            e.touch.positionDelta = Vector2f(0, 0);
            e.frame = F;
        }
    }
    for (int i = 0; i < g_LiveCount; ++i)
    {
        TouchEntry& e = g_Live[i];
        // No event came this frame, so the touch is at rest. The new stamp keeps it visible to
        // GetTouch, which skips entries not stamped for the published frame.
        if (e.frame < F && e.platformTouch && !IsFinished(e.touch.phase))
        {
            e.touch.phase = kTouchStationary;
            e.touch.positionDelta = Vector2f(0, 0);
            e.frame = F;
        }
    }
    // Drops the references a shrinking snapshot would otherwise keep to platform touches.
    for (int i = g_LiveCount; i < g_SnapshotCount; ++i)
        g_Snapshot[i].platformTouch.reset();
    g_SnapshotCount = g_LiveCount;
    for (int i = 0; i < g_SnapshotCount; ++i)
        g_Snapshot[i] = g_Live[i];
    // Advanced before the mouse step, since the getters match entries against g_Frame - 1.
    g_Frame = F + 1;
    EmulateMouseFromTouches();
    ShellPollGameControllers();
}

int GetTouchCount()
{
    int count = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
        if (g_Snapshot[i].frame == g_Frame - 1 && g_Snapshot[i].platformTouch)
            ++count;
    return count;
}

// The index counts published touches and is neither slot nor id: with slots 1 and 3 filled, index
// 1 returns the touch whose id is 3. When the result is false, touch is left as it was.
bool GetTouch(int index, Touch& touch)
{
    if (index < 0)
        return false;
    int seen = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
    {
        const TouchEntry& e = g_Snapshot[i];
        if (e.frame != g_Frame - 1 || !e.platformTouch)
            continue;
        if (seen == index)
        {
            touch = e.touch;
            return true;
        }
        ++seen;
    }
    return false;
}

// Leaves out finished touches: in the frame where a lone finger lifts, GetTouchCount gives 1 and
// this gives 0.
int GetActiveTouchCount()
{
    int count = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
        if (g_Snapshot[i].platformTouch && !IsFinished(g_Snapshot[i].touch.phase))
            ++count;
    return count;
}

// Leaves g_Frame running and keeps the view modes and the main view.
void ResetTouchTable()
{
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchEntry& e = g_Live[i];
        e = TouchEntry();
        e.touch.id = i;
        e.touch.phase = kTouchCanceled;
        g_Snapshot[i].platformTouch.reset();
    }
    g_LiveCount = 0;
    g_SnapshotCount = 0;
}

// The remembered mouse state goes too; otherwise the first publish could send a button release or
// a delta based on old touches.
void InitTouchInput()
{
    g_Frame = 1;
    ResetTouchTable();
    ClearAccelerationEvents();
    g_PreviousActiveCount = 0;
    g_PreviousMousePosition = Vector2f(0, 0);
    g_PreviousButton[0] = g_PreviousButton[1] = false;
}

void ShutdownTouchInput()
{
    ResetTouchTable();
    ClearAccelerationEvents();
    StopDeviceOrientationNotifications();
}

uint32_t GetTouchFrameStamp()
{
    return g_Frame;
}

// Clearing first keeps a view in one set at most; a mode other than 0 or 1 returns it to the
// default handling.
void SetViewTouchMode(ShellView* view, int mode)
{
    ClearViewTouchMode(view);
    if (mode == 0)
        g_IgnoredViews.insert(view);
    else if (mode == 1)
        g_MainViewCoordinateViews.insert(view);
}

void ClearViewTouchMode(ShellView* view)
{
    g_IgnoredViews.erase(view);
    g_MainViewCoordinateViews.erase(view);
}

bool IsMousePresent()
{
    return false;
}

void SetTouchMainView(ShellView* view)
{
    g_MainView = view;
}

ShellView* GetTouchMainView()
{
    return g_MainView;
}

// The four callbacks can share one path because the phase is read from each touch, not from which
// callback delivered it.
void EngineTouchesBegan(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchTable(changed, all); }
void EngineTouchesMoved(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchTable(changed, all); }
void EngineTouchesEnded(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchTable(changed, all); }
void EngineTouchesCancelled(const ShellTouchSet& changed, const ShellTouchSet& all) { UpdateTouchTable(changed, all); }
void EngineSetViewTouchMode(ShellView* view, int mode) { SetViewTouchMode(view, mode); }
void EngineClearViewTouchMode(ShellView* view) { ClearViewTouchMode(view); }
