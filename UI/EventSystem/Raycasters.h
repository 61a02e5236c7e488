// Raycasters: each answers which of its objects lie under a screen position. Every enabled one is
// listed in RaycasterManager, which the event system walks; the physics raycasters cast their
// camera's ray into the 3D and the 2D physics worlds.
#pragma once

#include "ScriptApi/Camera/Camera.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace VeltoEngine
{
namespace EventSystems
{
struct BaseRaycaster : UIBehaviour
{
    typedef System::Collections::Generic::List<RaycastResult> ResultList;

    // Overridden by every raycaster; the base has no camera and appends nothing.
    void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList);
    Ref<Camera> get_eventCamera();
    // Obsolete: "Please use sortOrderPriority and renderOrderPriority"; the ordering ignores it.
    int32_t get_priority() { return 0; }
    int32_t get_sortOrderPriority() { return INT32_MIN; }
    int32_t get_renderOrderPriority() { return INT32_MIN; }

    void OnEnable();
    void OnDisable();

    // The overrides of the raycaster's class, for callers that hold the base.
    static void CallRaycast(BaseRaycaster* raycaster, Ref<PointerEventData> eventData, Ref<ResultList> results);
    static Ref<Camera> CallEventCamera(BaseRaycaster* raycaster);
    static int32_t CallSortOrderPriority(BaseRaycaster* raycaster);
    static int32_t CallRenderOrderPriority(BaseRaycaster* raycaster);
};

struct RaycasterManager : ManagedObject
{
    typedef System::Collections::Generic::List<Ref<BaseRaycaster>> RaycasterList;
    static inline Ref<RaycasterList> s_Raycasters;

    static void AddRaycaster(Ref<BaseRaycaster> raycaster);
    static void RemoveRaycaster(Ref<BaseRaycaster> raycaster);
    static Ref<RaycasterList> GetRaycasters();
};

struct PhysicsRaycaster : BaseRaycaster
{
    static constexpr int32_t kNoEventMaskSet = -1;

    Ref<Camera> m_EventCamera;
    int32_t m_EventMask = kNoEventMaskSet;

    Ref<Camera> get_eventCamera();
    int32_t get_depth();
    int32_t get_finalEventMask();
    int32_t get_eventMask() const { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    Physics2DRaycaster() { m_EventMask = kNoEventMaskSet; }
    void Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList);
};
}
}
