// The input field's edits: enable and disable, when an edit starts and ends, the shared
// touch-screen keyboard and its read-back, and pointer presses, clicks and drags.
#include <algorithm>
#include <string>

#include "Platform/Managed/ManagedDelegate.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/Input/Input.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/UILibrary.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// A null string reads as empty, so the keyboard's text and m_Text can be compared by value without
// null checks at the call.
std::u16string Units(const Ref<ManagedString>& text)
{
    if (!text)
        return std::u16string();
    return std::u16string(text->Chars(), size_t(text->m_Length));
}

Ref<ManagedString> FromUnits(const std::u16string& units)
{
    return ManagedStringNewUTF16(units.data(), int32_t(units.size()));
}

// Looks the method up by name, with no parameters, in the field's runtime class, so the names
// passed in must match methods registered there.
Ref<Events::VeltoAction> Action(InputField* field, const char* method)
{
    return Ref<Events::VeltoAction>(static_cast<Events::VeltoAction*>(ManagedDelegateCreate(
        ManagedClassOf<Events::VeltoAction>(), field, ManagedClassFindMethod(field->m_Class, method, 0))));
}
} // namespace

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // Replaced before the next lines, which read m_Length.
    if (!m_Text)
        m_Text = ManagedStringNew("");
    m_DrawStart = 0;
    m_DrawEnd = m_Text->m_Length;
    if (Alive(m_TextComponent))
    {
        // The delegates are made once and kept, because OnDisable has to hand the same two objects
        // back to unregister them.
        if (!m_MarkGeometryCallback)
        {
            m_MarkGeometryCallback = Action(this, "MarkGeometryAsDirty");
            m_UpdateLabelCallback = Action(this, "UpdateLabel");
        }
        m_TextComponent->RegisterDirtyVerticesCallback(m_MarkGeometryCallback);
        m_TextComponent->RegisterDirtyVerticesCallback(m_UpdateLabelCallback);
        UpdateLabel();
    }
}

void InputField::OnDisable()
{
    m_BlinkCoroutine = nullptr;
    // Ends an open edit, with its end report, while the label callbacks are still registered.
    DeactivateInputField();
    if (Alive(m_TextComponent) && m_MarkGeometryCallback)
    {
        m_TextComponent->UnregisterDirtyVerticesCallback(m_MarkGeometryCallback);
        m_TextComponent->UnregisterDirtyVerticesCallback(m_UpdateLabelCallback);
    }
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_CachedInputRenderer))
        m_CachedInputRenderer->SetVertices(Ref<System::Array<UIVertex>>(), 0);
    Selectable::OnDisable();
}

// Only records the request; LateUpdate opens the edit. A field without a label font, inactive or
// not interactable, is refused here.
void InputField::ActivateInputField()
{
    if (!LabelHasFont() || !IsActiveOf(this) || !CallIsInteractable(this))
        return;
    // A field still in its edit whose keyboard was closed gets that keyboard back, loaded with the
    // current text.
    if (get_isFocused() && s_Keyboard && !s_Keyboard->get_active())
    {
        s_Keyboard->set_active(true);
        s_Keyboard->set_text(m_Text);
    }
    m_ShouldActivateNextUpdate = true;
}

void InputField::ActivateInputFieldInternal()
{
    Ref<EventSystems::EventSystem> current = EventSystems::EventSystem::get_current();
    // The selection is moved only if another object holds it. Moving it calls back into OnSelect,
    // which sets m_ShouldActivateNextUpdate again.
    if (Alive(current) && !EventSystems::Same(current->get_currentSelectedGameObject(), get_gameObject()))
        current->SetSelectedGameObject(get_gameObject(), current->get_baseEventDataCache());
    if (KeyboardSupported())
    {
        if (Input::get_touchSupported())
            TouchScreenKeyboard::set_hideInput(get_shouldHideMobileInput());
        const bool password = m_InputType == InputType::Password;
        s_Keyboard = TouchScreenKeyboard::Open(m_Text, m_KeyboardType, !password && m_InputType == InputType::AutoCorrect,
                                               get_multiLine(), password, false, ManagedStringNew(""));
    }
    else
    {
        // Without a touch keyboard the edit happens in place with input composition on;
        // DeactivateInputField sets the mode back to Auto.
        Input::set_imeCompositionMode(IMECompositionMode::On);
        OnFocus();
    }
    m_AllowInput = true;
    // Kept for a cancel: a field opened with "12" and typed to "123" goes back to "12". The flag
    // below is reset so that a cancel of an earlier edit does not undo this one.
    m_OriginalText = get_text();
    m_WasCanceled = false;
    SetCaretVisible();
    UpdateLabel();
}

