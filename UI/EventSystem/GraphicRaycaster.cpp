/*
 * Finds the graphics of one canvas under a pointer position and appends a result for each to a
 * list that may already hold other results. The instance Raycast rejects points outside the
 * viewport, measures how far away a blocking collider lies, has RaycastKeepingDepths gather and
 * order the graphics, and then drops those that face away or lie behind the blocker.
 * RaycastKeepingDepths works in static lists shared by every raycaster, so the depths it returns
 * must be used before another raycast runs. The end of the code registers the class, its fields
 * and its methods with the managed runtime.
 */
#include "UI/EventSystem/GraphicRaycaster.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/Physics/Physics.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/StableSort.h"

namespace VeltoEngine
{
namespace UI
{
using EventSystems::Alive;

namespace
{
// Compared with the plain integer from get_renderMode. In this mode there is no event camera,
// colliders are not tested and every hit has distance 0.
constexpr int32_t kOverlay = 0;
}

// The list is made once per raycaster; the instance Raycast clears and refills it instead of
// making a new one for each cast.
GraphicRaycaster::GraphicRaycaster() : m_RaycastResults(ManagedNew<GraphicList>()) {}

void GraphicRaycaster::OnEnable()
{
    // The field is serialized, so it can hold a number that no enumerator has. The bounds passed
    // are those of the enum, 0 for None and 3 for All.
    m_BlockingObjects = BlockingObjects(
        EventSystems::CheckStoredEnum(int32_t(m_BlockingObjects), 0, 3, 0, "m_BlockingObjects", this));
    BaseRaycaster::OnEnable();
}

Ref<Canvas> GraphicRaycaster::get_canvas()
{
    // Looked up again when there is no canvas yet or the cached one was destroyed. The lookup can
    // still find nothing, so callers test the answer with Alive.
    if (!Alive(m_Canvas))
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    // Only an overlay canvas takes part with its own order. Any other gets INT32_MIN, which no
    // sorting order can be below.
    return Alive(canvas) && canvas->get_renderMode() == kOverlay ? canvas->get_sortingOrder() : INT32_MIN;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    return Alive(canvas) && canvas->get_renderMode() == kOverlay ? canvas->get_renderOrder() : INT32_MIN;
}

Ref<Camera> GraphicRaycaster::get_eventCamera()
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas))
        return nullptr;
    const int32_t mode = canvas->get_renderMode();
    Ref<Object> worldCamera = canvas->get_worldCamera();
    // Mode 1 without a camera is treated like an overlay canvas and gets no event camera. Any
    // other non-overlay mode without one falls through to the main camera.
    if (mode == kOverlay || (mode == 1 && !Alive(worldCamera)))
        return nullptr;
    if (Alive(worldCamera))
        return Ref<Camera>(static_cast<Camera*>(worldCamera.Get()));
    return Camera::get_main();
}

void GraphicRaycaster::Raycast(Ref<Canvas> canvas, Ref<Camera> eventCamera, Vector2 pointerPosition,
                               Ref<GraphicList> results)
{
    // Hits are appended to results, which is not cleared here; the depths are dropped.
    RaycastKeepingDepths(canvas, eventCamera, pointerPosition, results);
}

namespace
{
// Sorting these small pairs leaves the graphics list alone until the order is known; index is the
// hit's place in s_SortedGraphics.
struct DepthOrder
{
    int32_t depth;
    int32_t index;
};
// The depths of the last static raycast's hits, in the order they were appended.
std::vector<DepthOrder> s_HitOrder;
}

