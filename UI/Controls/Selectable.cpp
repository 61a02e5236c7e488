/*
 * Gives a control its interaction state and shows that state as a tint, a sprite or an animation
 * trigger. Event handlers record whether the pointer is inside, is down, or the object is
 * selected; UpdateSelectionState reduces these flags to one state, and
 * InternalEvaluateAndTransitionToSelectionState replaces it with Disabled when interaction is not
 * allowed before DoStateTransition displays it. Enabled objects share the static s_List, which
 * FindSelectable searches to move the selection in a direction. Steps that derived classes may
 * replace are called through UI_VIRTUAL_CALL. The registrations at the end expose fields and
 * methods to the managed runtime under fixed names.
 */
#include "UI/Controls/Selectable.h"

#include <cmath>
#include <limits>

#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "UI/Core/Image.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;
using EventSystems::Same;

namespace
{
// Maps 0..255 to 0..1; the float divisor avoids integer division. 200 becomes about 0.784 and 128
// about 0.502.
Color FromBytes(int r, int g, int b, int a) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
// Exact comparison without a tolerance, so even a tiny colour change counts as a change in
// set_colors.
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
// Leaves the decision to Object's own equality operator instead of comparing addresses. Both
// arguments must really be Objects, since the casts are unchecked.
bool SameRef(ManagedObject* a, ManagedObject* b)
{
    return Object::op_Equality(Ref<Object>(static_cast<Object*>(a)), Ref<Object>(static_cast<Object*>(b)));
}
// Checked cast: a transform of another kind gives a null reference, which the callers test with
// Alive.
Ref<RectTransform> AsRectTransform(Ref<Transform> transform)
{
    return Ref<RectTransform>(static_cast<RectTransform*>(ManagedObjectIsInstance(transform.Get(), ManagedClassOf<RectTransform>())));
}
// Treats null and zero length alike, so TriggerAnimation needs one test for both.
bool IsEmpty(Ref<ManagedString> text) { return !text || text->m_Length == 0; }
}

