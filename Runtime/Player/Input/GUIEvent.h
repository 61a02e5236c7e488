// The native input event that the immediate-mode GUI and the shell's mouse emulation exchange,
// and the queue it waits in until the GUI reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"

struct GUIEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11,
    };

    GUIEvent() = default;
    ~GUIEvent();
    GUIEvent(const GUIEvent& other);
    GUIEvent& operator=(const GUIEvent& other);

    // Takes a copy of the text (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int32_t type = kIgnore;
    int32_t typeSecondary = 0;
    Vector2f mousePosition{0, 0};
    Vector2f delta{0, 0};
    int32_t button = 0;
    int32_t modifiers = 0;
    // 1.0 on events made from touches.
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;

private:
    char* commandName = nullptr;
};

// Events queued for the GUI, read in order.
class GUIEventManager
{
public:
    // Ignore (11) and context-click (16) events are never queued.
    void QueueEvent(const GUIEvent& event)
    {
        if (event.type != GUIEvent::kIgnore && event.type != 16)
            m_Events.push_back(event);
    }
    bool HasEvents() const { return !m_Events.empty(); }
    GUIEvent PopEvent();
    void Clear() { m_Events.clear(); }
    size_t GetEventCount() const { return m_Events.size(); }
    const GUIEvent& GetEvent(size_t i) const { return m_Events[i]; }
    void RemoveAt(size_t i)
    {
        if (i < m_Events.size())
            m_Events.erase(m_Events.begin() + std::ptrdiff_t(i));
    }

private:
    std::deque<GUIEvent> m_Events;
};

GUIEventManager& GetGUIEventManager();
