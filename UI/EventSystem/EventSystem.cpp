/*
 * Drives UI input from the event system that holds s_Current; others return from Update at once. A
 * frame first ticks the listed modules, then picks one, and then either switches to it or lets it
 * process. The module list is filled by UpdateModules, so no module can be chosen until that has
 * run. Pointer queries gather the hits of the active raycasters into one list and sort it with
 * RaycastComparer, front hit first. Selection changes pass through SetSelectedGameObject, whose
 * guard keeps handlers from starting a second change inside the first.
 */
#include "UI/EventSystem/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Screen/Screen.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "ScriptApi/Events/Events.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/StableSort.h"

namespace VeltoEngine
{
namespace EventSystems
{
// Both bounds are inclusive. With a range of 0 to 4 and a fallback of 0, a stored 4 is returned as
// it is, while 7 logs a warning tied to context and gives 0. The fallback itself is not checked,
// so the caller must pass a valid one.
int32_t CheckStoredEnum(int32_t value, int32_t first, int32_t last, int32_t fallback, const char* field, Object* context)
{
    if (value >= first && value <= last)
        return value;
    char text[256];
    // snprintf cuts an overlong message to the buffer, so a long field name shortens the text and
    // does not overrun it.
    snprintf(text, sizeof(text), "%s holds %d, outside %d to %d; %d is used", field, value, first, last, fallback);
    Debug::LogWarning(Ref<ManagedObject>(ManagedStringNew(text)), Ref<Object>(context));
    return fallback;
}

Vector2 ScreenPixelSize() { return Vector2(float(Screen::get_width()), float(Screen::get_height())); }

EventSystem::EventSystem() : m_SystemInputModules(ManagedNew<ModuleList>()) {}

// Created on first use and then kept, so selection calls without event data share one record and
// allocate nothing more. A handler must not hold on to it as if it belonged to one event.
Ref<BaseEventData> EventSystem::get_baseEventDataCache()
{
    if (!m_DummyData)
        m_DummyData = ManagedNew<BaseEventData>(Ref<EventSystem>(this));
    return m_DummyData;
}

// Rebuilds the list from the modules on this game object and drops the inactive ones. The order of
// the remaining entries matters, because Update takes the first that fits.
void EventSystem::UpdateModules()
{
    get_gameObject()->GetComponents<BaseInputModule>(m_SystemInputModules);
    // Walks backwards because RemoveAt shifts the later entries down. With A, B, C and B inactive,
    // removing index 1 moves C to index 1, which has already been checked; a forward loop would
    // step past it.
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
        if (!Alive(module) || !UIBehaviour::IsActiveOf(module.Get()))
            m_SystemInputModules->RemoveAt(i);
    }
}

// Moves the selection and tells both objects. A call made by a select or deselect handler finds
// the guard set, logs an error and changes nothing.
void EventSystem::SetSelectedGameObject(Ref<GameObject> selected, Ref<BaseEventData> pointer)
{
    if (m_SelectionGuard)
    {
        std::string name = Alive(selected) ? ManagedStringToCpp(selected->get_name().Get()).c_str() : "Null";
        Debug::LogError(Ref<ManagedObject>(ManagedStringNew(
            ("Attempting to select " + name + " while already selecting an object.").c_str())));
        return;
    }
    m_SelectionGuard = true;
    // Selecting the current object again sends no events. Passing null is a valid change that
    // clears the selection.
    if (!Same(selected, m_CurrentSelected))
    {
        // The order is part of the behaviour: during the deselect event m_CurrentSelected is still
        // the old object, and during the select event it is already the new one, so handlers that
        // query the event system see a matching state.
        ExecuteEvents::Execute(m_CurrentSelected, pointer, ExecuteEvents::deselectHandler);
        m_CurrentSelected = selected;
        ExecuteEvents::Execute(m_CurrentSelected, pointer, ExecuteEvents::selectHandler);
    }
    m_SelectionGuard = false;
}

namespace
{
// Compares instead of subtracting, since the caller passes INT32_MIN for a missing module and a
// difference could overflow.
int32_t CompareInt(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
// NaN ranks below every number.
int32_t CompareFloat(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one side is NaN, because the three tests above are all false for
    // NaN. Two NaNs are equal; otherwise the NaN side comes first, so the result does not depend
    // on argument order.
    if (std::isnan(a))
        return std::isnan(b) ? 0 : -1;
    return 1;
}
}

// A negative result puts lhs in front. Rules are tried in turn, and the first difference decides.
// Camera and priority rules apply only between different raycasters; hits of one raycaster go
// straight to the sorting fields.
int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    if (!Same(lhs.module, rhs.module))
    {
        Ref<Camera> lhsCamera = lhs.module ? BaseRaycaster::CallEventCamera(lhs.module.Get()) : Ref<Camera>();
        Ref<Camera> rhsCamera = rhs.module ? BaseRaycaster::CallEventCamera(rhs.module.Get()) : Ref<Camera>();
        // Camera depth counts only when both cameras exist, and the higher depth wins: depths 0
        // and 1 give 1, so rhs goes first. Otherwise the priorities below decide.
        if (Alive(lhsCamera) && Alive(rhsCamera) && lhsCamera->get_depth() != rhsCamera->get_depth())
            return lhsCamera->get_depth() < rhsCamera->get_depth() ? 1 : -1;
        // A hit without a module gets the lowest possible priority and so sorts behind one with a
        // higher value.
        const int32_t lhsSort = lhs.module ? BaseRaycaster::CallSortOrderPriority(lhs.module.Get()) : INT32_MIN;
        const int32_t rhsSort = rhs.module ? BaseRaycaster::CallSortOrderPriority(rhs.module.Get()) : INT32_MIN;
        // The arguments are swapped to sort in descending order: priorities 5 and 3 call
        // CompareInt(3, 5), which gives -1 and keeps lhs in front. The render priority, sorting
        // layer, sorting order and depth use the same swap.
        if (lhsSort != rhsSort)
            return CompareInt(rhsSort, lhsSort);
        const int32_t lhsRender = lhs.module ? BaseRaycaster::CallRenderOrderPriority(lhs.module.Get()) : INT32_MIN;
        const int32_t rhsRender = rhs.module ? BaseRaycaster::CallRenderOrderPriority(rhs.module.Get()) : INT32_MIN;
        if (lhsRender != rhsRender)
            return CompareInt(rhsRender, lhsRender);
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
        return CompareInt(rhs.sortingLayer, lhs.sortingLayer);
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareInt(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareInt(rhs.depth, lhs.depth);
    // Distance and index are not swapped, so the smaller value goes first: a hit at 2 comes before
    // one at 7.
    if (lhs.distance != rhs.distance)
        return CompareFloat(lhs.distance, rhs.distance);
    return CompareFloat(lhs.index, rhs.index);
}

// Refills raycastResults, so earlier contents are lost. Each active raycaster appends its own
// hits, and after the sort the front hit is at index 0.
void EventSystem::RaycastAll(Ref<PointerEventData> eventData, Ref<ResultList> raycastResults)
{
    raycastResults->Clear();
    Ref<RaycasterManager::RaycasterList> raycasters = RaycasterManager::GetRaycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        Ref<BaseRaycaster> raycaster = (*raycasters)[i];
        // The registered list can contain raycasters that are destroyed or inactive; those must
        // not contribute hits.
        if (!Alive(raycaster) || !UIBehaviour::IsActiveOf(raycaster.Get()))
            continue;
        BaseRaycaster::CallRaycast(raycaster.Get(), eventData, raycastResults);
    }
    const int32_t count = raycastResults->get_Count();
    // Zero or one hit needs no sorting, and the test also keeps the code from taking the address
    // of element 0 in an empty list.
    if (count > 1)
    {
        // Sorts directly in the list's storage through a raw pointer, so nothing may add to or
        // remove from the list until the sort is done.
        RaycastResult* first = &(*raycastResults)[0];
        const auto less = [](const RaycastResult& a, const RaycastResult& b) { return RaycastComparer(a, b) < 0; };
        // One raycaster's hits compare field by field, a strict weak order that any stable sort
        // puts the same way. Across raycasters, the merge sort: safe whatever their comparisons say.
        bool oneModule = true;
        for (int32_t i = 1; i < count && oneModule; ++i)
            oneModule = first[i].module.Get() == first[0].module.Get();
        if (oneModule)
            UI::StableSortShort(first, first + count, less);
        else
            std::stable_sort(first, first + count, less);
    }
}

// The answer comes from the current module, since it tracks the pointers. Before a module has been
// chosen the result is false.
bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (!Alive(m_CurrentInputModule))
        return false;
    return BaseInputModule::CallIsPointerOverGameObject(m_CurrentInputModule.Get(), pointerId);
}

void EventSystem::OnEnable()
{
    UIBehaviour::OnEnable();
    // The first enabled system keeps the slot. A second one takes it only if the holder is gone,
    // which leaves one system handling input at a time.
    if (!Alive(s_Current))
        s_Current = this;
}

// Deactivates the module before forgetting it, so it can clean up while it is still the current
// one. A later Update then has to choose and activate a module afresh.
void EventSystem::OnDisable()
{
    if (Alive(m_CurrentInputModule))
    {
        BaseInputModule::CallDeactivateModule(m_CurrentInputModule.Get());
        m_CurrentInputModule = nullptr;
    }
    // Only the holder clears the slot; disabling a second system must not stop the one in use.
    if (s_Current.Get() == this)
        s_Current = nullptr;
    UIBehaviour::OnDisable();
}

// Ticks every living module in the list, not just the current one, so an idle module can notice
// input that should activate it.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        if (Alive((*m_SystemInputModules)[i]))
            BaseInputModule::CallUpdateModule((*m_SystemInputModules)[i].Get());
}