// Disabled uses the same grey as pressed and differs only in its alpha of 128, about half opaque.
// The multiplier of 1 leaves the colours as they are.
ColorBlock ColorBlock::get_defaultColorBlock()
{
    ColorBlock block;
    block.m_NormalColor = FromBytes(255, 255, 255, 255);
    block.m_HighlightedColor = FromBytes(245, 245, 245, 255);
    block.m_PressedColor = FromBytes(200, 200, 200, 255);
    block.m_DisabledColor = FromBytes(200, 200, 200, 128);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

// The multiplier and fade duration take part as well, because set_colors ignores a block that
// compares equal.
bool ColorBlock::operator==(const ColorBlock& other) const
{
    return SameColor(m_NormalColor, other.m_NormalColor) && SameColor(m_HighlightedColor, other.m_HighlightedColor) &&
           SameColor(m_PressedColor, other.m_PressedColor) && SameColor(m_DisabledColor, other.m_DisabledColor) &&
           m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool SpriteState::operator==(const SpriteState& other) const
{
    return SameRef(m_HighlightedSprite.Get(), other.m_HighlightedSprite.Get()) &&
           SameRef(m_PressedSprite.Get(), other.m_PressedSprite.Get()) &&
           SameRef(m_DisabledSprite.Get(), other.m_DisabledSprite.Get());
}

// TriggerAnimation passes these names to the animator, so its controller needs triggers with the
// same names unless the fields are changed.
AnimationTriggers::AnimationTriggers()
    : m_NormalTrigger(ManagedStringNew("Normal")),
      m_HighlightedTrigger(ManagedStringNew("Highlighted")),
      m_PressedTrigger(ManagedStringNew("Pressed")),
      m_DisabledTrigger(ManagedStringNew("Disabled"))
{
}

// In Automatic mode the explicit links have no effect; the FindSelectableOn methods read them only
// in Explicit mode.
Navigation Navigation::get_defaultNavigation()
{
    Navigation navigation{};
    navigation.m_Mode = Mode::Automatic;
    return navigation;
}

// Links are compared in every mode, so changing one counts as a change even while the mode ignores
// it.
bool Navigation::operator==(const Navigation& other) const
{
    return m_Mode == other.m_Mode && SameRef(m_SelectOnUp.Get(), other.m_SelectOnUp.Get()) &&
           SameRef(m_SelectOnDown.Get(), other.m_SelectOnDown.Get()) &&
           SameRef(m_SelectOnLeft.Get(), other.m_SelectOnLeft.Get()) &&
           SameRef(m_SelectOnRight.Get(), other.m_SelectOnRight.Get());
}

// The triggers object has to exist from the start, because InstantClearState and DoStateTransition
// read its fields whatever the transition. The list is a buffer that OnCanvasGroupChanged reuses.
Selectable::Selectable()
    : m_Navigation(Navigation::get_defaultNavigation()),
      m_Colors(ColorBlock::get_defaultColorBlock()),
      m_AnimationTriggers(ManagedNew<AnimationTriggers>()),
      m_CanvasGroupCache(ManagedNew<CanvasGroupList>())
{
}

// Creates the list on first use, so it does not matter which selectable is enabled first. The
// result refers to the shared list itself, so changes made through it affect navigation
// everywhere.
Ref<Selectable::SelectableList> Selectable::get_allSelectables()
{
    if (!s_List)
        s_List = ManagedNew<SelectableList>();
    return s_List;
}

// Like the setters below, it returns on an equal value, so OnSetProperty runs only for a real
// change.
void Selectable::set_navigation(Navigation value)
{
    if (m_Navigation == value)
        return;
    m_Navigation = value;
    OnSetProperty();
}
void Selectable::set_transition(Transition value)
{
    if (m_Transition == value)
        return;
    m_Transition = value;
    OnSetProperty();
}
void Selectable::set_colors(ColorBlock value)
{
    if (m_Colors == value)
        return;
    m_Colors = value;
    OnSetProperty();
}
void Selectable::set_spriteState(SpriteState value)
{
    if (m_SpriteState == value)
        return;
    m_SpriteState = value;
    OnSetProperty();
}
void Selectable::set_animationTriggers(Ref<AnimationTriggers> value)
{
    // Compared by address: another object with the same names counts as a change, while edits
    // inside the current object go unnoticed here.
    if (m_AnimationTriggers.Get() == value.Get())
        return;
    m_AnimationTriggers = value;
    OnSetProperty();
}
void Selectable::set_targetGraphic(Ref<Graphic> value)
{
    if (SameRef(m_TargetGraphic.Get(), value.Get()))
        return;
    m_TargetGraphic = value;
    OnSetProperty();
}
// This is the object's own switch only. Canvas groups above it can still block interaction through
// m_GroupsAllowInteraction.
void Selectable::set_interactable(bool value)
{
    if (m_Interactable == value)
        return;
    m_Interactable = value;
    OnSetProperty();
}

// Gives null when the target graphic is not an Image, in which case DoSpriteSwap has nothing to
// change.
Ref<Image> Selectable::get_image()
{
    return Ref<Image>(static_cast<Image*>(ManagedObjectIsInstance(m_TargetGraphic.Get(), ManagedClassOf<Image>())));
}
// Writes the field directly, without the comparison and OnSetProperty call of set_targetGraphic.
void Selectable::set_image(Ref<Image> value) { m_TargetGraphic = value; }

Ref<Animator> Selectable::get_animator() { return GetComponent<Animator>(); }

// Combines the object's own switch with the result OnCanvasGroupChanged cached from its ancestors.
bool Selectable::IsInteractable() { return m_GroupsAllowInteraction && m_Interactable; }

// Dispatches to the override of the object's actual class. FindSelectable needs this because the
// shared list can hold different kinds of selectable.
bool Selectable::CallIsInteractable(ManagedObject* selectable)
{
    static auto s_Call = UI_VIRTUAL_CALL(Selectable, IsInteractable);
    return s_Call(selectable);
}

void Selectable::CallDoStateTransition(ManagedObject* selectable, SelectionState state, bool instant)
{
    // The call helper is set up once and then kept, as this runs on every state change.
    static auto s_Call = UI_VIRTUAL_CALL(Selectable, DoStateTransition);
    s_Call(selectable, state, instant);
}

// Brings stored enum values back into range before the first transition, because the switches over
// m_Transition have no default case.
void Selectable::Awake()
{
    m_Transition = Transition(EventSystems::CheckStoredEnum(int32_t(m_Transition), 0, 3, int32_t(Transition::ColorTint),
                                                            "m_Transition", this));
    m_Navigation.m_Mode = Navigation::Mode(EventSystems::CheckStoredEnum(
        int32_t(m_Navigation.m_Mode), 0, 4, int32_t(Navigation::Mode::Automatic), "m_Navigation.m_Mode", this));
    // An assigned graphic is kept; only a missing one is replaced by a Graphic on the same object.
    if (!Alive(m_TargetGraphic))
        m_TargetGraphic = GetComponent<Graphic>();
}

// Joins the shared list, which is what makes the object reachable through FindSelectable, and then
// shows its starting state.
void Selectable::OnEnable()
{
    UIBehaviour::OnEnable();
    get_allSelectables()->Add(this);
    // Only the selection flag counts here; the pointer flags are left for the next event to
    // evaluate.
    m_CurrentSelectionState = m_HasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    // True skips the fade, so the control appears in its proper colour at once.
    InternalEvaluateAndTransitionToSelectionState(true);
}

// Leaves the list first, so navigation can no longer pick this object, and calls the base class
// last, the reverse of OnEnable.
void Selectable::OnDisable()
{
    get_allSelectables()->Remove(this);
    // Goes through virtual dispatch so that a derived class can clear its own visuals too.
    static auto s_InstantClearState = UI_VIRTUAL_CALL(Selectable, InstantClearState);
    s_InstantClearState(this);
    UIBehaviour::OnDisable();
}

// Walks from this transform to the root and takes the first verdict it meets: a group that is not
// interactable blocks the control, and one that ignores its parents ends the search. If the
// parent's group ignores parent groups and is interactable, a blocking group on the grandparent
// has no effect.
void Selectable::OnCanvasGroupChanged()
{
    bool groupAllowInteraction = true;
    for (Ref<Transform> t = get_transform(); Alive(t); t = t->get_parent())
    {
        // Fills the same list for each transform, which avoids allocating a new one at every
        // level.
        t->GetComponents<CanvasGroup>(m_CanvasGroupCache);
        bool shouldBreak = false;
        for (int32_t i = 0; i < m_CanvasGroupCache->get_Count(); ++i)
        {
            Ref<CanvasGroup> group = (*m_CanvasGroupCache)[i];
            if (!group->get_interactable())
            {
                groupAllowInteraction = false;
                // Ends the walk only after this transform's remaining groups are checked, since
                // the inner loop carries on.
                shouldBreak = true;
            }
            if (group->get_ignoreParentGroups())
                shouldBreak = true;
        }
        if (shouldBreak)
            break;
    }
    // Refreshes only when the combined answer changes, so group changes that make no difference
    // cause no transition.
    if (groupAllowInteraction != m_GroupsAllowInteraction)
    {
        m_GroupsAllowInteraction = groupAllowInteraction;
        OnSetProperty();
    }
}

// Drops the interaction flags and puts the visuals back without a fade. m_CurrentSelectionState is
// not touched; OnEnable computes it anew.
void Selectable::InstantClearState()
{
    Ref<ManagedString> triggerName = m_AnimationTriggers->m_NormalTrigger;
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
    // Uses plain white rather than m_NormalColor, so none of the configured tints stays on the
    // graphic.
    case Transition::ColorTint: StartColorTween(Color(1, 1, 1, 1), true); break;
    // A null override removes the state sprite and leaves the image with its own.
    case Transition::SpriteSwap: DoSpriteSwap(nullptr); break;
    case Transition::Animation: TriggerAnimation(triggerName); break;
    case Transition::None: break;
    }
}

// Collects the colour, sprite and trigger for the state first, then uses only the one the
// transition mode asks for.
void Selectable::DoStateTransition(SelectionState state, bool instant)
{
    // The triggers are read for every state whatever the transition: a null triggers object
    // raises here (a logged script error), as the stored data would have it.
    Ref<AnimationTriggers> triggers = m_AnimationTriggers;
    // These starting values are used as they stand only if the state matches none of the cases.
    Color tintColor(0, 0, 0, 1);
    Ref<Sprite> transitionSprite;
    Ref<ManagedString> triggerName = ManagedStringNew("");
    switch (state)
    {
    // Sets no sprite, so in SpriteSwap mode returning to Normal clears the override.
    case SelectionState::Normal:
        tintColor = m_Colors.m_NormalColor;
        triggerName = triggers->m_NormalTrigger;
        break;
    case SelectionState::Highlighted:
        tintColor = m_Colors.m_HighlightedColor;
        transitionSprite = m_SpriteState.m_HighlightedSprite;
        triggerName = triggers->m_HighlightedTrigger;
        break;
    case SelectionState::Pressed:
        tintColor = m_Colors.m_PressedColor;
        transitionSprite = m_SpriteState.m_PressedSprite;
        triggerName = triggers->m_PressedTrigger;
        break;
    case SelectionState::Disabled:
        tintColor = m_Colors.m_DisabledColor;
        transitionSprite = m_SpriteState.m_DisabledSprite;
        triggerName = triggers->m_DisabledTrigger;
        break;
    }
    // Nothing is displayed while the object or one of its parents is inactive.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
    // The multiplier can lift a colour above its stored value: with 2, a pressed grey of 0.784
    // becomes about 1.57.
    case Transition::ColorTint: StartColorTween(tintColor * m_Colors.m_ColorMultiplier, instant); break;
    case Transition::SpriteSwap: DoSpriteSwap(transitionSprite); break;
    case Transition::Animation: TriggerAnimation(triggerName); break;
    case Transition::None: break;
    }
}