const std::vector<int32_t>& GraphicRaycaster::RaycastKeepingDepths(Ref<Canvas> canvas, Ref<Camera> eventCamera,
                                                                   Vector2 pointerPosition, Ref<GraphicList> results)
{
    // Static because the function returns a reference to it; the next raycast of any canvas
    // overwrites it.
    static std::vector<int32_t> s_HitDepths;
    if (!s_SortedGraphics)
        s_SortedGraphics = ManagedNew<GraphicList>();
    const GraphicRegistry::GraphicSet& graphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    s_SortedGraphics->Clear();
    Ref<Object> camera(eventCamera.Get());
    // The cheap tests first; the graphic's own test walks its hierarchy. Most graphics miss the
    // point, so the rectangle goes before the renderer's depth.
    auto consider = [&](Ref<Graphic> graphic) {
        // A depth of -1 marks a graphic that has not been drawn, which must not take a hit
        // although its rectangle holds the point.
        if (graphic->get_depth() == -1)
            return;
        if (graphic->Raycast(pointerPosition, camera))
            s_SortedGraphics->Add(graphic);
    };
    // Without a hit set each rectangle is tested here. With one, a single Collect call gives the
    // indices of the graphics that hold the point.
    RectangleHitSet* hitSet = GraphicRegistry::GetHitSetForCanvas(canvas);
    if (hitSet == nullptr)
    {
        for (int32_t i = 0; i < graphics.Count(); ++i)
        {
            Ref<Graphic> graphic = graphics[i];
            if (RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, camera))
                consider(graphic);
        }
    }
    else
    {
        // Taken for the call, so that a raycast from inside a graphic's own test gets a list of its own.
        static std::vector<int32_t> s_Inside;
        // The swap leaves s_Inside empty while this call runs, so a nested raycast fills a
        // separate buffer and cannot overwrite the indices still being read below.
        std::vector<int32_t> inside;
        inside.swap(s_Inside);
        // Room for every graphic, since Collect writes through a bare pointer and is not told the
        // capacity.
        inside.resize(size_t(graphics.Count()));
        const int32_t found = hitSet->Collect(pointerPosition, camera, inside.data());
        // A graphic's own test can take graphics off the canvas.
        for (int32_t i = 0; i < found && inside[size_t(i)] < graphics.Count(); ++i)
            consider(graphics[inside[size_t(i)]]);
        // Hands the buffer back so that its capacity serves the next raycast; whatever a nested
        // call left there is freed with the local.
        inside.swap(s_Inside);
    }
    // Each hit's depth is read once, after every graphic's own test, and the hits are ordered by it.
    const int32_t count = s_SortedGraphics->get_Count();
    s_HitOrder.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        s_HitOrder[size_t(i)] = DepthOrder{(*s_SortedGraphics)[i]->get_depth(), i};
    // Highest depth first, with equal depths kept in gathering order. Depths 2, 5, 2 at indices 0,
    // 1, 2 become indices 1, 0, 2.
    if (count > 1)
        StableSortShort(s_HitOrder.data(), s_HitOrder.data() + count,
                        [](const DepthOrder& a, const DepthOrder& b) { return a.depth > b.depth; });
    // Entry i belongs to the i-th hit this call appends, not to results[i]. If results already
    // held two graphics, depth 0 goes with results[2].
    s_HitDepths.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        results->Add((*s_SortedGraphics)[s_HitOrder[size_t(i)].index]);
        s_HitDepths[size_t(i)] = s_HitOrder[size_t(i)].depth;
    }
    // s_SortedGraphics ends in the sorted order, as its name says.
    for (int32_t i = 0; i < count; ++i)
        (*s_SortedGraphics)[i] = (*results)[results->get_Count() - count + i];
    return s_HitDepths;
}