// Switching to the module already in use does nothing, so it is not deactivated and activated
// again. The old module is shut down before the new one starts, and m_CurrentInputModule changes
// last: during both calls it still names the old module.
void EventSystem::ChangeEventModule(Ref<BaseInputModule> module)
{
    if (Same(m_CurrentInputModule, module))
        return;
    if (Alive(m_CurrentInputModule))
        BaseInputModule::CallDeactivateModule(m_CurrentInputModule.Get());
    if (Alive(module))
        BaseInputModule::CallActivateModule(module.Get());
    m_CurrentInputModule = module;
}

void EventSystem::Update()
{
    if (!Same(s_Current, Ref<EventSystem>(this)))
        return;
    // Ticking comes before the choice, so ShouldActivateModule can judge by this frame's input.
    TickModules();

    bool changedModule = false;
    // The first module that is supported and wants to be active wins, so list order is priority.
    // The break also applies when it is the current module already; without it a later module
    // could take over.
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
        if (BaseInputModule::CallIsModuleSupported(module.Get()) && BaseInputModule::CallShouldActivateModule(module.Get()))
        {
            if (!Same(m_CurrentInputModule, module))
            {
                ChangeEventModule(module);
                changedModule = true;
            }
            break;
        }
    }

    // With no current module and none asking to start, the first supported one is taken as a
    // default. If none is supported, the frame ends without processing.
    if (!Alive(m_CurrentInputModule))
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            Ref<BaseInputModule> module = (*m_SystemInputModules)[i];
            if (BaseInputModule::CallIsModuleSupported(module.Get()))
            {
                ChangeEventModule(module);
                changedModule = true;
                break;
            }
        }
    }

    // The frame that switches modules processes nothing; the new module starts next frame.
    if (!changedModule && Alive(m_CurrentInputModule))
        BaseInputModule::CallProcess(m_CurrentInputModule.Get());
}

