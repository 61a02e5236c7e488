// The per-scene hub of UI input: ticks the input modules beside it, lets the chosen one process
// input once a frame, raycasts pointers through every registered raycaster in one sorted order,
// and owns the current selection.
#pragma once

#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace VeltoEngine
{
namespace EventSystems
{
struct BaseInputModule;

struct EventSystem : UIBehaviour
{
    typedef System::Collections::Generic::List<Ref<BaseInputModule>> ModuleList;
    typedef System::Collections::Generic::List<RaycastResult> ResultList;

    Ref<ModuleList> m_SystemInputModules;
    Ref<BaseInputModule> m_CurrentInputModule;
    Ref<GameObject> m_FirstSelected;
    bool m_SendNavigationEvents = true;
    int32_t m_DragThreshold = 5;
    Ref<GameObject> m_CurrentSelected;
    bool m_SelectionGuard = false;
    Ref<BaseEventData> m_DummyData;

    static inline Ref<EventSystem> s_Current;

    EventSystem();

    static Ref<EventSystem> get_current() { return s_Current; }
    static void set_current(Ref<EventSystem> value) { s_Current = value; }
    bool get_sendNavigationEvents() const { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    Ref<BaseInputModule> get_currentInputModule() const { return m_CurrentInputModule; }
    Ref<GameObject> get_firstSelectedGameObject() const { return m_FirstSelected; }
    void set_firstSelectedGameObject(Ref<GameObject> value) { m_FirstSelected = value; }
    Ref<GameObject> get_currentSelectedGameObject() const { return m_CurrentSelected; }
    // No longer tracked: always null.
    Ref<GameObject> get_lastSelectedGameObject() const { return nullptr; }
    bool get_alreadySelecting() const { return m_SelectionGuard; }
    Ref<BaseEventData> get_baseEventDataCache();

    void UpdateModules();
    void SetSelectedGameObject(Ref<GameObject> selected, Ref<BaseEventData> pointer);
    void SetSelectedGameObject(Ref<GameObject> selected) { SetSelectedGameObject(selected, get_baseEventDataCache()); }
    void RaycastAll(Ref<PointerEventData> eventData, Ref<ResultList> raycastResults);
    // With touches this form is always false: touch records carry finger ids and are dropped when
    // the touch ends, so ask with the finger id while the touch lasts.
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    bool IsPointerOverGameObject(int32_t pointerId);

    void OnEnable();
    void OnDisable();
    void Update();
    Ref<ManagedString> ToString();

    void TickModules();
    void ChangeEventModule(Ref<BaseInputModule> module);
    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);
};
}
}