// An instant change is a fade with duration 0, so both kinds take the same path. Without a target
// graphic nothing happens.
void Selectable::StartColorTween(Color targetColor, bool instant)
{
    if (!Alive(m_TargetGraphic))
        return;
    m_TargetGraphic->CrossFadeColor(targetColor, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
}

// Sets the override and not the image's own sprite, so passing null is enough to get the original
// look back.
void Selectable::DoSpriteSwap(Ref<Sprite> newSprite)
{
    Ref<Image> image = get_image();
    if (!Alive(image))
        return;
    image->set_overrideSprite(newSprite);
}

// Does nothing unless a running animator with a controller is present and the trigger has a name,
// so an emptied trigger field simply turns off the animation for that state.
void Selectable::TriggerAnimation(Ref<ManagedString> triggername)
{
    Ref<Animator> animator = get_animator();
    if (!Alive(animator) || !animator->get_enabled() || !animator->get_isActiveAndEnabled() ||
        !Alive(animator->get_runtimeAnimatorController()) || IsEmpty(triggername))
        return;
    // A trigger stays set until a transition uses it. Without these resets, a quick change from
    // Highlighted to Normal could leave the older trigger waiting and fire it later.
    animator->ResetTrigger(m_AnimationTriggers->m_NormalTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_PressedTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_HighlightedTrigger);
    animator->ResetTrigger(m_AnimationTriggers->m_DisabledTrigger);
    animator->SetTrigger(triggername);
}

// Requires the pointer to be both down and inside, so moving off the control while holding the
// button ends the pressed look.
bool Selectable::IsPressed() { return IsActiveOf(this) && m_IsPointerInside && m_IsPointerDown; }

// Decides the highlight for an object that is not pressed. Selection alone is enough; the pointer
// adds to it, depending on what was pressed.
bool Selectable::IsHighlighted(Ref<BaseEventData> eventData)
{
    if (!IsActiveOf(this) || IsPressed())
        return false;
    bool selected = m_HasSelection;
    if (eventData && ManagedObjectIsInstance(eventData.Get(), ManagedClassOf<PointerEventData>()))
    {
        Ref<PointerEventData> pointerData(static_cast<PointerEventData*>(eventData.Get()));
        Ref<GameObject> pressed = pointerData->get_pointerPress();
        Ref<GameObject> self = get_gameObject();
        // Three pointer cases highlight: the press began here and has moved outside, the pointer
        // is inside after a press on this object was released, or it is inside with nothing
        // pressed. Hovering while another object is pressed matches none of them, so dragging
        // across neighbours does not light them up.
        selected |= (m_IsPointerDown && !m_IsPointerInside && Same(pressed, self)) ||
                    (!m_IsPointerDown && m_IsPointerInside && Same(pressed, self)) ||
                    (!m_IsPointerDown && m_IsPointerInside && !Alive(pressed));
    }
    else
        selected |= m_IsPointerInside;
    return selected;
}

// Order matters: pressed wins over highlighted, and Normal is what remains. Disabled is not
// assigned here, because the evaluation step below adds it.
void Selectable::UpdateSelectionState(Ref<BaseEventData> eventData)
{
    if (IsPressed())
        m_CurrentSelectionState = SelectionState::Pressed;
    else if (IsHighlighted(eventData))
        m_CurrentSelectionState = SelectionState::Highlighted;
    else
        m_CurrentSelectionState = SelectionState::Normal;
}

void Selectable::EvaluateAndTransitionToSelectionState(Ref<BaseEventData> eventData)
{
    // The handlers set their flags before calling this, so flags stay current on an inactive
    // object even though nothing is redrawn.
    if (!IsActiveOf(this))
        return;
    UpdateSelectionState(eventData);
    // False selects the normal fade, in contrast to the instant change in OnEnable.
    InternalEvaluateAndTransitionToSelectionState(false);
}

// Disabled is put only into the local variable. m_CurrentSelectionState keeps the real state, so a
// control that becomes interactable again can go straight back to, say, Highlighted.
void Selectable::InternalEvaluateAndTransitionToSelectionState(bool instant)
{
    SelectionState transitionState = m_CurrentSelectionState;
    if (IsActiveOf(this) && !CallIsInteractable(this))
        transitionState = SelectionState::Disabled;
    CallDoStateTransition(this, transitionState, instant);
}

// Returns the point, in the rectangle's local space, where a direction from the centre meets the
// border. A missing rectangle gives the origin.
Vector3 Selectable::GetPointOnRectEdge(Ref<RectTransform> rect, Vector2 dir)
{
    if (!Alive(rect))
        return Vector3(0, 0, 0);
    // A zero direction skips the division by zero and yields the centre.
    if (dir != Vector2(0, 0))
    {
        // Scaling by the larger component puts it at 1 or -1, on an edge. Direction (0.6, 0.8)
        // becomes (0.75, 1); on a 100 by 40 rectangle centred on the origin that is the point
        // (37.5, 20).
        const float larger = std::max(std::fabs(dir.x), std::fabs(dir.y));
        dir = Vector2(dir.x / larger, dir.y / larger);
    }
    const Rect r = rect->get_rect();
    const Vector2 center(r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f);
    return Vector3(center.x + r.m_Width * dir.x * 0.5f, center.y + r.m_Height * dir.y * 0.5f, 0);
}

// Picks the best enabled selectable in a world-space direction, or null if none lies that way. It
// measures from this object's edge to each candidate's centre and favours those that are near and
// well aligned.
Ref<Selectable> Selectable::FindSelectable(Vector3 dir)
{
    dir = dir.get_normalized();
    Ref<Transform> transform = get_transform();
    // The edge point is computed in local space, so the world direction first has to lose this
    // object's rotation.
    const Vector3 localDir = Quaternion::Inverse(transform->get_rotation()) * dir;
    const Vector3 pos =
        transform->TransformPoint(GetPointOnRectEdge(AsRectTransform(transform), Vector2(localDir.x, localDir.y)));
    // Lets the first valid candidate win whatever its score.
    float maxScore = -std::numeric_limits<float>::infinity();
    Ref<Selectable> bestPick;
    Ref<SelectableList> list = get_allSelectables();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Selectable> sel = (*list)[i];
        if (sel.Get() == this || !Alive(sel))
            continue;
        // Skips controls that could not use the selection, as well as those whose mode takes them
        // out of navigation.
        if (!CallIsInteractable(sel.Get()) || sel->m_Navigation.m_Mode == Navigation::Mode::None)
            continue;
        Ref<Transform> selTransform = sel->get_transform();
        Ref<RectTransform> selRect = AsRectTransform(selTransform);
        // A candidate without a RectTransform is measured from its transform's origin.
        Vector3 selCenter(0, 0, 0);
        if (Alive(selRect))
        {
            const Rect r = selRect->get_rect();
            selCenter = Vector3(r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0);
        }
        const Vector3 myVector = selTransform->TransformPoint(selCenter) - pos;
        const float dot = Vector3::Dot(dir, myVector);
        // Drops candidates behind or exactly beside the edge point. It also covers a centre lying
        // on that point, where the squared length below would be zero.
        if (dot <= 0)
            continue;
        // Dividing by the squared length rewards both closeness and alignment. Looking along x, a
        // centre at (100, 0) scores 100 / 10000 = 0.01; one at (40, 40) scores 40 / 3200 = 0.0125
        // and wins, while (60, 60) gets about 0.0083 and loses.
        const float score = dot / myVector.get_sqrMagnitude();
        // The strict comparison lets the earlier list entry win a tie.
        if (score > maxScore)
        {
            maxScore = score;
            bestPick = sel;
        }
    }
    return bestPick;
}

