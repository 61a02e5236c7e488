// The GUI's own fixed texts: the words whose string hashes are the controls' identifier hints,
// the keys of a skin's built-in styles, the suffixes that name a scrollbar's parts after the
// scrollbar's style, and the messages sent to game objects under the pointer. The built-in skin
// and the game's scripts use these same names (docs/IMGUI.md lists them).
#pragma once

namespace VeltoEngine
{
namespace GUINames
{
inline constexpr const char* kBoxHint = "Box";
inline constexpr const char* kRepeatButtonHint = "repeatButton";
inline constexpr const char* kToggleHint = "Toggle";
inline constexpr const char* kSliderHint = "Slider";
inline constexpr const char* kScrollViewHint = "scrollView";

// In the skin's table order, box first.
inline constexpr int kBuiltinStyleCount = 20;
inline constexpr const char* kBuiltinStyleKeys[kBuiltinStyleCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

inline constexpr const char* kThumbSuffix = "thumb";
inline constexpr const char* kLeftButtonSuffix = "leftbutton";
inline constexpr const char* kRightButtonSuffix = "rightbutton";
inline constexpr const char* kUpButtonSuffix = "upbutton";
inline constexpr const char* kDownButtonSuffix = "downbutton";

// Sizes a layout slider that has no width option.
inline constexpr const char* kSliderSampleText = "Mj";

inline constexpr const char* kMouseDown = "OnMouseDown";
inline constexpr const char* kMouseUp = "OnMouseUp";
inline constexpr const char* kMouseClick = "OnMouseClick";
inline constexpr const char* kMouseDrag = "OnMouseDrag";
inline constexpr const char* kMouseEnter = "OnMouseEnter";
inline constexpr const char* kMouseOver = "OnMouseOver";
inline constexpr const char* kMouseExit = "OnMouseExit";
} // namespace GUINames
} // namespace VeltoEngine
