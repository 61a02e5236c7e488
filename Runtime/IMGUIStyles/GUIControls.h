// The native label, button and toggle: their per-event logic on the type each control sees.
#pragma once

#include "Runtime/Foundation/Math/Rect.h"

class GUIStyle;
struct GUIContent;

namespace GUILabel
{
// Draws only on repaint.
void Do(const Rectf& rect, const GUIContent& content, const GUIStyle& style);
}

namespace GUIButton
{
constexpr int kHint = 2001146706;
// True on a click.
bool Do(const Rectf& rect, const GUIContent& content, const GUIStyle& style);
}

namespace GUIToggle
{
// The inverted value on a click, else the value.
bool Do(const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style, int controlID);
}
