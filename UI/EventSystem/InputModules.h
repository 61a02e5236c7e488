// Input modules: turn the engine's raw input into UI events. The base holds the reused records
// and the enter/exit bookkeeping, the pointer module one record per pointer and the move and drag
// steps; the standalone module serves a mouse and navigation keys, the touch module the fingers.
#pragma once

#include "ScriptApi/Input/Input.h"
#include "UI/EventSystem/EventSystem.h"

namespace VeltoEngine
{
namespace EventSystems
{
// None of these methods is declared virtual, so a call through a BaseInputModule pointer runs the
// body named here, even when a derived module has its own version. Code that holds only the base
// goes through the static Call functions at the end of the struct instead.
struct BaseInputModule : UIBehaviour
{
    typedef System::Collections::Generic::List<RaycastResult> ResultList;

    Ref<ResultList> m_RaycastResultCache;
    Ref<AxisEventData> m_AxisEventData;
    Ref<EventSystem> m_EventSystem;
    Ref<BaseEventData> m_BaseEventData;

    BaseInputModule();

    Ref<EventSystem> get_eventSystem() const { return m_EventSystem; }
    void Process() {}
    Ref<AxisEventData> GetAxisEventData(float x, float y, float moveDeadZone);
    Ref<BaseEventData> GetBaseEventData();
    // The base ignores the pointer id and answers false. PointerInputModule declares its own
    // version, since it keeps records by pointer id.
    bool IsPointerOverGameObject(int32_t) { return false; }
    bool ShouldActivateModule();
    void DeactivateModule() {}
    void ActivateModule() {}
    void UpdateModule() {}
    // A module that does not declare its own version counts as supported everywhere; the
    // standalone and the touch module both declare one.
    bool IsModuleSupported() { return true; }
    void OnEnable();
    void OnDisable();

    // The result is a value, not a reference, so a caller cannot compare it with null. Whether
    // something was found has to be read from the record itself, for example from its game object.
    static RaycastResult FindFirstRaycast(Ref<ResultList> candidates);
    // Forwards with a dead zone of 0.6 for callers that have no threshold of their own.
    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    static Ref<GameObject> FindCommonRoot(Ref<GameObject> g1, Ref<GameObject> g2);
    void HandlePointerExitAndEnter(Ref<PointerEventData> currentPointerData, Ref<GameObject> newEnterTarget);

    // The overrides of the module's class, for the event system.
    static void CallUpdateModule(BaseInputModule* module);
    static bool CallIsModuleSupported(BaseInputModule* module);
    static bool CallShouldActivateModule(BaseInputModule* module);
    static void CallActivateModule(BaseInputModule* module);
    static void CallDeactivateModule(BaseInputModule* module);
    static void CallProcess(BaseInputModule* module);
    static bool CallIsPointerOverGameObject(BaseInputModule* module, int32_t pointerId);
};

struct PointerInputModule : BaseInputModule
{
    typedef PointerEventData::FramePressState FramePressState;
    typedef PointerEventData::InputButton InputButton;
    // The mouse ids are negative and differ from each other, so they stay apart from any id of
    // zero or above in a map keyed by int32_t, such as PointerMap.
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    struct MouseButtonEventData : ManagedObject
    {
        // With NotChanged both tests below answer false, so a fresh record reports neither a press
        // nor a release.
        FramePressState buttonState = FramePressState::NotChanged;
        Ref<PointerEventData> buttonData;
        // PressedAndReleased satisfies this test and ReleasedThisFrame as well. A button that goes
        // down and up within one frame therefore yields true from both, and the quick click is not
        // lost. Code that handles both must not treat them as alternatives.
        bool PressedThisFrame() const
        {
            return buttonState == FramePressState::Pressed || buttonState == FramePressState::PressedAndReleased;
        }
        bool ReleasedThisFrame() const
        {
            return buttonState == FramePressState::Released || buttonState == FramePressState::PressedAndReleased;
        }
    };
    struct ButtonState : ManagedObject
    {
        // A new ButtonState reads as the left button until set_button is called, so one created
        // for another button must be given its value before it is looked up by button.
        InputButton m_Button = InputButton::Left;
        Ref<MouseButtonEventData> m_EventData;
        InputButton get_button() const { return m_Button; }
        void set_button(InputButton value) { m_Button = value; }
        Ref<MouseButtonEventData> get_eventData() const { return m_EventData; }
        void set_eventData(Ref<MouseButtonEventData> value) { m_EventData = value; }
    };
    struct MouseState : ManagedObject
    {
        typedef System::Collections::Generic::List<Ref<ButtonState>> ButtonList;
        Ref<ButtonList> m_TrackedButtons;
        MouseState();
        bool AnyPressesThisFrame();
        bool AnyReleasesThisFrame();
        Ref<ButtonState> GetButtonState(InputButton button);
        void SetButtonState(InputButton button, FramePressState stateForMouseButton, Ref<PointerEventData> data);
    };
    typedef System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventData>> PointerMap;