// Debug text: the selected object's name, or nothing when there is none, followed by the current
// module's own text.
Ref<ManagedString> EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>";
    text += Alive(m_CurrentSelected) ? ManagedStringToCpp(m_CurrentSelected->get_name().Get()).c_str() : "";
    text += "\n\n\n";
    if (Alive(m_CurrentInputModule))
    {
        // Dispatches through the managed virtual method, so a module type that overrides ToString
        // supplies its own text. The call object is static and is built once, on first use.
        static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
        Ref<ManagedString> moduleText = s_ToString(m_CurrentInputModule);
        text += moduleText ? ManagedStringToCpp(moduleText.Get()).c_str() : "";
    }
    else
        text += "No module";
    return ManagedStringNew(text.c_str());
}

namespace
{
// Attributes follow the field they belong to, so keep each Attribute call directly after its Field
// when reordering. The former name lets data saved under the old field name load into
// m_FirstSelected. Overloaded methods need the static_cast, because the address of an overloaded
// member is ambiguous without a target type.
ManagedClassRegistration<EventSystem, UIBehaviour> s_EventSystem(
    kUIImageName, kUIEventSystemsNamespace, "EventSystem", [](ManagedClassBuilder<EventSystem>& c) {
        c.Field("m_SystemInputModules", &EventSystem::m_SystemInputModules, kManagedFieldPrivate)
            .Field("m_CurrentInputModule", &EventSystem::m_CurrentInputModule, kManagedFieldPrivate)
            .Field("m_FirstSelected", &EventSystem::m_FirstSelected, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), UI::FormerName("m_Selected"))
            .Field("m_SendNavigationEvents", &EventSystem::m_SendNavigationEvents, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_DragThreshold", &EventSystem::m_DragThreshold, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_CurrentSelected", &EventSystem::m_CurrentSelected, kManagedFieldPrivate)
            .Field("m_SelectionGuard", &EventSystem::m_SelectionGuard, kManagedFieldPrivate)
            .Field("m_DummyData", &EventSystem::m_DummyData, kManagedFieldPrivate)
            .StaticField("s_Current", &EventSystem::s_Current, kManagedFieldPrivate)
            .Method("get_current", &EventSystem::get_current)
            .Method("set_current", &EventSystem::set_current)
            .Method("get_sendNavigationEvents", &EventSystem::get_sendNavigationEvents)
            .Method("set_sendNavigationEvents", &EventSystem::set_sendNavigationEvents)
            .Method("get_pixelDragThreshold", &EventSystem::get_pixelDragThreshold)
            .Method("set_pixelDragThreshold", &EventSystem::set_pixelDragThreshold)
            .Method("get_currentInputModule", &EventSystem::get_currentInputModule)
            .Method("get_firstSelectedGameObject", &EventSystem::get_firstSelectedGameObject)
            .Method("set_firstSelectedGameObject", &EventSystem::set_firstSelectedGameObject)
            .Method("get_currentSelectedGameObject", &EventSystem::get_currentSelectedGameObject)
            .Method("get_lastSelectedGameObject", &EventSystem::get_lastSelectedGameObject)
            .Method("get_alreadySelecting", &EventSystem::get_alreadySelecting)
            .Method("get_baseEventDataCache", &EventSystem::get_baseEventDataCache)
            .Method("UpdateModules", &EventSystem::UpdateModules)
            .Method("SetSelectedGameObject", static_cast<void (EventSystem::*)(Ref<GameObject>, Ref<BaseEventData>)>(
                                                 &EventSystem::SetSelectedGameObject))
            .Method("SetSelectedGameObject",
                    static_cast<void (EventSystem::*)(Ref<GameObject>)>(&EventSystem::SetSelectedGameObject))
            .Method("RaycastAll", &EventSystem::RaycastAll)
            .Method("IsPointerOverGameObject", static_cast<bool (EventSystem::*)()>(&EventSystem::IsPointerOverGameObject))
            .Method("IsPointerOverGameObject",
                    static_cast<bool (EventSystem::*)(int32_t)>(&EventSystem::IsPointerOverGameObject))
            .VirtualMethod(UI_VIRTUAL(EventSystem, OnEnable))
            .VirtualMethod(UI_VIRTUAL(EventSystem, OnDisable))
            .Method("Update", &EventSystem::Update)
            .Method("ToString", &EventSystem::ToString);
    });
}
}
}

VELTO_UI_UNIT(EventSystem)
