/*
 * Collects UI elements in a layout queue and a graphic queue and works both off in PerformUpdate,
 * which the first use of the registry hooks to the canvases' will-render event. Elements enter
 * through the static register methods, are called back once for each stage through managed virtual
 * calls, and leave when their pass clears its queue. Two flags say which pass is running, and the
 * register and unregister methods read them to refuse changes the running walk can't take. A
 * second registry maps each canvas to the set of its graphics, with a version number that tells
 * the raycast rectangles when they are out of date.
 */
#include "UI/Core/CanvasUpdateRegistry.h"

#include <string>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Application/Application.h"
#include "UI/Core/Graphic.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
// The interface's slots have no bodies, so these calls find the implementation through the
// element's managed class. An element therefore needs no common C++ base beyond ManagedObject.
auto s_Rebuild = UI_VIRTUAL_CALL(ICanvasElement, Rebuild);
auto s_GetTransform = UI_VIRTUAL_CALL(ICanvasElement, get_transform);
auto s_IsDestroyed = UI_VIRTUAL_CALL(ICanvasElement, IsDestroyed);
// Used to find out which method a class would run, without running it; CanvasElementIsDestroyed
// compares the answer with the base method.
ManagedVirtualCallSite s_IsDestroyedSite(UI_VIRTUAL_NAME(ICanvasElement, IsDestroyed));

// Doubles as a type test: an element that isn't an engine object gives null.
Object* AsEngineObject(ManagedObject* element)
{
    return static_cast<Object*>(ManagedObjectIsInstance(element, ManagedClassOf<Object>()));
}

// Text for an error message. A managed ToString may itself throw, and then the class name stands
// in, so reporting a refused call doesn't raise a second error.
std::string TextOf(ManagedObject* element)
{
    if (!element)
        return "null";
    static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
    try
    {
        return ManagedStringToCpp(s_ToString(element).Get()).c_str();
    }
    catch (const ManagedThrownException&)
    {
        return ManagedClassGetFullName(element->m_Class).c_str();
    }
}

void LogRebuildListError(const char* before, ManagedObject* element, const char* after)
{
    const std::string text = std::string(before) + TextOf(element) + after;
    Debug::LogError(ManagedStringNew(text.c_str()));
}
} // namespace

void CanvasElementRebuild(ManagedObject* element, CanvasUpdate stage) { s_Rebuild(element, stage); }
Ref<Transform> CanvasElementTransform(ManagedObject* element) { return s_GetTransform(element); }
// Finds the method the element's class would run and compares it with UIBehaviour's own. If they
// are the same, nothing overrides it and the direct call gives the same answer; an override, or an
// element of another class, goes through the virtual call.
bool CanvasElementIsDestroyed(ManagedObject* element)
{
    // Asked of every queued element every frame: the behaviours' own IsDestroyed is called
    // directly, without boxing its answer through an invocation.
    static const ManagedMethod* const s_Base = ManagedClassFindMethod(
        ManagedClassOf<EventSystems::UIBehaviour>(), UI_VIRTUAL_NAME(EventSystems::UIBehaviour, IsDestroyed), 0);
    // The subclass test guards the cast below, and s_Base is tested so that a failed lookup can't
    // take part in the comparison.
    if (element && s_Base && ManagedClassIsSubclassOf(element->m_Class, ManagedClassOf<EventSystems::UIBehaviour>()))
    {
        ManagedClass* parameters[1] = {nullptr};
        if (s_IsDestroyedSite.Resolve(element->m_Class, parameters, 0, ManagedClassOfValue<bool>()) == s_Base)
            return static_cast<EventSystems::UIBehaviour*>(element)->IsDestroyed();
    }
    return s_IsDestroyed(element);
}

CanvasUpdateRegistry::CanvasUpdateRegistry()
{
    // Empty queues get their storage now, so queuing during a frame allocates nothing new.
    m_LayoutRebuildQueue.Clear();
    m_GraphicRebuildQueue.Clear();
}

