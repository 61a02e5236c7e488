/*
 * Keeps the shared list of enabled raycasters and turns a pointer position into hit records for
 * the 3D and 2D physics worlds. Enabling a raycaster lists it and disabling takes it out. A caller
 * that holds only the base type goes through the static Call functions, which lead to the
 * raycaster's own version. Both physics casts take a ray from the event camera, limit it by the
 * clip planes and the event mask, and append to the list the caller passes in without clearing it.
 * The registrations at the end describe the classes and their overridable methods to the managed
 * side.
 */
#include "UI/EventSystem/Raycasters.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Modules/IRaycast.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace EventSystems
{
void BaseRaycaster::Raycast(Ref<PointerEventData>, Ref<ResultList>) {}
Ref<Camera> BaseRaycaster::get_eventCamera() { return nullptr; }

// A derived raycaster with its own OnEnable has to call this one, or it never enters the list. The
// same holds for OnDisable, without which it would stay listed while disabled.
void BaseRaycaster::OnEnable()
{
    UIBehaviour::OnEnable();
    RaycasterManager::AddRaycaster(this);
}

void BaseRaycaster::OnDisable()
{
    UIBehaviour::OnDisable();
    RaycasterManager::RemoveRaycaster(this);
}

void BaseRaycaster::CallRaycast(BaseRaycaster* raycaster, Ref<PointerEventData> eventData, Ref<ResultList> results)
{
    // Built on the first call and reused afterwards. Calling raycaster->Raycast directly would run
    // the empty base body and append nothing.
    static auto s_Raycast = UI_VIRTUAL_CALL(BaseRaycaster, Raycast);
    s_Raycast(raycaster, eventData, results);
}

Ref<Camera> BaseRaycaster::CallEventCamera(BaseRaycaster* raycaster)
{
    static auto s_EventCamera = UI_VIRTUAL_CALL(BaseRaycaster, get_eventCamera);
    return s_EventCamera(raycaster);
}

int32_t BaseRaycaster::CallSortOrderPriority(BaseRaycaster* raycaster)
{
    // A raycaster that keeps the base getter yields INT32_MIN, the lowest possible value, so any
    // other priority compares higher.
    static auto s_SortOrderPriority = UI_VIRTUAL_CALL(BaseRaycaster, get_sortOrderPriority);
    return s_SortOrderPriority(raycaster);
}

int32_t BaseRaycaster::CallRenderOrderPriority(BaseRaycaster* raycaster)
{
    static auto s_RenderOrderPriority = UI_VIRTUAL_CALL(BaseRaycaster, get_renderOrderPriority);
    return s_RenderOrderPriority(raycaster);
}

void RaycasterManager::AddRaycaster(Ref<BaseRaycaster> raycaster)
{
    Ref<RaycasterList> raycasters = GetRaycasters();
    // Keeps each raycaster in the list at most once. RemoveRaycaster relies on this, because
    // Remove takes out a single entry.
    if (!raycasters->Contains(raycaster))
        raycasters->Add(raycaster);
}

void RaycasterManager::RemoveRaycaster(Ref<BaseRaycaster> raycaster)
{
    Ref<RaycasterList> raycasters = GetRaycasters();
    if (raycasters->Contains(raycaster))
        raycasters->Remove(raycaster);
}

Ref<RaycasterManager::RaycasterList> RaycasterManager::GetRaycasters()
{
    // The list is created on first use, so callers never get null. They receive the live list and
    // not a copy, which means that enabling or disabling a raycaster changes it under a loop that
    // is walking it.
    if (!s_Raycasters)
        s_Raycasters = ManagedNew<RaycasterList>();
    return s_Raycasters;
}

Ref<Camera> PhysicsRaycaster::get_eventCamera()
{
    // Looks for the component again whenever the cached camera is unset or destroyed. The main
    // camera used as a fallback is not stored, so a camera added to this object later is picked up
    // by the next call.
    if (!Alive(m_EventCamera))
        m_EventCamera = GetComponent<Camera>();
    return m_EventCamera ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Ref<Camera> camera = get_eventCamera();
    // The cast drops the fraction, so depths of 1.2 and 1.9 both give 1. Without a live camera the
    // result is 16777215.
    return Alive(camera) ? static_cast<int32_t>(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Ref<Camera> camera = get_eventCamera();
    // A layer must be in both masks to be hit: a culling mask of binary 0111 and an event mask of
    // 0101 give 0101. The default event mask of -1 has all bits set and leaves the culling mask
    // unchanged.
    return Alive(camera) ? (camera->get_cullingMask() & m_EventMask) : kNoEventMaskSet;
}

void PhysicsRaycaster::Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Camera> camera = get_eventCamera();
    if (!Alive(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0));
    // The cast is as long as the depth between the clip planes: near 0.3 and far 1000 give 999.7.
    const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    // The 3D physics module answers through its module slot, with the nearest hit along the ray;
    // without a module nothing is hit.
    IRaycast* physics = GetIRaycast();
    if (!physics)
        return;
    ::RaycastHit hit;
    // The script-side Ray and the engine's ::Ray are separate types, so the components are copied
    // one by one. The leading colons pick the engine's type over the one in this namespace.
    const ::Ray nativeRay(Vector3f(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z),
                          Vector3f(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z));
    if (!physics->Raycast(nativeRay, distance, get_finalEventMask(), hit))
        return;
    ::GameObject* hitObject = physics->GetHitGameObject(hit);
    if (!hitObject)
        return;
    RaycastResult result{};
    result.m_GameObject = static_cast<GameObject*>(GetScriptingObject(hitObject));
    result.module = this;
    result.distance = hit.distance;
    result.worldPosition = Vector3(hit.point.x, hit.point.y, hit.point.z);
    result.worldNormal = Vector3(hit.normal.x, hit.normal.y, hit.normal.z);
    // Read before Add, so the index equals the position the record is about to take: with three
    // results already in the list it is 3.
    result.index = static_cast<float>(resultAppendList->get_Count());
    resultAppendList->Add(result);
}

void Physics2DRaycaster::Raycast(Ref<PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Camera> camera = get_eventCamera();
    if (!Alive(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0));
    const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    // Only x and y of the ray reach the 2D query; a direction of (0, 0, 1) is passed as (0, 0).
    // Unlike the 3D version, all returned hits are processed, not just the nearest.
    Ref<System::Array<RaycastHit2D>> hits =
        Physics2D::RaycastAll(Vector2(ray.m_Origin.x, ray.m_Origin.y), Vector2(ray.m_Direction.x, ray.m_Direction.y),
                              distance, get_finalEventMask());
    if (!hits)
        return;
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (int64_t i = 0; i < hits->get_Length(); ++i)
    {
        RaycastHit2D& hit = (*hits)[i];
        // The collider may be gone, and the next step calls into it, so such a hit is skipped and
        // the rest still count.
        if (!Alive(hit.m_Collider))
            continue;
        Ref<GameObject> gameObject = hit.m_Collider->get_gameObject();
        Ref<SpriteRenderer> sprite = gameObject->GetComponent<SpriteRenderer>();
        Ref<Transform> hitTransform = hit.get_transform();
        RaycastResult result{};
        result.m_GameObject = gameObject;
        result.module = this;
        // Measured from the camera to the object's transform, not to the point that was hit: a
        // camera at z -10 and an object straight ahead at z 5 give 15. A hit without a live
        // transform gets 0.
        result.distance = Alive(hitTransform) ? Vector3::Distance(cameraPosition, hitTransform->get_position()) : 0.0f;
        result.worldPosition = Vector3(hit.m_Point.x, hit.m_Point.y, 0);
        result.worldNormal = Vector3(hit.m_Normal.x, hit.m_Normal.y, 0);
        result.index = static_cast<float>(resultAppendList->get_Count());
        // An object without a sprite renderer gets layer 0 and order 0.
        result.sortingLayer = Alive(sprite) ? sprite->get_sortingLayerID() : 0;
        result.sortingOrder = Alive(sprite) ? sprite->get_sortingOrder() : 0;
        resultAppendList->Add(result);
    }
}

namespace
{
// Raycast and the getters used by the Call functions are declared as virtual methods here, and the
// derived classes below register their own versions against them.
ManagedClassRegistration<BaseRaycaster, UIBehaviour> s_BaseRaycaster(
    kUIImageName, kUIEventSystemsNamespace, "BaseRaycaster", [](ManagedClassBuilder<BaseRaycaster>& c) {
        c.VirtualMethod(UI_VIRTUAL(BaseRaycaster, Raycast))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, get_eventCamera))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, get_priority))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, get_sortOrderPriority))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, get_renderOrderPriority))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, OnEnable))
            .VirtualMethod(UI_VIRTUAL(BaseRaycaster, OnDisable));
    });