namespace
{
// Modes are tested as bit flags, so one mode can allow both horizontal and vertical movement.
bool HasBit(Navigation::Mode mode, Navigation::Mode bit) { return (int32_t(mode) & int32_t(bit)) != 0; }
}

// An explicit link is returned as it is, even when null; there is no fallback to a search.
Ref<Selectable> Selectable::FindSelectableOnLeft()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnLeft;
    if (HasBit(m_Navigation.m_Mode, Navigation::Mode::Horizontal))
        return FindSelectable(get_transform()->get_rotation() * Vector3(-1, 0, 0));
    // Null tells Navigate to leave the selection where it is.
    return nullptr;
}
Ref<Selectable> Selectable::FindSelectableOnRight()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnRight;
    if (HasBit(m_Navigation.m_Mode, Navigation::Mode::Horizontal))
        return FindSelectable(get_transform()->get_rotation() * Vector3(1, 0, 0));
    return nullptr;
}
// Same scheme as left and right, but the search depends on the Vertical bit.
Ref<Selectable> Selectable::FindSelectableOnUp()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnUp;
    if (HasBit(m_Navigation.m_Mode, Navigation::Mode::Vertical))
        return FindSelectable(get_transform()->get_rotation() * Vector3(0, 1, 0));
    return nullptr;
}
Ref<Selectable> Selectable::FindSelectableOnDown()
{
    if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
        return m_Navigation.m_SelectOnDown;
    if (HasBit(m_Navigation.m_Mode, Navigation::Mode::Vertical))
        return FindSelectable(get_transform()->get_rotation() * Vector3(0, -1, 0));
    return nullptr;
}

