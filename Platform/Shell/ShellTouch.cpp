/*
 * Turns finger events into touch objects and reports each change to the sink. Deliver keeps one
 * entry per finger that is down and updates the same ShellTouch until it ends, so the pointer
 * identifies the touch. CancelAll goes through Deliver as well, so the sink hears of those endings
 * too.
 */
#include "Platform/Shell/ShellTouch.h"

#include <algorithm>

#include "Platform/Shell/ShellViews.h"

// Adds up the frame offsets along the superview chain. A null view gives (0, 0).
static void WindowOrigin(const ShellView* view, float& x, float& y)
{
    x = y = 0;
    for (const ShellView* v = view; v; v = v->GetSuperview())
    {
        x += v->frame.x;
        y += v->frame.y;
    }
}

void ShellTouch::LocationInView(const ShellView* other, float& outX, float& outY, bool previous) const
{
    float ox = 0, oy = 0, vx = 0, vy = 0;
    WindowOrigin(view, vx, vy);
    WindowOrigin(other, ox, oy);
    // A touch at x 5 in a view with origin 100 lies at 75 in a view with origin 30.
    outX = (previous ? previousX : x) + vx - ox;
    outY = (previous ? previousY : y) + vy - oy;
}

ShellTouchSource& ShellTouchSource::Shared()
{
    static ShellTouchSource source;
    return source;
}

ShellTouchSet ShellTouchSource::AllDown() const
{
    ShellTouchSet all;
    for (const Finger& f : m_Fingers)
        all.push_back(f.touch);
    return all;
}

int ShellTouchSource::GetDownCount() const
{
    return int(m_Fingers.size());
}

void ShellTouchSource::Deliver(int finger, int phase, float x, float y, double timestamp)
{
    auto it = std::find_if(m_Fingers.begin(), m_Fingers.end(), [&](const Finger& f) { return f.id == finger; });
    if (phase == kShellTouchBegan)
    {
        // The nested call erases the old entry, so the iterator must not be used after it.
        if (it != m_Fingers.end())
            Deliver(finger, kShellTouchEnded, it->touch->x, it->touch->y, timestamp);
        Finger f{finger, std::make_shared<ShellTouch>()};
        f.touch->view = m_View;
        f.touch->x = f.touch->previousX = x;
        f.touch->y = f.touch->previousY = y;
        f.touch->phase = kShellTouchBegan;
        f.touch->timestamp = timestamp;
        m_Fingers.push_back(f);
        if (m_Sink)
            m_Sink(phase, ShellTouchSet{f.touch}, AllDown());
        return;
    }
    if (it == m_Fingers.end() || phase < kShellTouchMoved || phase > kShellTouchCancelled)
        return;
    // This reference keeps the touch alive when its entry is erased below.
    std::shared_ptr<ShellTouch> touch = it->touch;
    touch->previousX = touch->x;
    touch->previousY = touch->y;
    touch->x = x;
    touch->y = y;
    touch->phase = phase;
    touch->timestamp = timestamp;
    // The event's touches still hold the one that ends.
    const ShellTouchSet all = AllDown();
    if (phase == kShellTouchEnded || phase == kShellTouchCancelled)
        m_Fingers.erase(it);
    if (m_Sink)
        m_Sink(phase, ShellTouchSet{touch}, all);
}

void ShellTouchSource::CancelAll(double timestamp)
{
    while (!m_Fingers.empty())
    {
        // A copy, because Deliver erases the entry it came from.
        const Finger f = m_Fingers.front();
        Deliver(f.id, kShellTouchCancelled, f.touch->x, f.touch->y, timestamp);
    }
}
