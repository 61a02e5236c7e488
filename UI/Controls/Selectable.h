// The base of every interactive control: a registry of the enabled selectables, the four visual
// states derived from pointer, selection and interactable flags, the transitions that show them
// (colour tint, sprite swap, animator triggers) and navigation between controls.
#pragma once

#include "ScriptApi/Canvas/Canvas.h"
#include "Runtime/ScriptMath/Color.h"
#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Core/Graphic.h"
#include "UI/EventSystem/EventSystem.h"

namespace VeltoEngine
{
namespace UI
{
// Declared ahead of its definition because Navigation, further down, holds references to
// Selectable, while Selectable in turn stores a Navigation by value and so needs that struct
// complete first.
struct Selectable;
// A forward declaration is enough here since only Ref<Image> appears in signatures. A unit that
// calls methods on an Image must include UI/Core/Image.h itself, as Slider.cpp does.
struct Image;

// A plain value: get_colors() returns a copy, so changing a colour on the result leaves the
// control as it was until the block is handed back through set_colors().
struct ColorBlock
{
    Color m_NormalColor;
    Color m_HighlightedColor;
    Color m_PressedColor;
    Color m_DisabledColor;
    // Neither this nor the fade duration has a default, so an empty-brace ColorBlock holds 0 for
    // both. Code that wants other values must assign them or start from get_defaultColorBlock().
    float m_ColorMultiplier;
    float m_FadeDuration;

    Color get_normalColor() const { return m_NormalColor; }
    void set_normalColor(Color value) { m_NormalColor = value; }
    Color get_highlightedColor() const { return m_HighlightedColor; }
    void set_highlightedColor(Color value) { m_HighlightedColor = value; }
    Color get_pressedColor() const { return m_PressedColor; }
    void set_pressedColor(Color value) { m_PressedColor = value; }
    Color get_disabledColor() const { return m_DisabledColor; }
    void set_disabledColor(Color value) { m_DisabledColor = value; }
    float get_colorMultiplier() const { return m_ColorMultiplier; }
    void set_colorMultiplier(float value) { m_ColorMultiplier = value; }
    float get_fadeDuration() const { return m_FadeDuration; }
    void set_fadeDuration(float value) { m_FadeDuration = value; }
    static ColorBlock get_defaultColorBlock();
    bool operator==(const ColorBlock& other) const;
};

// Holds sprites for three of the four states and has no entry for Normal. Like ColorBlock it is
// copied out and back, though the copies still refer to the same sprites.
struct SpriteState
{
    Ref<Sprite> m_HighlightedSprite;
    Ref<Sprite> m_PressedSprite;
    Ref<Sprite> m_DisabledSprite;

    Ref<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Ref<Sprite> value) { m_HighlightedSprite = value; }
    Ref<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Ref<Sprite> value) { m_PressedSprite = value; }
    Ref<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Ref<Sprite> value) { m_DisabledSprite = value; }
    bool operator==(const SpriteState& other) const;
};

// Unlike ColorBlock and SpriteState this is a managed object held by reference. Setting a trigger
// name on the result of get_animationTriggers() therefore changes the control's own object at
// once, without passing through set_animationTriggers().
struct AnimationTriggers : ManagedObject
{
    Ref<ManagedString> m_NormalTrigger;
    Ref<ManagedString> m_HighlightedTrigger;
    Ref<ManagedString> m_PressedTrigger;
    Ref<ManagedString> m_DisabledTrigger;

    AnimationTriggers();
    Ref<ManagedString> get_normalTrigger() const { return m_NormalTrigger; }
    void set_normalTrigger(Ref<ManagedString> value) { m_NormalTrigger = value; }
    Ref<ManagedString> get_highlightedTrigger() const { return m_HighlightedTrigger; }
    void set_highlightedTrigger(Ref<ManagedString> value) { m_HighlightedTrigger = value; }
    Ref<ManagedString> get_pressedTrigger() const { return m_PressedTrigger; }
    void set_pressedTrigger(Ref<ManagedString> value) { m_PressedTrigger = value; }
    Ref<ManagedString> get_disabledTrigger() const { return m_DisabledTrigger; }
    void set_disabledTrigger(Ref<ManagedString> value) { m_DisabledTrigger = value; }
};

// Copied by value like ColorBlock: to change one neighbour, take the struct, edit it and give it
// back through set_navigation(). The four neighbour references are independent, so setting B to
// the right of A does not set A to the left of B.
struct Navigation
{
    // The numbers combine as bits: Automatic (3) equals Horizontal (1) | Vertical (2), while
    // Explicit (4) shares no bit with them. Keep the values if modes are added.
    enum class Mode : int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Automatic = 3,
        Explicit = 4,
    };
    Mode m_Mode;
    Ref<Selectable> m_SelectOnUp;
    Ref<Selectable> m_SelectOnDown;
    Ref<Selectable> m_SelectOnLeft;
    Ref<Selectable> m_SelectOnRight;

    Mode get_mode() const { return m_Mode; }
    void set_mode(Mode value) { m_Mode = value; }
    Ref<Selectable> get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(Ref<Selectable> value) { m_SelectOnUp = value; }
    Ref<Selectable> get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(Ref<Selectable> value) { m_SelectOnDown = value; }
    Ref<Selectable> get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(Ref<Selectable> value) { m_SelectOnLeft = value; }
    Ref<Selectable> get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(Ref<Selectable> value) { m_SelectOnRight = value; }
    static Navigation get_defaultNavigation();
    bool operator==(const Navigation& other) const;
};