void InputField::DeactivateInputField()
{
    // Makes a second call harmless. As m_AllowInput is cleared before the text is restored and the
    // end is reported, a listener that calls back in here returns at once.
    if (!m_AllowInput)
        return;
    m_HasDoneFocusTransition = false;
    m_AllowInput = false;
    // If the label is gone or the field is not interactable, the edit ends silently: no text is
    // restored, no end is reported and the keyboard stays open.
    if (Alive(m_TextComponent) && CallIsInteractable(this))
    {
        // Restored before SendOnSubmit, so that the end report carries the original text.
        if (m_WasCanceled)
            set_text(m_OriginalText);
        if (s_Keyboard)
        {
            s_Keyboard->set_active(false);
            s_Keyboard = nullptr;
        }
        m_CaretPosition = m_CaretSelectPosition = 0;
        SendOnSubmit();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    MarkGeometryAsDirty();
}

void InputField::LateUpdate()
{
    if (m_ShouldActivateNextUpdate)
    {
        // Cleared after the activation, which selects the field and so asks for it again.
        if (!get_isFocused())
        {
            ActivateInputFieldInternal();
            m_ShouldActivateNextUpdate = false;
            return;
        }
        m_ShouldActivateNextUpdate = false;
    }
    // In-place edits take their keys elsewhere; what follows is the read-back of the touch
    // keyboard.
    if (InPlaceEditing() || !get_isFocused())
        return;
    AssignPositioningIfNeeded();
    // A keyboard closed from outside ends the edit. The cancel flag must be set before OnDeselect,
    // because DeactivateInputField reads it to choose whether to restore.
    if (!s_Keyboard || !s_Keyboard->get_active())
    {
        if (s_Keyboard && s_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
        return;
    }
    Ref<ManagedString> keyboardText = s_Keyboard->get_text();
    const std::u16string typed = Units(keyboardText);
    // The text is rebuilt from nothing, with each character validated against those kept so far.
    // With an integer rule "12x" becomes "12".
    if (typed != Units(m_Text))
    {
        m_Text = ManagedStringNew("");
        std::u16string kept;
        for (char16_t c : typed)
        {
            if (c == 3 || c == 13)
                c = u'\n';
            c = ValidateCharacter(FromUnits(kept), int32_t(kept.size()), c);
            // The line feed itself and whatever follows it are dropped. The keyboard gets its text
            // before OnDeselect, which lets go of s_Keyboard.
            if (c == u'\n' && m_LineType == LineType::MultiLineSubmit)
            {
                // The limit holds for a submitted text too.
                if (m_CharacterLimit > 0 && int32_t(kept.size()) > m_CharacterLimit)
                    kept.resize(size_t(m_CharacterLimit));
                m_Text = FromUnits(kept);
                s_Keyboard->set_text(m_Text);
                OnDeselect(nullptr);
                // The label shows the submitted text, also when it came in one frame.
                UpdateLabel();
                return;
            }
            // Zero is the validator's refusal.
            if (c != 0)
                kept.push_back(c);
        }
        // The cut comes after validation, so refused characters do not use up the limit: "1x23"
        // with an integer rule and a limit of 3 keeps "123".
        if (m_CharacterLimit > 0 && int32_t(kept.size()) > m_CharacterLimit)
            kept.resize(size_t(m_CharacterLimit));
        m_Text = FromUnits(kept);
        set_caretSelectPositionInternal(int32_t(kept.size()));
        set_caretPositionInternal(int32_t(kept.size()));
        // Written back only when validation or the limit changed something.
        if (kept != typed)
            s_Keyboard->set_text(m_Text);
        SendOnValueChangedAndUpdateLabel();
    }
    // The keyboard's text may have shrunk under the caret without differing from the field's.
    ClampPos(m_CaretPosition);
    ClampPos(m_CaretSelectPosition);
    // Tested again because a change listener may have ended the edit and cleared s_Keyboard.
    if (s_Keyboard && s_Keyboard->get_done())
    {
        if (s_Keyboard->get_wasCanceled())
            m_WasCanceled = true;
        OnDeselect(nullptr);
    }
}

void InputField::OnSelect(Ref<BaseEventData> eventData)
{
    Selectable::OnSelect(eventData);
    ActivateInputField();
}

void InputField::OnDeselect(Ref<BaseEventData> eventData)
{
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (eventData->button != PointerEventData::InputButton::Left)
        return;
    ActivateInputField();
}

void InputField::OnSubmit(Ref<BaseEventData>)
{
    if (!IsActiveOf(this) || !CallIsInteractable(this))
        return;
    if (!get_isFocused())
        m_ShouldActivateNextUpdate = true;
}

// The first Pressed is still shown as such, since the flag is set after the test. From then on all
// states, Disabled included, turn into Highlighted until DeactivateInputField clears the flag.
void InputField::DoStateTransition(SelectionState state, bool instant)
{
    if (m_HasDoneFocusTransition)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_HasDoneFocusTransition = true;
    Selectable::DoStateTransition(state, instant);
}

// s_Keyboard is shared by all fields, so while one is held no field takes presses or drags.
bool InputField::MayDrag(Ref<PointerEventData> eventData)
{
    return IsActiveOf(this) && CallIsInteractable(this) && eventData->button == PointerEventData::InputButton::Left &&
           Alive(m_TextComponent) && !s_Keyboard;
}

void InputField::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (!MayDrag(eventData))
        return;
    EventSystems::EventSystem::get_current()->SetSelectedGameObject(get_gameObject(), eventData);
    // Selecting above only asks for the edit, so on the first press this is still false and the
    // caret is not placed.
    const bool hadFocus = m_AllowInput;
    Selectable::OnPointerDown(eventData);
    if (KeyboardSupported() && !(s_Keyboard && s_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    if (hadFocus)
    {
        const Vector2 local = ScreenToLocal(eventData->get_position());
        // The position gives an index into the shown part; m_DrawStart turns it into one of the
        // whole text, so 4 with a start of 15 is 19.
        const int32_t index = GetCharacterIndexFromPosition(local) + m_DrawStart;
        set_caretPositionInternal(index);
        set_caretSelectPositionInternal(index);
    }
    UpdateLabel();
    eventData->Use();
}

void InputField::OnBeginDrag(Ref<PointerEventData> eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(Ref<PointerEventData> eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = false;
}

void InputField::OnDrag(Ref<PointerEventData> eventData)
{
    if (!MayDrag(eventData))
        return;
    Ref<RectTransform> labelRect = m_TextComponent->get_rectTransform();
    Vector2 local(0, 0);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(labelRect, eventData->get_position(),
                                                                  eventData->get_pressEventCamera(), local))
        local = Vector2(0, 0);
    // Only the selection's moving end follows the pointer; the anchor in m_CaretPosition stays.
    set_caretSelectPositionInternal(GetCharacterIndexFromPosition(local) + m_DrawStart);
    MarkGeometryAsDirty();
    m_DragPositionOutOfBounds =
        !RectTransformUtility::RectangleContainsScreenPoint(labelRect, eventData->get_position(), eventData->get_pressEventCamera());
    // One coroutine at a time, or the selection would grow several steps per wait.
    if (m_DragPositionOutOfBounds && !m_DragCoroutine)
        m_DragCoroutine = StartCoroutine(MouseDragOutsideRect(eventData).Get());
    eventData->Use();
}

// Extends the selection while the pointer is held outside the label: by lines in a multi-line
// field, by characters otherwise. OnEndDrag or a drag back inside stops it at the next resume.
ManagedCoroutine InputField::MouseDragOutsideRect(Ref<PointerEventData> eventData)
{
    while (m_UpdateDrag && m_DragPositionOutOfBounds)
    {
        Ref<RectTransform> labelRect = m_TextComponent->get_rectTransform();
        Vector2 local(0, 0);
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(labelRect, eventData->get_position(),
                                                                      eventData->get_pressEventCamera(), local))
            local = Vector2(0, 0);
        const Rect rect = labelRect->get_rect();
        if (get_multiLine())
        {
            if (local.y > rect.m_YMin + rect.m_Height)
                MoveUp(true, true);
            else if (local.y < rect.m_YMin)
                MoveDown(true, true);
        }
        else
        {
            if (local.x < rect.m_XMin)
                MoveLeft(true, false);
            else if (local.x > rect.m_XMin + rect.m_Width)
                MoveRight(true, false);
        }
        UpdateLabel();
        co_yield ManagedNew<WaitForSeconds>(get_multiLine() ? kVScrollSpeed : kHScrollSpeed);
    }
    // Lets a later OnDrag start a new run.
    m_DragCoroutine = nullptr;
}
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(InputFieldFocus)
