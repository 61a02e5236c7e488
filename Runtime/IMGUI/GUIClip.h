// The GUI clip stack: maps between screen pixels and the coordinates of the innermost clip
// (scroll views, windows) through the GUI matrix, rewrites the current event's pointer fields,
// and on repaint loads the device transforms and the clip-texture matrix every GUI draw uses.
#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct GUIEvent;
struct GUIClipEntry;

namespace GUIClip
{
// Logs and keeps the stack when it is empty.
void Push(GUIEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
          bool resetOffset);
// Logs and keeps the stack when only the top level is left.
void Pop(GUIEvent& event);
// Refuses (with a log) a matrix that cannot be inverted.
void SetMatrix(GUIEvent& event, const Matrix4x4f& matrix);
const Matrix4x4f& GetMatrix();
void BeginOnGUI(GUIEvent& event);
void EndOnGUI(GUIEvent& event);
void Clear();
// The innermost clip's entry, or null.
const GUIClipEntry* GetTopEntry();
// Reapplies the top entry to the event.
void Reapply(GUIEvent& event);

// Screen pixels to the innermost clip's coordinates and back.
Vector2f Unclip(const Vector2f& position);
Vector2f Clip(const Vector2f& absolute);
Rectf GetVisibleRect();
bool GetEnabled();
} // namespace GUIClip

// The device's GUI clip matrix: the rectangle covers texels 1 to 14 of the 16-texel clip
// texture, whose transparent outer ring fades out what lies outside.
void SetGUIClipTextureMatrix(const Rectf& rect);