// An explicit link may point to an inactive or missing object; in that case the selection does not
// move.
void Selectable::Navigate(Ref<AxisEventData> eventData, Ref<Selectable> sel)
{
    if (Alive(sel) && IsActiveOf(sel.Get()))
        eventData->set_selectedObject(sel->get_gameObject());
}

// Looks up the neighbour through virtual dispatch, because derived classes such as Scrollbar
// register their own FindSelectableOn methods. Only the direction that was asked for is searched.
void Selectable::OnMove(Ref<AxisEventData> eventData)
{
    static auto s_Left = UI_VIRTUAL_CALL(Selectable, FindSelectableOnLeft);
    static auto s_Right = UI_VIRTUAL_CALL(Selectable, FindSelectableOnRight);
    static auto s_Up = UI_VIRTUAL_CALL(Selectable, FindSelectableOnUp);
    static auto s_Down = UI_VIRTUAL_CALL(Selectable, FindSelectableOnDown);
    switch (eventData->m_MoveDir)
    {
    case EventSystems::MoveDirection::Left: Navigate(eventData, s_Left(this)); break;
    case EventSystems::MoveDirection::Up: Navigate(eventData, s_Up(this)); break;
    case EventSystems::MoveDirection::Right: Navigate(eventData, s_Right(this)); break;
    case EventSystems::MoveDirection::Down: Navigate(eventData, s_Down(this)); break;
    case EventSystems::MoveDirection::None: break;
    }
}

