// What Scrollbar and Slider share: a handle rect moved along one axis in one of four directions,
// arrow keys that step the value along that axis, and automatic navigation kept off it. The
// control keeps its own fields (their stored order differs); this base adds none, so the managed
// class and its layout stay the control's own.
#pragma once

#include <cmath>

#include "UI/Controls/Selectable.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
// Shared by the value controls: the nearest whole number, halves away from zero.
inline float RoundHalfAway(float value) { return std::round(value); }

// Control names the derived class: it holds m_HandleRect, m_Direction and m_Tracker, and has
// UpdateCachedReferences, UpdateVisuals, Set(float), get_value and get_stepSize.
template<typename Control>
struct DirectionalSelectable : Selectable
{
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };

    Ref<RectTransform> get_handleRect() { return Self().m_HandleRect; }
    void set_handleRect(Ref<RectTransform> value)
    {
        if (!SetPropertyUtility::SetClass(Self().m_HandleRect, value))
            return;
        Self().UpdateCachedReferences();
        Self().UpdateVisuals();
    }
    Direction get_direction() { return Self().m_Direction; }
    void set_direction(Direction value)
    {
        if (SetPropertyUtility::SetStruct(Self().m_Direction, value))
            Self().UpdateVisuals();
    }
    Axis get_axis()
    {
        const Direction direction = Self().m_Direction;
        return (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? Axis::Horizontal : Axis::Vertical;
    }
    bool get_reverseValue()
    {
        const Direction direction = Self().m_Direction;
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }

    void OnDisable()
    {
        Self().m_Tracker.Clear();
        Selectable::OnDisable();
    }
    void OnRectTransformDimensionsChange()
    {
        if (IsActiveOf(this))
            Self().UpdateVisuals();
    }
    bool MayDrag(Ref<PointerEventData> eventData)
    {
        return IsActiveOf(this) && CallIsInteractable(this) && eventData->button == PointerEventData::InputButton::Left;
    }
    void OnInitializePotentialDrag(Ref<PointerEventData> eventData) { eventData->useDragThreshold = false; }

    void OnMove(Ref<AxisEventData> eventData)
    {
        if (!IsActiveOf(this) || !CallIsInteractable(this))
        {
            Selectable::OnMove(eventData);
            return;
        }
        static auto s_Left = UI_VIRTUAL_CALL(Selectable, FindSelectableOnLeft);
        static auto s_Right = UI_VIRTUAL_CALL(Selectable, FindSelectableOnRight);
        static auto s_Up = UI_VIRTUAL_CALL(Selectable, FindSelectableOnUp);
        static auto s_Down = UI_VIRTUAL_CALL(Selectable, FindSelectableOnDown);
        Control& self = Self();
        const bool horizontal = get_axis() == Axis::Horizontal, reverse = get_reverseValue();
        const float s = self.get_stepSize();
        switch (eventData->m_MoveDir)
        {
        case EventSystems::MoveDirection::Left:
            if (horizontal && !s_Left(this))
                self.Set(reverse ? self.get_value() + s : self.get_value() - s);
            else
                Selectable::OnMove(eventData);
            break;
        case EventSystems::MoveDirection::Right:
            if (horizontal && !s_Right(this))
                self.Set(reverse ? self.get_value() - s : self.get_value() + s);
            else
                Selectable::OnMove(eventData);
            break;
        case EventSystems::MoveDirection::Up:
            if (!horizontal && !s_Up(this))
                self.Set(reverse ? self.get_value() - s : self.get_value() + s);
            else
                Selectable::OnMove(eventData);
            break;
        case EventSystems::MoveDirection::Down:
            if (!horizontal && !s_Down(this))
                self.Set(reverse ? self.get_value() + s : self.get_value() - s);
            else
                Selectable::OnMove(eventData);
            break;
        case EventSystems::MoveDirection::None: break;
        }
    }

    // Automatic navigation leaves along the other axis only: arrows along the control's own axis
    // change its value.
    Ref<Selectable> FindSelectableOnLeft()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Horizontal)
            return nullptr;
        return Selectable::FindSelectableOnLeft();
    }
    Ref<Selectable> FindSelectableOnRight()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Horizontal)
            return nullptr;
        return Selectable::FindSelectableOnRight();
    }
    Ref<Selectable> FindSelectableOnUp()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Vertical)
            return nullptr;
        return Selectable::FindSelectableOnUp();
    }
    Ref<Selectable> FindSelectableOnDown()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Automatic && get_axis() == Axis::Vertical)
            return nullptr;
        return Selectable::FindSelectableOnDown();
    }

    void SetDirection(Direction direction, bool includeRectLayouts)
    {
        const Axis oldAxis = get_axis();
        const bool oldReverse = get_reverseValue();
        set_direction(direction);
        if (!includeRectLayouts)
            return;
        Ref<RectTransform> own = AsRectTransform(get_transform().Get());
        if (get_axis() != oldAxis)
            RectTransformUtility::FlipLayoutAxes(own, true, true);
        if (get_reverseValue() != oldReverse)
            RectTransformUtility::FlipLayoutOnAxis(own, int32_t(get_axis()), true, true);
    }

private:
    Control& Self() { return static_cast<Control&>(*this); }
};
} // namespace UI
} // namespace VeltoEngine
