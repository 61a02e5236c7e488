/*
 * Gives each input event sole ownership of a heap copy of its command text, so that a copy can
 * outlive its source, and hands queued events out in order. The copy constructor, assignment and
 * setter share one duplicating helper, which passes null through, and the destructor frees what it
 * made.
 */
#include "Runtime/Player/Input/GUIEvent.h"

#include <cstdlib>
#include <cstring>

static char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    std::memcpy(copy, text, length);
    return copy;
}

GUIEvent::~GUIEvent()
{
    std::free(commandName);
}

GUIEvent::GUIEvent(const GUIEvent& o)
    : type(o.type), typeSecondary(o.typeSecondary), mousePosition(o.mousePosition), delta(o.delta),
      button(o.button), modifiers(o.modifiers), pressure(o.pressure), clickCount(o.clickCount),
      character(o.character), keyCode(o.keyCode), commandName(DuplicateText(o.commandName))
{
}

GUIEvent& GUIEvent::operator=(const GUIEvent& o)
{
    // Self-assignment must leave early: the text is freed below before the source's text is
    // copied.
    if (this == &o)
        return *this;
    std::free(commandName);
    type = o.type;
    typeSecondary = o.typeSecondary;
    mousePosition = o.mousePosition;
    delta = o.delta;
    button = o.button;
    modifiers = o.modifiers;
    pressure = o.pressure;
    clickCount = o.clickCount;
    character = o.character;
    keyCode = o.keyCode;
    commandName = DuplicateText(o.commandName);
    return *this;
}

void GUIEvent::SetCommandName(const char* name)
{
    std::free(commandName);
    commandName = DuplicateText(name);
}

GUIEvent GUIEventManager::PopEvent()
{
    // The copy has its own text, so it survives the removal. The queue must not be empty.
    GUIEvent event = m_Events.front();
    m_Events.pop_front();
    return event;
}

GUIEventManager& GetGUIEventManager()
{
    static GUIEventManager manager;
    return manager;
}