void GraphicRaycaster::Raycast(Ref<EventSystems::PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas))
        return;
    Ref<Camera> camera = get_eventCamera();
    const Vector2 p = eventData->position;
    Vector2 viewport;
    if (!Alive(camera))
    {
        const Vector2 screen = EventSystems::ScreenPixelSize();
        // On a 1136 x 640 screen the point (1136, 320) becomes (1, 0.5), which still counts as
        // inside because the test below rejects only values under 0 or over 1.
        viewport = Vector2(p.x / screen.x, p.y / screen.y);
    }
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(Vector3(p.x, p.y, 0));
        viewport = Vector2(v.x, v.y);
    }
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1)
        return;

    // Stands for "nothing blocks": every finite distance is below it.
    float hitDistance = FLT_MAX;
    Ray ray{};
    if (Alive(camera))
        ray = camera->ScreenPointToRay(Vector3(p.x, p.y, 0));
    const bool overlay = canvas->get_renderMode() == kOverlay;
    // Blocking needs the camera's ray and clip planes; without any camera nothing blocks.
    if (!overlay && m_BlockingObjects != BlockingObjects::None && Alive(camera))
    {
        // The collider casts reach as far as the clip range is deep; planes at 1 and 1001 give a
        // length of 1000.
        const float length = camera->get_farClipPlane() - camera->get_nearClipPlane();
        if (m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All)
        {
            RaycastHit hit{};
            if (Physics::Raycast(ray, hit, length, m_BlockingMask))
                hitDistance = hit.m_Distance;
        }
        if (m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All)
        {
            RaycastHit2D hit = Physics2D::Raycast(Vector2(ray.m_Origin.x, ray.m_Origin.y),
                                                  Vector2(ray.m_Direction.x, ray.m_Direction.y), length, m_BlockingMask);
            // A 2D miss shows as a hit without a collider. The fraction is a share of the cast
            // length, so 0.25 of 1000 gives a distance of 250.
            if (Alive(hit.m_Collider))
                hitDistance = hit.m_Fraction * length;
        }
    }

    // Must be emptied first because the raycast appends; only then does index i mean the same hit
    // in this list and in depths.
    m_RaycastResults->Clear();
    // The depths were read for the sort, and nothing that could change them ran since.
    const std::vector<int32_t>& depths = RaycastKeepingDepths(canvas, camera, p, m_RaycastResults);
    for (int32_t i = 0; i < m_RaycastResults->get_Count(); ++i)
    {
        Ref<Graphic> graphic = (*m_RaycastResults)[i];
        Ref<GameObject> go = graphic->get_gameObject();
        Ref<Transform> transform = go->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 forward(0, 0, 1);
            // The graphic is skipped when its forward axis points against the view or is edge-on
            // to it. Turned half way round the y axis, its forward is (0, 0, -1) and the dot
            // product with (0, 0, 1) is -1.
            const Vector3 cameraForward = Alive(camera) ? camera->get_transform()->get_rotation() * forward : forward;
            if (Vector3::Dot(cameraForward, transform->get_rotation() * forward) <= 0)
                continue;
        }
        float distance = 0;
        if (Alive(camera) && !overlay)
        {
            const Vector3 normal = transform->get_forward();
            // Where the ray meets the graphic's plane. With normal and ray direction (0, 0, 1),
            // the graphic at z 10 and the origin at z -5, this gives 15 / 1 = 15. A negative value
            // means the plane is behind the origin.
            distance = Vector3::Dot(normal, transform->get_position() - ray.m_Origin) / Vector3::Dot(normal, ray.m_Direction);
            if (distance < 0)
                continue;
        }
        // A graphic exactly as far away as the collider counts as hidden.
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult result{};
        result.m_GameObject = go;
        result.module = this;
        result.distance = distance;
        // Numbering continues from what the list already holds: after two earlier results, the
        // first hit here gets 2.
        result.index = static_cast<float>(resultAppendList->get_Count());
        // Indexed by the loop counter and not by the results added, so skipped graphics do not
        // shift the depths.
        result.depth = depths[size_t(i)];
        result.sortingLayer = canvas->get_cachedSortingLayerValue();
        result.sortingOrder = canvas->get_sortingOrder();
        resultAppendList->Add(result);
    }
}

namespace
{
ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }
ManagedEnumRegistration<GraphicRaycaster::BlockingObjects> s_BlockingObjects(kUIImageName, kUINamespace,
                                                                             "GraphicRaycaster/BlockingObjects");
ManagedClassRegistration<GraphicRaycaster, EventSystems::BaseRaycaster> s_GraphicRaycaster(
    kUIImageName, kUINamespace, "GraphicRaycaster", [](ManagedClassBuilder<GraphicRaycaster>& c) {
        typedef GraphicRaycaster G;
        // The fields are private, so SerializeField is what gets the settings stored. m_Canvas and
        // m_RaycastResults go without it, as they are refilled at run time. The former names let
        // data stored under them still load.
        c.Field("m_IgnoreReversedGraphics", &G::m_IgnoreReversedGraphics, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("ignoreReversedGraphics"))
            .Field("m_BlockingObjects", &G::m_BlockingObjects, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(FormerClass(), UI::FormerName("blockingObjects"))
            .Field("m_BlockingMask", &G::m_BlockingMask, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_Canvas", &G::m_Canvas, kManagedFieldPrivate)
            .Field("m_RaycastResults", &G::m_RaycastResults, kManagedFieldPrivate)
            .StaticField("s_SortedGraphics", &G::s_SortedGraphics, kManagedFieldPrivate)
            .Method("get_ignoreReversedGraphics", &G::get_ignoreReversedGraphics)
            .Method("set_ignoreReversedGraphics", &G::set_ignoreReversedGraphics)
            .Method("get_blockingObjects", &G::get_blockingObjects)
            .Method("set_blockingObjects", &G::set_blockingObjects)
            .Method("get_canvas", &G::get_canvas)
            .VirtualMethod(UI_VIRTUAL(G, OnEnable))
            .VirtualMethod(UI_VIRTUAL(G, get_sortOrderPriority))
            .VirtualMethod(UI_VIRTUAL(G, get_renderOrderPriority))
            .VirtualMethod(UI_VIRTUAL(G, get_eventCamera))
            .VirtualMethod("Raycast", static_cast<void (G::*)(Ref<EventSystems::PointerEventData>, Ref<G::ResultList>)>(&G::Raycast));
    });
}
}
}

VELTO_UI_UNIT(GraphicRaycaster)