    Ref<PointerMap> m_PointerData;
    Ref<MouseState> m_MouseState;

    PointerInputModule();

    // There are two results: the returned bool, and the record, which comes back through data. As
    // data is a non-const reference, the variable the caller passes in may be replaced.
    bool GetPointerData(int32_t id, Ref<PointerEventData>& data, bool create);
    void RemovePointerData(Ref<PointerEventData> data);
    // Besides the returned record, the call reports through pressed and released, the two flags
    // that ProcessTouchPress then takes by value.
    Ref<PointerEventData> GetTouchPointerEventData(const Touch& input, bool& pressed, bool& released);
    static void CopyFromTo(Ref<PointerEventData> from, Ref<PointerEventData> to);
    static FramePressState StateForMouseButton(int32_t buttonId);
    Ref<MouseState> GetMousePointerEventData();
    Ref<PointerEventData> GetLastPointerEventData(int32_t id);
    // Static, with the positions, the threshold and the switch all passed in, so the decision
    // cannot depend on the state of a module instance.
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    void ProcessMove(Ref<PointerEventData> pointerEvent);
    void ProcessDrag(Ref<PointerEventData> pointerEvent);
    bool IsPointerOverGameObject(int32_t pointerId);
    void ClearSelection();
    void DeselectIfSelectionChanged(Ref<GameObject> currentOverGo, Ref<BaseEventData> pointerEvent);
    Ref<ManagedString> ToString();

    // The press and release of one pointer record (touch: enter on press and exit on release).
    void ProcessPress(Ref<PointerEventData> pointerEvent, bool pressed, bool released, bool touch);
};

struct StandaloneInputModule : PointerInputModule
{
    float m_PrevActionTime = 0;
    Vector2 m_LastMoveVector{0, 0};
    int32_t m_ConsecutiveMoveCount = 0;
    // TouchInputModule declares a pair of the same names. The two structs are siblings, so each
    // module tracks its own positions and neither sees the other's.
    Vector2 m_LastMousePosition{0, 0};
    Vector2 m_MousePosition{0, 0};
    Ref<ManagedString> m_HorizontalAxis;
    Ref<ManagedString> m_VerticalAxis;
    Ref<ManagedString> m_SubmitButton;
    Ref<ManagedString> m_CancelButton;
    // This is a rate and not an interval: 10 actions per second correspond to 0.1 second per
    // action. m_RepeatDelay is a separate value with its own default of 0.5.
    float m_InputActionsPerSecond = 10;
    float m_RepeatDelay = 0.5f;
    bool m_AllowActivationOnMobileDevice = false;

    StandaloneInputModule();

    bool get_allowActivationOnMobileDevice() const { return m_AllowActivationOnMobileDevice; }
    void set_allowActivationOnMobileDevice(bool value) { m_AllowActivationOnMobileDevice = value; }
    float get_inputActionsPerSecond() const { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() const { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }

    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void ActivateModule();
    // Leaves the selection cleanup to the inherited ClearSelection. The base version of
    // DeactivateModule is empty, so nothing is skipped by not calling it.
    void DeactivateModule() { ClearSelection(); }
    void Process();
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    Vector2 GetRawMoveVector();
    void ProcessMouseEvent();
    void ProcessMousePress(Ref<MouseButtonEventData> data);
};

struct TouchInputModule : PointerInputModule
{
    Vector2 m_LastMousePosition{0, 0};
    Vector2 m_MousePosition{0, 0};
    // Off by default, the counterpart of m_AllowActivationOnMobileDevice in the standalone module:
    // each module has to be opted in to the other's kind of platform.
    bool m_AllowActivationOnStandalone = false;

    bool get_allowActivationOnStandalone() const { return m_AllowActivationOnStandalone; }
    void set_allowActivationOnStandalone(bool value) { m_AllowActivationOnStandalone = value; }

    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void Process();
    void DeactivateModule() { ClearSelection(); }
    Ref<ManagedString> ToString();
    bool UseFakeInput();
    void FakeTouches();
    void ProcessTouchEvents();
    // Fixes the touch argument to true, which selects the enter on press and exit on release in
    // the shared ProcessPress. A caller that passed false would lose that handling for fingers.
    void ProcessTouchPress(Ref<PointerEventData> pointerEvent, bool pressed, bool released)
    {
        ProcessPress(pointerEvent, pressed, released, true);
    }
};
}
}
