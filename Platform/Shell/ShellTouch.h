// One finger on the screen as the platform reports it, and the touch source the back ends feed:
// the SDL back end from its touch and mouse events (one finger), the headless one from an input
// script. The source hands each batch of changed touches to the sink the main view installs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class ShellView;

enum ShellTouchPhase
{
    kShellTouchBegan = 0,
    kShellTouchMoved = 1,
    kShellTouchStationary = 2,
    kShellTouchEnded = 3,
    kShellTouchCancelled = 4,
};

// Locations are in the view's points, origin at its top-left.
struct ShellTouch
{
    ShellView* view = nullptr;
    float x = 0, y = 0;
    float previousX = 0, previousY = 0;
    int phase = kShellTouchBegan;
    int tapCount = 1;
    double timestamp = 0;

    // The location measured in another view of the same window (offsets of both frames).
    void LocationInView(const ShellView* other, float& outX, float& outY, bool previous) const;
};

typedef std::vector<std::shared_ptr<ShellTouch>> ShellTouchSet;

// Receives (changed touches, all touches of the event) with the phase of the callback.
typedef std::function<void(int phase, const ShellTouchSet& changed, const ShellTouchSet& all)> ShellTouchSink;

class ShellTouchSource
{
public:
    static ShellTouchSource& Shared();
    void SetSink(ShellTouchSink sink) { m_Sink = std::move(sink); }
    void SetView(ShellView* view) { m_View = view; }
    ShellView* GetView() const { return m_View; }

    // Moves finger `finger` (a small number the back end chooses) to (x, y) in view points with
    // the given phase at the time, and delivers it. A began on a finger that is down ends the old
    // touch first; a move or end on a finger that is up is ignored.
    void Deliver(int finger, int phase, float x, float y, double timestamp);
    // Ends every finger that is down (cancelled).
    void CancelAll(double timestamp);
    int GetDownCount() const;

private:
    struct Finger
    {
        int id;
        std::shared_ptr<ShellTouch> touch;
    };
    ShellTouchSet AllDown() const;
    ShellTouchSink m_Sink;
    ShellView* m_View = nullptr;
    std::vector<Finger> m_Fingers;
};