// Reacts to the left button alone. Selecting comes before the press flag and the evaluation, so
// the final state takes both into account.
void Selectable::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left)
        return;
    // Controls that are disabled or excluded from navigation do not take the selection, but the
    // press is still recorded below.
    if (CallIsInteractable(this) && m_Navigation.m_Mode != Navigation::Mode::None)
    {
        // No current event system is a script error (logged by the dispatcher), as for a null
        // reference.
        Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
        current->SetSelectedGameObject(get_gameObject(), eventData);
    }
    m_IsPointerDown = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

// Releasing another button is ignored, so m_IsPointerDown follows the left button only.
void Selectable::OnPointerUp(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left)
        return;
    m_IsPointerDown = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

// There is no button check, since entering concerns only the position. Coming back with the left
// button still held restores the pressed state.
void Selectable::OnPointerEnter(Ref<PointerEventData> eventData)
{
    m_IsPointerInside = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

// m_IsPointerDown is kept, which lets a held press stay highlighted outside the control.
void Selectable::OnPointerExit(Ref<PointerEventData> eventData)
{
    m_IsPointerInside = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::OnSelect(Ref<BaseEventData> eventData)
{
    // Recorded even while inactive, where the evaluation does nothing; OnEnable reads the flag to
    // choose its starting state.
    m_HasSelection = true;
    EvaluateAndTransitionToSelectionState(eventData);
}

// Losing the selection need not end the highlight, as a pointer inside can still keep it.
void Selectable::OnDeselect(Ref<BaseEventData> eventData)
{
    m_HasSelection = false;
    EvaluateAndTransitionToSelectionState(eventData);
}

void Selectable::Select()
{
    Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    // Avoids starting a second selection change from within one that is still running, for example
    // from a select handler.
    if (current->get_alreadySelecting())
        return;
    current->SetSelectedGameObject(get_gameObject());
}

namespace
{
// Builds the attribute that lets a field load data stored under another name.
ManagedObject* Former(const char* name) { return UI::FormerName(name); }
ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }

// The slash in the name places the enum inside its owning managed class.
ManagedEnumRegistration<Selectable::Transition> s_Transition(kUIImageName, kUINamespace, "Selectable/Transition");
ManagedEnumRegistration<Selectable::SelectionState> s_SelectionState(kUIImageName, kUINamespace,
                                                                     "Selectable/SelectionState");
ManagedEnumRegistration<Navigation::Mode> s_NavigationMode(kUIImageName, kUINamespace, "Navigation/Mode");
// Field names given here identify stored data, so renaming one needs a matching Former entry. The
// highlighted colour accepts two other names, one of them m_SelectedColor.
ManagedValueTypeRegistration<ColorBlock> s_ColorBlock(
    kUIImageName, kUINamespace, "ColorBlock", [](ManagedClassBuilder<ColorBlock>& c) {
        c.Serializable()
            .Field("m_NormalColor", &ColorBlock::m_NormalColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("normalColor"))
            .Field("m_HighlightedColor", &ColorBlock::m_HighlightedColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("highlightedColor"))
            .Attribute(FormerClass(), Former("m_SelectedColor"))
            .Field("m_PressedColor", &ColorBlock::m_PressedColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("pressedColor"))
            .Field("m_DisabledColor", &ColorBlock::m_DisabledColor, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("disabledColor"))
            .Field("m_ColorMultiplier", &ColorBlock::m_ColorMultiplier, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FadeDuration", &ColorBlock::m_FadeDuration, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("fadeDuration"))
            .Method("get_defaultColorBlock", &ColorBlock::get_defaultColorBlock);
    });
// m_SelectedSprite also loads into the highlighted sprite, in line with the colour block.
ManagedValueTypeRegistration<SpriteState> s_SpriteState(
    kUIImageName, kUINamespace, "SpriteState", [](ManagedClassBuilder<SpriteState>& c) {
        c.Serializable()
            .Field("m_HighlightedSprite", &SpriteState::m_HighlightedSprite, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("highlightedSprite"))
            .Attribute(FormerClass(), Former("m_SelectedSprite"))
            .Field("m_PressedSprite", &SpriteState::m_PressedSprite, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("pressedSprite"))
            .Field("m_DisabledSprite", &SpriteState::m_DisabledSprite, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("disabledSprite"));
    });
// As with colours and sprites, data stored for a selected trigger goes to the highlighted one.
ManagedClassRegistration<AnimationTriggers> s_AnimationTriggers(
    kUIImageName, kUINamespace, "AnimationTriggers", [](ManagedClassBuilder<AnimationTriggers>& c) {
        c.Serializable()
            .Field("m_NormalTrigger", &AnimationTriggers::m_NormalTrigger, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("normalTrigger"))
            .Field("m_HighlightedTrigger", &AnimationTriggers::m_HighlightedTrigger, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("highlightedTrigger"))
            .Attribute(FormerClass(), Former("m_SelectedTrigger"))
            .Field("m_PressedTrigger", &AnimationTriggers::m_PressedTrigger, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("pressedTrigger"))
            .Field("m_DisabledTrigger", &AnimationTriggers::m_DisabledTrigger, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("disabledTrigger"));
    });
// All four links are stored whatever the mode, so switching away from Explicit and back keeps
// them.
ManagedValueTypeRegistration<Navigation> s_Navigation(
    kUIImageName, kUINamespace, "Navigation", [](ManagedClassBuilder<Navigation>& c) {
        c.Serializable()
            .Field("m_Mode", &Navigation::m_Mode, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("mode"))
            .Field("m_SelectOnUp", &Navigation::m_SelectOnUp, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("selectOnUp"))
            .Field("m_SelectOnDown", &Navigation::m_SelectOnDown, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("selectOnDown"))
            .Field("m_SelectOnLeft", &Navigation::m_SelectOnLeft, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("selectOnLeft"))
            .Field("m_SelectOnRight", &Navigation::m_SelectOnRight, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("selectOnRight"))
            .Method("get_defaultNavigation", &Navigation::get_defaultNavigation);
    });
// Interaction flags are registered under the backing-field names that C# gives automatic
// properties. Methods registered through UI_VIRTUAL are the ones a derived class can replace, and
// the cast on IsPressed picks the overload without arguments.
ManagedClassRegistration<Selectable, EventSystems::UIBehaviour> s_Selectable(
    kUIImageName, kUINamespace, "Selectable", [](ManagedClassBuilder<Selectable>& c) {
        typedef Selectable S;
        c.Implements<EventSystems::IMoveHandler>()
            .Implements<EventSystems::IPointerDownHandler>()
            .Implements<EventSystems::IPointerUpHandler>()
            .Implements<EventSystems::IPointerEnterHandler>()
            .Implements<EventSystems::IPointerExitHandler>()
            .Implements<EventSystems::ISelectHandler>()
            .Implements<EventSystems::IDeselectHandler>()
            .Field("m_Navigation", &S::m_Navigation, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("navigation"))
            .Field("m_Transition", &S::m_Transition, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("transition"))
            .Field("m_Colors", &S::m_Colors, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("colors"))
            .Field("m_SpriteState", &S::m_SpriteState, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("spriteState"))
            .Field("m_AnimationTriggers", &S::m_AnimationTriggers, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("animationTriggers"))
            .Field("m_Interactable", &S::m_Interactable, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_TargetGraphic", &S::m_TargetGraphic, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), Former("m_HighlightGraphic"))
            .Attribute(FormerClass(), Former("highlightGraphic"))
            .Field("m_GroupsAllowInteraction", &S::m_GroupsAllowInteraction, kManagedFieldPrivate)
            .Field("m_CurrentSelectionState", &S::m_CurrentSelectionState, kManagedFieldPrivate)
            .Field("m_CanvasGroupCache", &S::m_CanvasGroupCache, kManagedFieldPrivate)
            .Field("<isPointerInside>k__BackingField", &S::m_IsPointerInside, kManagedFieldPrivate)
            .Field("<isPointerDown>k__BackingField", &S::m_IsPointerDown, kManagedFieldPrivate)
            .Field("<hasSelection>k__BackingField", &S::m_HasSelection, kManagedFieldPrivate)
            .StaticField("s_List", &S::s_List, kManagedFieldPrivate)
            .Method("get_allSelectables", &S::get_allSelectables)
            .Method("get_interactable", &S::get_interactable)
            .Method("set_interactable", &S::set_interactable)
            .Method("get_targetGraphic", &S::get_targetGraphic)
            .Method("set_targetGraphic", &S::set_targetGraphic)
            .Method("get_currentSelectionState", &S::get_currentSelectionState)
            .VirtualMethod(UI_VIRTUAL(S, Awake))
            .VirtualMethod(UI_VIRTUAL(S, OnEnable))
            .VirtualMethod(UI_VIRTUAL(S, OnDisable))
            .VirtualMethod(UI_VIRTUAL(S, OnDidApplyAnimationProperties))
            .VirtualMethod(UI_VIRTUAL(S, OnCanvasGroupChanged))
            .VirtualMethod(UI_VIRTUAL(S, IsInteractable))
            .VirtualMethod(UI_VIRTUAL(S, InstantClearState))
            .VirtualMethod(UI_VIRTUAL(S, DoStateTransition))
            .VirtualMethod(UI_VIRTUAL(S, FindSelectableOnLeft))
            .VirtualMethod(UI_VIRTUAL(S, FindSelectableOnRight))
            .VirtualMethod(UI_VIRTUAL(S, FindSelectableOnUp))
            .VirtualMethod(UI_VIRTUAL(S, FindSelectableOnDown))
            .VirtualMethod(UI_VIRTUAL(S, OnMove))
            .VirtualMethod(UI_VIRTUAL(S, OnPointerDown))
            .VirtualMethod(UI_VIRTUAL(S, OnPointerUp))
            .VirtualMethod(UI_VIRTUAL(S, OnPointerEnter))
            .VirtualMethod(UI_VIRTUAL(S, OnPointerExit))
            .VirtualMethod(UI_VIRTUAL(S, OnSelect))
            .VirtualMethod(UI_VIRTUAL(S, OnDeselect))
            .VirtualMethod(UI_VIRTUAL(S, Select))
            .Method("FindSelectable", &S::FindSelectable)
            .Method("IsHighlighted", &S::IsHighlighted)
            .Method("IsPressed", static_cast<bool (S::*)()>(&S::IsPressed))
            .Method("UpdateSelectionState", &S::UpdateSelectionState);
    });
}
}
}

VELTO_UI_UNIT(Selectable)