// Creates the registry on first use and hooks its update to rendering in the same step. The hook
// sits inside the branch, so one registry is subscribed once, however often this is called.
Ref<CanvasUpdateRegistry> CanvasUpdateRegistry::get_instance()
{
    if (!s_Instance)
    {
        s_Instance = ManagedNew<CanvasUpdateRegistry>();
        // Found by its name and a parameter count of 0, so it depends on the "PerformUpdate" entry
        // in the class registration further down.
        const ManagedMethod* method = ManagedClassFindMethod(ManagedClassOf<CanvasUpdateRegistry>(), "PerformUpdate", 0);
        Ref<Canvas::WillRenderCanvases> handler(static_cast<Canvas::WillRenderCanvases*>(
            ManagedDelegateCreate(ManagedClassOf<Canvas::WillRenderCanvases>(), s_Instance.Get(), method)));
        Canvas::add_willRenderCanvases(handler);
    }
    return s_Instance;
}

// An engine object answers through its own conversion to bool, which can differ from a plain null
// test; other elements count as valid as long as they aren't null.
bool CanvasUpdateRegistry::ObjectValidForUpdate(Ref<ManagedObject> element)
{
    if (Object* object = AsEngineObject(element.Get()))
        return Object::op_Implicit(Ref<Object>(object));
    return static_cast<bool>(element);
}

// The number of ancestors: 0 for a root or a null transform, 2 for a grandchild of the root. It
// walks up to the root on each call, so the cost of sorting grows with the depth of the hierarchy.
int32_t CanvasUpdateRegistry::ParentCount(Ref<Transform> child)
{
    if (Object::op_Equality(child, Ref<Object>()))
        return 0;
    int32_t count = 0;
    for (Ref<Transform> parent = child->get_parent(); !Object::op_Equality(parent, Ref<Object>()); parent = parent->get_parent())
        ++count;
    return count;
}

// Negative when a is nearer its root: depths 1 and 3 give -2, so a comes first. Elements of equal
// depth compare as 0, whatever branches they are on.
int32_t CanvasUpdateRegistry::SortLayoutList(Ref<ManagedObject> a, Ref<ManagedObject> b)
{
    return ParentCount(CanvasElementTransform(a.Get())) - ParentCount(CanvasElementTransform(b.Get()));
}

// Takes the whole queue through one stage before starting the next, with both first and last
// included. An exception from one element is logged and the walk goes on, also to that element's
// later stages.
void CanvasUpdateRegistry::RunStages(Collections::IndexedSet<ManagedObject>& queue, CanvasUpdate first, CanvasUpdate last)
{
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
    {
        // The count is read on every step: elements queued during the walk get this stage too.
        for (int32_t i = 0; i < queue.Count(); ++i)
        {
            // A reference of its own keeps the element alive while its Rebuild runs and perhaps
            // adds to the queue being walked.
            Ref<ManagedObject> element = queue[i];
            try
            {
                // Asked again at each stage, since a rebuild earlier in the pass may have
                // destroyed an element that was fine when the update began.
                if (ObjectValidForUpdate(element))
                    CanvasElementRebuild(element.Get(), CanvasUpdate(stage));
            }
            catch (const ManagedThrownException& thrown)
            {
                Ref<Object> context;
                // The transform is just the log entry's context. Asking for it can throw too, in
                // which case the first exception is logged without a context.
                try
                {
                    context = CanvasElementTransform(element.Get());
                }
                catch (const ManagedThrownException&)
                {
                }
                Debug::LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())), context);
            }
        }
    }
}

// Filters both queues, then runs the layout pass and after it the graphic pass. Graphics queued by
// a layout rebuild are still drawn in this update, because the graphic flag isn't set yet at that
// point.
void CanvasUpdateRegistry::PerformUpdate()
{
    // Decides what is dropped before the passes: null references, destroyed elements, and those
    // whose IsDestroyed throws.
    auto gone = [](const Ref<ManagedObject>& element) {
        if (!element)
            return true;
        try
        {
            return CanvasElementIsDestroyed(element.Get());
        }
        catch (const ManagedThrownException&)
        {
            return true;
        }
    };
    m_LayoutRebuildQueue.RemoveAll(gone);
    m_GraphicRebuildQueue.RemoveAll(gone);

    m_PerformingLayoutUpdate = true;
    // Sorted once, before the first stage. Elements queued during the walk are not sorted in by
    // depth.
    m_LayoutRebuildQueue.Sort([](const Ref<ManagedObject>& a, const Ref<ManagedObject>& b) { return SortLayoutList(a, b); });
    RunStages(m_LayoutRebuildQueue, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout);
    // Emptied before the graphic pass, so a layout registration made by a graphic rebuild stays
    // queued for the next update.
    m_LayoutRebuildQueue.Clear();

    // One flag goes down before the other goes up, so the two are never set together and each
    // guard refers to its own pass.
    m_PerformingLayoutUpdate = false;
    m_PerformingGraphicUpdate = true;
    RunStages(m_GraphicRebuildQueue, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender);
    m_GraphicRebuildQueue.Clear();
    m_PerformingGraphicUpdate = false;
}

void CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element)
{
    get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element)
{
    get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

// The two removals are judged separately: during the layout pass the first is refused and logged,
// while the second still takes the element out of the graphic queue.
void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<ManagedObject> element)
{
    get_instance()->InternalUnRegisterCanvasElementForLayoutRebuild(element);
    get_instance()->InternalUnRegisterCanvasElementForGraphicRebuild(element);
}

// Like the register methods, these queries go through get_instance, so merely asking can create
// the registry and hook its update.
bool CanvasUpdateRegistry::IsRebuildingLayout() { return get_instance()->m_PerformingLayoutUpdate; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return get_instance()->m_PerformingGraphicUpdate; }

// Has no guard, unlike its graphic counterpart: RunStages reads the count afresh, so an element
// added during the layout pass joins at the current stage and misses the earlier ones.
void CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element)
{
    m_LayoutRebuildQueue.Add(element);
}

void CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element)
{
    // A refused element is dropped, not put off: it has to register again after the pass to be
    // rebuilt.
    if (m_PerformingGraphicUpdate)
    {
        LogRebuildListError("Trying to add ", element.Get(),
                            " for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.");
        return;
    }
    m_GraphicRebuildQueue.Add(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(Ref<ManagedObject> element)
{
    // The walk goes by index, so taking an element out under it could shift the others and make it
    // skip one. The element stays queued and still gets its remaining stages.
    if (m_PerformingLayoutUpdate)
    {
        LogRebuildListError("Trying to remove ", element.Get(), " from rebuild list while we are already inside a rebuild loop. This is not supported.");
        return;
    }
    m_LayoutRebuildQueue.Remove(element);
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(Ref<ManagedObject> element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogRebuildListError("Trying to remove ", element.Get(), " from rebuild list while we are already inside a rebuild loop. This is not supported.");
        return;
    }
    m_GraphicRebuildQueue.Remove(element);
}

GraphicRegistry::GraphicRegistry()
{
    m_Graphics = ManagedNew<System::Collections::Generic::Dictionary<Ref<Canvas>, Ref<SetHolder>>>();
}

Ref<GraphicRegistry> GraphicRegistry::get_instance()
{
    if (!s_Instance)
        s_Instance = ManagedNew<GraphicRegistry>();
    return s_Instance;
}

// Adds the graphic to its canvas's set, making the holder for the first graphic. A null canvas is
// ignored.
void GraphicRegistry::RegisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic)
{
    if (Object::op_Equality(canvas, Ref<Object>()))
        return;
    Ref<GraphicRegistry> registry = get_instance();
    Ref<SetHolder> holder;
    if (!registry->m_Graphics->TryGetValue(canvas, holder))
    {
        holder = ManagedNew<SetHolder>();
        registry->m_Graphics->Add(canvas, holder);
    }
    holder->m_Set.Add(graphic);
    // Moved on even if the graphic was already in the set; the price is a needless refresh of the
    // rectangles, never a stale one.
    ++holder->m_Version;
}

// The holder stays in the map when its set becomes empty, so a later registration for the same
// canvas finds it again.
void GraphicRegistry::UnregisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic)
{
    if (Object::op_Equality(canvas, Ref<Object>()))
        return;
    Ref<SetHolder> holder;
    if (get_instance()->m_Graphics->TryGetValue(canvas, holder))
    {
        holder->m_Set.Remove(graphic);
        ++holder->m_Version;
    }
}

// Returns the live set, not a copy, so it changes as graphics register and unregister. The map
// keeps the holder, and with it the set, after the local reference is gone.
const GraphicRegistry::GraphicSet& GraphicRegistry::GetGraphicsForCanvas(Ref<Canvas> canvas)
{
    Ref<SetHolder> holder;
    // Tested first so that a null key never reaches the dictionary.
    if (canvas && get_instance()->m_Graphics->TryGetValue(canvas, holder))
        return holder->m_Set;
    // One shared object for all canvases without a holder, so nothing may be added to it.
    return s_EmptyList;
}

