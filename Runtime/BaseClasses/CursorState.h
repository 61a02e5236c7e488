// The process-wide cursor record: which texture to show and where its hotspot lies. The player
// settings fill it from their default cursor; engine clean-up destroys it. Nothing on this
// platform draws a cursor from it.
#pragma once

#include <cstdint>
#include <map>

struct CursorEntry
{
    int32_t kind = 0;    // 0: set from the player settings
    int32_t texture = 0; // instance identifier of the cursor's Texture2D
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
};

struct CursorState
{
    CursorEntry first;
    CursorEntry second; // the setter writes the same values into both
    bool cursorSet = false;
    std::map<int32_t, CursorEntry> cursors; // empty in this system
};

// The record, created zero-filled on first use.
CursorState* GetCursorState();
// Gets the record (creating it); a texture identifier of 0 (no texture) changes nothing, any
// other sets both entries to {0, texture, hotspot} and the flag.
CursorState* SetCursorTexture(int32_t textureInstanceID, float hotspotX, float hotspotY);
// Destroys the record when there is one; a later use creates a fresh one.
void CleanupCursorState();
bool HasCursorState();