ManagedClassRegistration<RaycasterManager> s_RaycasterManager(
    kUIImageName, kUIEventSystemsNamespace, "RaycasterManager", [](ManagedClassBuilder<RaycasterManager>& c) {
        // The field is registered by its address, so managed code and the functions above work on
        // the same list.
        c.StaticField("s_Raycasters", &RaycasterManager::s_Raycasters, kManagedFieldPrivate)
            .Method("AddRaycaster", &RaycasterManager::AddRaycaster)
            .Method("RemoveRaycaster", &RaycasterManager::RemoveRaycaster)
            .Method("GetRaycasters", &RaycasterManager::GetRaycasters);
    });
ManagedClassRegistration<PhysicsRaycaster, BaseRaycaster> s_PhysicsRaycaster(
    kUIImageName, kUIEventSystemsNamespace, "PhysicsRaycaster", [](ManagedClassBuilder<PhysicsRaycaster>& c) {
        // The SerializeField attribute follows m_EventMask; m_EventCamera is only a cache that
        // get_eventCamera can fill again.
        c.Field("m_EventCamera", &PhysicsRaycaster::m_EventCamera, kManagedFieldPrivate)
            .Field("m_EventMask", &PhysicsRaycaster::m_EventMask, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .VirtualMethod(UI_VIRTUAL(PhysicsRaycaster, get_eventCamera))
            .Method("get_depth", &PhysicsRaycaster::get_depth)
            .Method("get_finalEventMask", &PhysicsRaycaster::get_finalEventMask)
            .Method("get_eventMask", &PhysicsRaycaster::get_eventMask)
            .Method("set_eventMask", &PhysicsRaycaster::set_eventMask)
            .VirtualMethod(UI_VIRTUAL(PhysicsRaycaster, Raycast));
    });
// Only Raycast is registered anew. The camera lookup and the mask come from PhysicsRaycaster,
// named here as the base.
ManagedClassRegistration<Physics2DRaycaster, PhysicsRaycaster> s_Physics2DRaycaster(
    kUIImageName, kUIEventSystemsNamespace, "Physics2DRaycaster", [](ManagedClassBuilder<Physics2DRaycaster>& c) {
        c.VirtualMethod("Raycast", &Physics2DRaycaster::Raycast);
    });
}
}
}

VELTO_UI_UNIT(Raycasters)