RectangleHitSet* GraphicRegistry::GetHitSetForCanvas(Ref<Canvas> canvas)
{
    Ref<SetHolder> holder;
    if (!canvas || !get_instance()->m_Graphics->TryGetValue(canvas, holder))
        return nullptr;
    RectangleHitSet& hits = holder->m_Hits;
    // The holder's version goes in and decides whether the rectangles can be used as they are,
    // must be gathered again, or aren't to be used now.
    switch (hits.Query(holder->m_Version))
    {
    case RectangleHitSet::kReady:
        return &hits;
    case RectangleHitSet::kMake:
        hits.Begin();
        // Added in the set's order, so position i here belongs to graphic i of the set.
        for (int32_t i = 0; i < holder->m_Set.Count(); ++i)
            hits.Add(holder->m_Set[i]->get_rectTransform());
        // End can still turn the gathered set down; the caller then gets null and tests the
        // graphics singly.
        return hits.End() ? &hits : nullptr;
    default:
        return nullptr;
    }
}

namespace
{
ManagedEnumRegistration<CanvasUpdate> s_CanvasUpdate(kUIImageName, kUINamespace, "CanvasUpdate");
ManagedInterfaceRegistration<ICanvasElement> s_ICanvasElement(kUIImageName, kUINamespace, "ICanvasElement",
                                                              [](ManagedClassBuilder<ICanvasElement>& c) {
                                                                  c.UI_ABSTRACT(ICanvasElement, Rebuild)
                                                                      .UI_ABSTRACT(ICanvasElement, get_transform)
                                                                      .UI_ABSTRACT(ICanvasElement, IsDestroyed);
                                                              });
// Apart from exposing the class to managed code, this entry is needed by the registry itself:
// get_instance looks "PerformUpdate" up by name.
ManagedClassRegistration<CanvasUpdateRegistry> s_CanvasUpdateRegistry(
    kUIImageName, kUINamespace, "CanvasUpdateRegistry", [](ManagedClassBuilder<CanvasUpdateRegistry>& c) {
        c.Field("m_PerformingLayoutUpdate", &CanvasUpdateRegistry::m_PerformingLayoutUpdate, kManagedFieldPrivate)
            .Field("m_PerformingGraphicUpdate", &CanvasUpdateRegistry::m_PerformingGraphicUpdate, kManagedFieldPrivate)
            .StaticField("s_Instance", &CanvasUpdateRegistry::s_Instance)
            .Method("get_instance", &CanvasUpdateRegistry::get_instance)
            .Method("PerformUpdate", &CanvasUpdateRegistry::PerformUpdate)
            .Method("RegisterCanvasElementForLayoutRebuild", &CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild)
            .Method("RegisterCanvasElementForGraphicRebuild", &CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild)
            .Method("UnRegisterCanvasElementForRebuild", &CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild)
            .Method("IsRebuildingLayout", &CanvasUpdateRegistry::IsRebuildingLayout)
            .Method("IsRebuildingGraphics", &CanvasUpdateRegistry::IsRebuildingGraphics)
            .Method("ParentCount", &CanvasUpdateRegistry::ParentCount);
    });
// Registered under a nested name that differs from the C++ one, with no members exposed.
ManagedClassRegistration<GraphicRegistry::SetHolder> s_GraphicSet(kUIImageName, kUINamespace, "GraphicRegistry/GraphicSet",
                                                                   nullptr);
ManagedClassRegistration<GraphicRegistry> s_GraphicRegistry(
    kUIImageName, kUINamespace, "GraphicRegistry", [](ManagedClassBuilder<GraphicRegistry>& c) {
        c.Field("m_Graphics", &GraphicRegistry::m_Graphics, kManagedFieldPrivate)
            .StaticField("s_Instance", &GraphicRegistry::s_Instance)
            .Method("get_instance", &GraphicRegistry::get_instance)
            .Method("RegisterGraphicForCanvas", &GraphicRegistry::RegisterGraphicForCanvas)
            .Method("UnregisterGraphicForCanvas", &GraphicRegistry::UnregisterGraphicForCanvas);
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(CanvasUpdateRegistry)
