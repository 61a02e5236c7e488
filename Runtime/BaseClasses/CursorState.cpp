/*
 * Keeps one heap-allocated cursor record behind a file-local pointer that is null before first use
 * and after clean-up; pointers handed out earlier die with the record.
 */
#include "Runtime/BaseClasses/CursorState.h"

namespace
{
CursorState* s_CursorState = nullptr;
}

CursorState* GetCursorState()
{
    if (s_CursorState == nullptr)
        s_CursorState = new CursorState();
    return s_CursorState;
}

CursorState* SetCursorTexture(int32_t textureInstanceID, float hotspotX, float hotspotY)
{
    CursorState* state = GetCursorState();
    if (textureInstanceID == 0)
        return state;
    CursorEntry entry;
    entry.kind = 0;
    entry.texture = textureInstanceID;
    entry.hotspotX = hotspotX;
    entry.hotspotY = hotspotY;
    state->first = entry;
    state->second = entry;
    state->cursorSet = true;
    return state;
}

void CleanupCursorState()
{
    delete s_CursorState;
    // Without the reset the getter would return the deleted record, and a second clean-up would
    // delete it again.
    s_CursorState = nullptr;
}

bool HasCursorState()
{
    return s_CursorState != nullptr;
}