// A derived control that declares its own OnEnable or OnPointerDown must call the Selectable
// version itself, as Slider does in both, or the work of the base is skipped.
struct Selectable : EventSystems::UIBehaviour
{
    enum class Transition : int32_t
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    };
    enum class SelectionState : int32_t
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Disabled = 3,
    };
    typedef System::Collections::Generic::List<Ref<Selectable>> SelectableList;
    typedef System::Collections::Generic::List<Ref<CanvasGroup>> CanvasGroupList;
    typedef EventSystems::PointerEventData PointerEventData;
    typedef EventSystems::BaseEventData BaseEventData;
    typedef EventSystems::AxisEventData AxisEventData;

    // The empty braces give m_Mode the value 0, which is Mode::None, so any other starting mode
    // has to be assigned.
    Navigation m_Navigation{};
    Transition m_Transition = Transition::ColorTint;
    ColorBlock m_Colors{};
    SpriteState m_SpriteState{};
    Ref<AnimationTriggers> m_AnimationTriggers;
    // The control's own switch only. get_interactable() returns this flag without looking at
    // m_GroupsAllowInteraction, so it can be true while canvas groups forbid interaction;
    // IsInteractable() is a separate question.
    bool m_Interactable = true;
    Ref<Graphic> m_TargetGraphic;
    bool m_GroupsAllowInteraction = true;
    // Holds the last state for get_currentSelectionState(), which returns it without evaluating
    // anything.
    SelectionState m_CurrentSelectionState = SelectionState::Normal;
    Ref<CanvasGroupList> m_CanvasGroupCache;
    // The setters of this flag and the next two only store the value. After calling one directly,
    // the state on show stays as it is until one of the evaluation methods runs.
    bool m_IsPointerInside = false;
    bool m_IsPointerDown = false;
    bool m_HasSelection = false;

    // Being static inline, this is a single list shared by all units that include the header, with
    // no separate definition needed in a source file.
    static inline Ref<SelectableList> s_List;

    Selectable();

    static Ref<SelectableList> get_allSelectables();
    Navigation get_navigation() const { return m_Navigation; }
    void set_navigation(Navigation value);
    Transition get_transition() const { return m_Transition; }
    void set_transition(Transition value);
    ColorBlock get_colors() const { return m_Colors; }
    void set_colors(ColorBlock value);
    SpriteState get_spriteState() const { return m_SpriteState; }
    void set_spriteState(SpriteState value);
    Ref<AnimationTriggers> get_animationTriggers() const { return m_AnimationTriggers; }
    void set_animationTriggers(Ref<AnimationTriggers> value);
    Ref<Graphic> get_targetGraphic() const { return m_TargetGraphic; }
    void set_targetGraphic(Ref<Graphic> value);
    bool get_interactable() const { return m_Interactable; }
    void set_interactable(bool value);
    Ref<Image> get_image();
    void set_image(Ref<Image> value);
    Ref<Animator> get_animator();
    SelectionState get_currentSelectionState() const { return m_CurrentSelectionState; }
    bool get_isPointerInside() const { return m_IsPointerInside; }
    void set_isPointerInside(bool value) { m_IsPointerInside = value; }
    bool get_isPointerDown() const { return m_IsPointerDown; }
    void set_isPointerDown(bool value) { m_IsPointerDown = value; }
    bool get_hasSelection() const { return m_HasSelection; }
    void set_hasSelection(bool value) { m_HasSelection = value; }

    bool IsInteractable();
    void Awake();
    void OnEnable();
    void OnDisable();
    // Takes the same path as a property change: the state is evaluated again and shown as a
    // non-instant transition.
    void OnDidApplyAnimationProperties() { OnSetProperty(); }
    void OnCanvasGroupChanged();
    void InstantClearState();
    void DoStateTransition(SelectionState state, bool instant);
    Ref<Selectable> FindSelectable(Vector3 dir);
    Ref<Selectable> FindSelectableOnLeft();
    Ref<Selectable> FindSelectableOnRight();
    Ref<Selectable> FindSelectableOnUp();
    Ref<Selectable> FindSelectableOnDown();
    void OnMove(Ref<AxisEventData> eventData);
    void OnPointerDown(Ref<PointerEventData> eventData);
    void OnPointerUp(Ref<PointerEventData> eventData);
    void OnPointerEnter(Ref<PointerEventData> eventData);
    void OnPointerExit(Ref<PointerEventData> eventData);
    void OnSelect(Ref<BaseEventData> eventData);
    void OnDeselect(Ref<BaseEventData> eventData);
    void Select();

    bool IsHighlighted(Ref<BaseEventData> eventData);
    bool IsPressed();
    // Ignores the event and gives the answer of the overload without arguments, so both forms
    // agree.
    bool IsPressed(Ref<BaseEventData>) { return IsPressed(); }
    void UpdateSelectionState(Ref<BaseEventData> eventData);
    void EvaluateAndTransitionToSelectionState(Ref<BaseEventData> eventData);
    void InternalEvaluateAndTransitionToSelectionState(bool instant);
    // Passes false for instant. Code that needs the new look at once must call
    // InternalEvaluateAndTransitionToSelectionState(true) instead.
    void OnSetProperty() { InternalEvaluateAndTransitionToSelectionState(false); }
    void StartColorTween(Color targetColor, bool instant);
    void DoSpriteSwap(Ref<Sprite> newSprite);
    void TriggerAnimation(Ref<ManagedString> triggername);
    static Vector3 GetPointOnRectEdge(Ref<RectTransform> rect, Vector2 dir);
    void Navigate(Ref<AxisEventData> eventData, Ref<Selectable> sel);

    // The overrides of the control's class.
    static bool CallIsInteractable(ManagedObject* selectable);
    // DoStateTransition is not virtual in C++, so a direct call on a Selectable runs this class's
    // version even when the object is of a derived class. Going through the object itself lets the
    // class's override be reached.
    static void CallDoStateTransition(ManagedObject* selectable, SelectionState state, bool instant);
};
}
}
