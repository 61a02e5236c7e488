// UI events: the records that travel with every event (selection, navigation moves, pointers) and
// the hit value a raycaster produces. Modules own the records and reuse them every frame, so a
// handler reads them during the call and never keeps them.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoEngine
{
// Declarations are enough for the references held here. The methods that call into these types are
// defined in EventData.cpp, which includes the full headers.
struct Camera;
namespace EventSystems
{
struct EventSystem;
struct BaseRaycaster;
struct BaseInputModule;

// None is 4 and not 0, so zero-filled memory reads as Left. AxisEventData sets None explicitly for
// this reason of value, and other holders need to do the same.
enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

// Kept for old callers; nothing reads it.
enum class EventHandle : int32_t
{
    Unused = 0,
    Used = 1,
};

// One hit of a pointer against one object. EventSystem::RaycastComparer orders hits by these
// fields, with distance and then index as the last tie-breakers.
struct RaycastResult
{
    Ref<GameObject> m_GameObject;
    Ref<BaseRaycaster> module;
    float distance = 0;
    float index = 0;
    int32_t depth = 0;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition{0, 0, 0};
    Vector3 worldNormal{0, 0, 0};

    Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(Ref<GameObject> value) { m_GameObject = value; }
    bool get_isValid() const;
    void Clear();
    Ref<ManagedString> ToString() const;
};

// Base of the records. The used flag is only raised by Use and only lowered by Reset, so a reused
// record must be Reset before it is sent again or it still counts as used.
struct BaseEventData : ManagedObject
{
    Ref<EventSystem> m_EventSystem;
    bool m_Used = false;

    BaseEventData() = default;
    explicit BaseEventData(Ref<EventSystem> eventSystem) : m_EventSystem(eventSystem) {}

    void Reset() { m_Used = false; }
    void Use() { m_Used = true; }
    bool get_used() const { return m_Used; }
    Ref<BaseInputModule> get_currentInputModule();
    Ref<GameObject> get_selectedObject();
    void set_selectedObject(Ref<GameObject> value);
};

// Starts with a zero vector and None, so a record that was never filled in describes no move.
struct AxisEventData : BaseEventData
{
    Vector2 m_MoveVector{0, 0};
    MoveDirection m_MoveDir = MoveDirection::None;

    AxisEventData() = default;
    explicit AxisEventData(Ref<EventSystem> eventSystem) : BaseEventData(eventSystem) {}

    Vector2 get_moveVector() const { return m_MoveVector; }
    void set_moveVector(Vector2 value) { m_MoveVector = value; }
    MoveDirection get_moveDir() const { return m_MoveDir; }
    void set_moveDir(MoveDirection value) { m_MoveDir = value; }
};

struct PointerEventData : BaseEventData
{
    enum class InputButton : int32_t
    {
        Left = 0,
        Right = 1,
        Middle = 2,
    };
    // A button can go down and up within a single frame, which neither Pressed nor Released alone
    // can express; PressedAndReleased covers that case.
    enum class FramePressState : int32_t
    {
        Pressed = 0,
        Released = 1,
        PressedAndReleased = 2,
        NotChanged = 3,
    };
    typedef System::Collections::Generic::List<Ref<GameObject>> GameObjectList;

    Ref<GameObject> m_PointerPress;
    // Null until a constructor body or initializer assigns it; both constructors of this type do.
    Ref<GameObjectList> hovered;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> lastPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast{};
    RaycastResult pointerPressRaycast{};
    bool eligibleForClick = false;
    // The same -1 is what EventSystem::IsPointerOverGameObject passes when called without an id.
    int32_t pointerId = -1;
    Vector2 position{0, 0};
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    Vector3 worldPosition{0, 0, 0};
    Vector3 worldNormal{0, 0, 0};
    float clickTime = 0;
    int32_t clickCount = 0;
    Vector2 scrollDelta{0, 0};
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    PointerEventData();
    explicit PointerEventData(Ref<EventSystem> eventSystem);

    Ref<GameObject> get_pointerPress() const { return m_PointerPress; }
    // The old value moves to lastPress on a change; the only writer of lastPress.
    void set_pointerPress(Ref<GameObject> value);
    // Compares the squared length with zero, which needs no square root: a delta of (3, -4) gives
    // 25 and counts as moving. There is no threshold here, so a shift of one pixel is enough; the
    // drag threshold is a separate matter.
    bool IsPointerMoving() const { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0; }
    Ref<Camera> get_enterEventCamera();
    Ref<Camera> get_pressEventCamera();
    Vector2 get_position() const { return position; }
    Ref<ManagedString> ToString();
};
}
}
