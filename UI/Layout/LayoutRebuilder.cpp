/*
 * Turns a change anywhere in a layout into one rebuild of its topmost group. Marking climbs from
 * the changed rect to the root, takes that root's rebuilder from a shared map and registers it
 * with the canvas update registry, which later calls Rebuild. Rebuild then walks the tree four
 * times: widths calculated, widths set, heights calculated, heights set. Calculation visits
 * children before parents and control visits parents before children. The size queries ask the
 * elements on one rect and choose an answer by priority, and LayoutElement feeds fixed values into
 * that choice.
 */
#include "UI/Layout/LayoutRebuilder.h"

#include <string>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "UI/UILibraryRegistration.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/Core/Graphic.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
typedef System::Collections::Generic::Dictionary<Ref<RectTransform>, Ref<LayoutRebuilder>> RebuilderMap;

// The passes hold components as plain managed objects of many classes, and the interface structs
// only declare these methods, so each call goes through the interface slot rather than a C++
// member call.
auto s_CalculateHorizontal = UI_VIRTUAL_CALL(ILayoutElement, CalculateLayoutInputHorizontal);
auto s_CalculateVertical = UI_VIRTUAL_CALL(ILayoutElement, CalculateLayoutInputVertical);
auto s_SetHorizontal = UI_VIRTUAL_CALL(ILayoutController, SetLayoutHorizontal);
auto s_SetVertical = UI_VIRTUAL_CALL(ILayoutController, SetLayoutVertical);
auto s_LayoutPriority = UI_VIRTUAL_CALL(ILayoutElement, get_layoutPriority);
// Indexed by the integer value of LayoutUtility::Property, so the order here must match that enum:
// MinHeight is 3 and must find get_minHeight at index 3. Reordering one without the other would
// return the wrong size without any error.
ManagedVirtualCall<float()> s_Selectors[6] = {
    UI_VIRTUAL_CALL(ILayoutElement, get_minWidth),     UI_VIRTUAL_CALL(ILayoutElement, get_preferredWidth),
    UI_VIRTUAL_CALL(ILayoutElement, get_flexibleWidth), UI_VIRTUAL_CALL(ILayoutElement, get_minHeight),
    UI_VIRTUAL_CALL(ILayoutElement, get_preferredHeight), UI_VIRTUAL_CALL(ILayoutElement, get_flexibleHeight)};

// Compares through Object's own equality, not the pointer: a reference to a destroyed object is
// still non-null but equals null there. A plain null is not alive either.
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// A behaviour that is disabled, or not active and enabled, takes no part.
bool TakesPart(ManagedObject* component)
{
    ManagedObject* behaviour = ManagedObjectIsInstance(component, ManagedClassOf<Behaviour>());
    // A component that is not a Behaviour has no enabled state to check, so it always counts.
    if (!behaviour)
        return true;
    Behaviour* b = static_cast<Behaviour*>(behaviour);
    return b->get_enabled() && b->get_isActiveAndEnabled();
}

// The component must implement the interface behind the action: ILayoutElement for the two
// calculations, ILayoutController for the two set steps. The two passes see to this by the type
// they gather.
void Run(ManagedObject* component, LayoutRebuilder::Action action)
{
    switch (action)
    {
    case LayoutRebuilder::Action::CalculateHorizontal: s_CalculateHorizontal(component); break;
    case LayoutRebuilder::Action::SetHorizontal: s_SetHorizontal(component); break;
    case LayoutRebuilder::Action::CalculateVertical: s_CalculateVertical(component); break;
    case LayoutRebuilder::Action::SetVertical: s_SetVertical(component); break;
    }
}

// A null or destroyed rect gives false. MarkLayoutForRebuild depends on that to end its climb at a
// parent that is missing or is not a rect transform.
bool AnyValid(Ref<RectTransform> rect, Ref<System::Type> type)
{
    if (!Alive(rect))
        return false;
    Ref<GameObject> gameObject = rect->get_gameObject();
    // Most rects have no component of the type: the first-match lookup says so without a list.
    if (!gameObject->GetComponent(type))
        return false;
    // The list is borrowed from a pool and must go back before returning. The early exits above
    // come before the borrowing, so they have nothing to release.
    Ref<ComponentList> components = ComponentListPool::Get();
    gameObject->GetComponentsInternal(type.Get(), false, false, true, false, components.Get());
    // The quick lookup above does not ask whether the component takes part, so a hit still needs
    // this check: a rect whose only group is disabled ends with an empty list and gives false.
    LayoutRebuilder::StripDisabledBehavioursFromList(components);
    const bool valid = components->get_Count() > 0;
    ComponentListPool::Release(components);
    return valid;
}

// Rebuilders by root; entries of destroyed roots go once the map has doubled since the last sweep.
Ref<RebuilderMap> s_Rebuilders;
int32_t s_SweepAt = 64;

// Returns the same rebuilder for the same root as long as its entry stays in the map, creating it
// on first use. The root must be alive, since its hash code is read here; MarkLayoutRootForRebuild
// checks that before calling.
Ref<LayoutRebuilder> RebuilderFor(Ref<RectTransform> root)
{
    if (!s_Rebuilders)
    {
        // The map's creation also serves as the once-only guard for the subscription below:
        // creating the map a second time would subscribe twice.
        s_Rebuilders = ManagedNew<RebuilderMap>();
        // Driven properties applied again re-mark their layout.
        const ManagedMethod* method = ManagedClassFindMethod(ManagedClassOf<LayoutRebuilder>(), "ReapplyDrivenProperties", 1);
        // The delegate has no target object because ReapplyDrivenProperties is static. The lookup
        // above goes by name and parameter count, so it needs the method registered under exactly
        // that name with one parameter.
        RectTransform::add_reapplyDrivenProperties(static_cast<RectTransform::ReapplyDrivenProperties*>(
            ManagedDelegateCreate(ManagedClassOf<RectTransform::ReapplyDrivenProperties>(), nullptr, method)));
    }
    Ref<LayoutRebuilder> rebuilder;
    if (s_Rebuilders->TryGetValue(root, rebuilder))
        return rebuilder;
    // Reached only when the root is new, so marking a known root never pays for a sweep.
    if (s_Rebuilders->get_Count() >= s_SweepAt)
    {
        // Dead keys are collected first and removed afterwards, so the map is not changed while
        // ForEach walks it.
        Ref<ComponentList> dead = ComponentListPool::Get();
        s_Rebuilders->ForEach([&](const Ref<RectTransform>& key, const Ref<LayoutRebuilder>&) {
            if (!Alive(key))
                dead->Add(key);
        });
        for (int32_t i = 0; i < dead->get_Count(); ++i)
            s_Rebuilders->Remove(Ref<RectTransform>(static_cast<RectTransform*>((*dead)[i].Get())));
        ComponentListPool::Release(dead);
        // Counts what survived: with 30 live entries left the next sweep waits for 124, with none
        // left for 64. The added 64 keeps a small map from being swept on nearly every new root.
        s_SweepAt = s_Rebuilders->get_Count() * 2 + 64;
    }
    rebuilder = ManagedNew<LayoutRebuilder>();
    rebuilder->m_ToRebuild = root;
    // Taken while the root is alive, so the rebuilder's hash code stays the same and needs no
    // access to the transform after it is destroyed.
    rebuilder->m_CachedHashFromTransform = root->GetHashCode();
    s_Rebuilders->Add(root, rebuilder);
    return rebuilder;
}
} // namespace

Ref<RectTransform> AsRectTransform(ManagedObject* transform)
{
    return static_cast<RectTransform*>(ManagedObjectIsInstance(transform, ManagedClassOf<RectTransform>()));
}

// Climbs while the direct parent has an active layout group. For a label in a row that sits in a
// column, the column becomes the root, because the label's new size can change the row and then
// the column.
void LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform> rect)
{
    if (!Alive(rect))
        return;
    Ref<RectTransform> root = rect;
    for (;;)
    {
        Ref<RectTransform> parent = AsRectTransform(root->get_parent().Get());
        // The climb stops at the first parent without a group. A group further up, beyond such a
        // gap, is not marked.
        if (!ValidLayoutGroup(parent))
            break;
        root = parent;
    }
    // If the climb moved, the root is already known to hold a group. If it did not, the rect needs
    // a controller of its own, such as a fitter; otherwise there is nothing to lay out and no
    // rebuild is queued.
    if (root == rect && !ValidController(rect))
        return;
    MarkLayoutRootForRebuild(root);
}

void LayoutRebuilder::MarkLayoutRootForRebuild(Ref<RectTransform> controller)
{
    if (!Alive(controller))
        return;
    // Marking the same root twice passes the same rebuilder both times, which is what lets the
    // registry recognise it as already queued.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(RebuilderFor(controller));
}

bool LayoutRebuilder::ValidLayoutGroup(Ref<RectTransform> parent) { return AnyValid(parent, TypeOf<ILayoutGroup>()); }
bool LayoutRebuilder::ValidController(Ref<RectTransform> layoutRoot) { return AnyValid(layoutRoot, TypeOf<ILayoutController>()); }

void LayoutRebuilder::StripDisabledBehavioursFromList(Ref<System::Collections::Generic::List<Ref<Component>>> components)
{
    // Walks backwards because RemoveAt moves the later entries down. With entries 1 and 2 both
    // disabled, removing 2 leaves 1 in place to be checked next; a forward walk would remove 1 and
    // then step over the other.
    for (int32_t i = components->get_Count() - 1; i >= 0; --i)
        if (!TakesPart((*components)[i].Get()))
            components->RemoveAt(i);
}

bool LayoutRebuilder::IsDestroyed() { return !Alive(m_ToRebuild); }

Ref<ManagedString> LayoutRebuilder::ToString()
{
    std::string text = "(Layout Rebuilder for) ";
    if (m_ToRebuild)
        text += ManagedStringToCpp(m_ToRebuild->ToString().Get()).c_str();
    return ManagedStringNew(text.c_str());
}

// The order is essential. Heights are calculated only after widths have been set, so an element
// whose height follows from its width, such as wrapped text, measures against its new width.
// Swapping the middle two steps would measure it against the old one.
void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    // The registry calls with other stages too; layout is done in this one only, so the four
    // passes do not run again in the others.
    if (executing != CanvasUpdate::Layout)
        return;
    PerformLayoutCalculation(m_ToRebuild, Action::CalculateHorizontal);
    PerformLayoutControl(m_ToRebuild, Action::SetHorizontal);
    PerformLayoutCalculation(m_ToRebuild, Action::CalculateVertical);
    PerformLayoutControl(m_ToRebuild, Action::SetVertical);
}

// Goes depth first: the children calculate before this rect's own components, so a group adds up
// sizes that are already fresh.
void LayoutRebuilder::PerformLayoutCalculation(Ref<RectTransform> rect, Action action)
{
    // Null arrives here from the recursion when a child has a plain transform; that child and
    // everything below it is skipped.
    if (!rect)
        return;
    Ref<ComponentList> components = ComponentListPool::Get();
    rect->get_gameObject()->GetComponentsInternal(TypeOf<ILayoutElement>(), false, false, true, false, components.Get());
    StripDisabledBehavioursFromList(components);
    // A rect with no active layout element ends the walk: neither it nor its descendants are
    // calculated, even if there are elements further down.
    if (components->get_Count() > 0)
    {
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            PerformLayoutCalculation(AsRectTransform(rect->GetChild(i).Get()), action);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            Run((*components)[i].Get(), action);
    }
    ComponentListPool::Release(components);
}

// The reverse of the calculation: this rect's controllers run before its children are visited, so
// each child's controllers work inside a rect its parent has already sized.
void LayoutRebuilder::PerformLayoutControl(Ref<RectTransform> rect, Action action)
{
    if (!rect)
        return;
    Ref<ComponentList> components = ComponentListPool::Get();
    rect->get_gameObject()->GetComponentsInternal(TypeOf<ILayoutController>(), false, false, true, false, components.Get());
    StripDisabledBehavioursFromList(components);
    if (components->get_Count() > 0)
    {
        // Self controllers change their own rect and go first. The others, such as groups, then
        // divide up the final size; run the other way round, they would place the children by a
        // size that is about to change.
        ManagedClass* self = ManagedClassOf<ILayoutSelfController>();
        for (int32_t i = 0; i < components->get_Count(); ++i)
            if (ManagedObjectIsInstance((*components)[i].Get(), self))
                Run((*components)[i].Get(), action);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            if (!ManagedObjectIsInstance((*components)[i].Get(), self))
                Run((*components)[i].Get(), action);
        // Counted after the controllers have run. The walk goes down only from a rect that has an
        // active controller.
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            PerformLayoutControl(AsRectTransform(rect->GetChild(i).Get()), action);
    }
    ComponentListPool::Release(components);
}

float LayoutUtility::GetMinWidth(Ref<RectTransform> rect) { return GetLayoutProperty(rect, Property::MinWidth, 0); }
// A preferred width below the minimum is raised to it: a minimum of 80 and a preferred 50 give 80.
// The two may come from different components, since each is looked up separately.
float LayoutUtility::GetPreferredWidth(Ref<RectTransform> rect)
{
    return std::max(GetLayoutProperty(rect, Property::MinWidth, 0), GetLayoutProperty(rect, Property::PreferredWidth, 0));
}
float LayoutUtility::GetFlexibleWidth(Ref<RectTransform> rect) { return GetLayoutProperty(rect, Property::FlexibleWidth, 0); }
float LayoutUtility::GetMinHeight(Ref<RectTransform> rect) { return GetLayoutProperty(rect, Property::MinHeight, 0); }
float LayoutUtility::GetPreferredHeight(Ref<RectTransform> rect)
{
    return std::max(GetLayoutProperty(rect, Property::MinHeight, 0), GetLayoutProperty(rect, Property::PreferredHeight, 0));
}
float LayoutUtility::GetFlexibleHeight(Ref<RectTransform> rect) { return GetLayoutProperty(rect, Property::FlexibleHeight, 0); }

float LayoutUtility::GetLayoutProperty(Ref<RectTransform> rect, Property property, float defaultValue)
{
    Ref<Component> source;
    return GetLayoutProperty(rect, property, defaultValue, source);
}

namespace
{
// One property's running answer over the elements: the highest priority with a value wins,
// the largest value among equals.
struct Best
{
    float value;
    // Starts at the lowest value so that the first valid answer of a normal priority replaces the
    // default, even when that answer is smaller: an offered 0 beats a default of 5.
    int32_t priority = INT32_MIN;
    ManagedObject* source = nullptr;

    // The priority rises only together with an accepted value. If an element of priority 0 gave
    // 120 and one of priority 1 offers -1, the 120 stays, and a later element of priority 0
    // offering 150 still wins.
    void Offer(const Ref<Component>& element, int32_t elementPriority, LayoutUtility::Property property)
    {
        if (elementPriority < priority)
            return;
        const float candidate = s_Selectors[int(property)](element);
        // Negative (and NaN) values give no answer.
        if (!(candidate >= 0))
            return;
        // The comparison is strict, so when two elements tie on both priority and value, the one
        // earlier in component order stays as the source.
        if (elementPriority > priority || candidate > value)
        {
            value = candidate;
            priority = elementPriority;
            source = element.Get();
        }
    }
};

// Offers every taking-part ILayoutElement of the rect, in component order, to each answer.
template<size_t N>
void GatherLayoutProperties(const Ref<RectTransform>& rect, Best (&answers)[N], const LayoutUtility::Property (&properties)[N])
{
    Ref<ComponentList> components = ComponentListPool::Get();
    rect->get_gameObject()->GetComponentsInternal(TypeOf<ILayoutElement>(), false, false, true, false, components.Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Ref<Component> element = (*components)[i];
        if (!TakesPart(element.Get()))
            continue;
        // Asked once per element and used for all N properties; the single gathering serves every
        // answer the caller wants.
        const int32_t priority = s_LayoutPriority(element);
        for (size_t p = 0; p < N; ++p)
            answers[p].Offer(element, priority, properties[p]);
    }
    ComponentListPool::Release(components);
}
} // namespace

float LayoutUtility::GetLayoutProperty(Ref<RectTransform> rect, Property property, float defaultValue, Ref<Component>& source)
{
    // Cleared before the first exit, so the caller never keeps an old source. It also stays null
    // when the default is returned because no element had a value.
    source = nullptr;
    // A null or destroyed rect gives 0, whatever the default is.
    if (!Alive(rect))
        return 0;
    Best answers[1] = {{defaultValue}};
    GatherLayoutProperties(rect, answers, {property});
    source = static_cast<Component*>(answers[0].source);
    return answers[0].value;
}

LayoutUtility::Sizes LayoutUtility::GetSizes(Ref<RectTransform> rect, int32_t axis)
{
    if (!Alive(rect))
        return {0, 0, 0};
    // The three answers compete separately, so one component may supply the minimum and another
    // the flexible size. Each starts at 0, the result when no element has a value.
    Best answers[3] = {{0}, {0}, {0}};
    if (axis == 0)
        GatherLayoutProperties(rect, answers, {Property::MinWidth, Property::PreferredWidth, Property::FlexibleWidth});
    else
        GatherLayoutProperties(rect, answers, {Property::MinHeight, Property::PreferredHeight, Property::FlexibleHeight});
    // The preferred size is never below the minimum, as in GetPreferredSize.
    return {answers[0].value, std::max(answers[0].value, answers[1].value), answers[2].value};
}

void LayoutElement::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

// Marks before the base class handles the disabling, the reverse of OnEnable, where the base goes
// first.
void LayoutElement::OnDisable()
{
    SetDirty();
    UIBehaviour::OnDisable();
}

void LayoutElement::SetDirty()
{
    // Changes on an inactive element mark nothing. They are not lost: the fields keep the new
    // values, and OnEnable marks the layout when the element comes back.
    if (!IsActiveOf(this))
        return;
    LayoutRebuilder::MarkLayoutForRebuild(AsRectTransform(get_transform().Get()));
}

// Generates one setter per property. SetStruct's result decides whether the layout is marked, so
// setting the value a field already has queues no rebuild.
#define VELTO_LAYOUT_ELEMENT_SETTER(name, field, type) \
    void LayoutElement::set_##name(type value)          \
    {                                                   \
        if (SetPropertyUtility::SetStruct(field, value)) \
            SetDirty();                                 \
    }
VELTO_LAYOUT_ELEMENT_SETTER(ignoreLayout, m_IgnoreLayout, bool)
VELTO_LAYOUT_ELEMENT_SETTER(minWidth, m_MinWidth, float)
VELTO_LAYOUT_ELEMENT_SETTER(minHeight, m_MinHeight, float)
VELTO_LAYOUT_ELEMENT_SETTER(preferredWidth, m_PreferredWidth, float)
VELTO_LAYOUT_ELEMENT_SETTER(preferredHeight, m_PreferredHeight, float)
VELTO_LAYOUT_ELEMENT_SETTER(flexibleWidth, m_FlexibleWidth, float)
VELTO_LAYOUT_ELEMENT_SETTER(flexibleHeight, m_FlexibleHeight, float)
#undef VELTO_LAYOUT_ELEMENT_SETTER

namespace
{
ManagedInterfaceRegistration<ILayoutElement> s_ILayoutElement(
    kUIImageName, kUINamespace, "ILayoutElement", [](ManagedClassBuilder<ILayoutElement>& c) {
        c.UI_ABSTRACT(ILayoutElement, CalculateLayoutInputHorizontal)
            .UI_ABSTRACT(ILayoutElement, CalculateLayoutInputVertical)
            .UI_ABSTRACT(ILayoutElement, get_minWidth)
            .UI_ABSTRACT(ILayoutElement, get_preferredWidth)
            .UI_ABSTRACT(ILayoutElement, get_flexibleWidth)
            .UI_ABSTRACT(ILayoutElement, get_minHeight)
            .UI_ABSTRACT(ILayoutElement, get_preferredHeight)
            .UI_ABSTRACT(ILayoutElement, get_flexibleHeight)
            .UI_ABSTRACT(ILayoutElement, get_layoutPriority);
    });
ManagedInterfaceRegistration<ILayoutController> s_ILayoutController(
    kUIImageName, kUINamespace, "ILayoutController", [](ManagedClassBuilder<ILayoutController>& c) {
        c.UI_ABSTRACT(ILayoutController, SetLayoutHorizontal).UI_ABSTRACT(ILayoutController, SetLayoutVertical);
    });
// Adds no methods of its own; it is a marker that ends or continues the climb to the root.
// Implementing ILayoutController matters, because the control pass gathers by that type and would
// otherwise miss the groups.
ManagedInterfaceRegistration<ILayoutGroup> s_ILayoutGroup(kUIImageName, kUINamespace, "ILayoutGroup",
                                                          [](ManagedClassBuilder<ILayoutGroup>& c) {
                                                              c.Implements<ILayoutController>();
                                                          });
// Also a marker: the control pass tests for it to decide which controllers run first, and calls
// them through the ILayoutController slots.
ManagedInterfaceRegistration<ILayoutSelfController> s_ILayoutSelfController(
    kUIImageName, kUINamespace, "ILayoutSelfController",
    [](ManagedClassBuilder<ILayoutSelfController>& c) { c.Implements<ILayoutController>(); });
ManagedInterfaceRegistration<ILayoutIgnorer> s_ILayoutIgnorer(kUIImageName, kUINamespace, "ILayoutIgnorer",
                                                              [](ManagedClassBuilder<ILayoutIgnorer>& c) {
                                                                  c.UI_ABSTRACT(ILayoutIgnorer, get_ignoreLayout);
                                                              });

ManagedClassRegistration<LayoutRebuilder> s_LayoutRebuilder(
    kUIImageName, kUINamespace, "LayoutRebuilder", [](ManagedClassBuilder<LayoutRebuilder>& c) {
        // The registered name ReapplyDrivenProperties is the one RebuilderFor looks up.
        // Implementing ICanvasElement is what lets the registry hold a rebuilder and call its
        // Rebuild.
        c.Field("m_ToRebuild", &LayoutRebuilder::m_ToRebuild, kManagedFieldPrivate)
            .Field("m_CachedHashFromTransform", &LayoutRebuilder::m_CachedHashFromTransform, kManagedFieldPrivate)
            .Method("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild)
            .Method("ReapplyDrivenProperties", &LayoutRebuilder::ReapplyDrivenProperties)
            .VirtualMethod(UI_VIRTUAL(LayoutRebuilder, Rebuild))
            .VirtualMethod(UI_VIRTUAL(LayoutRebuilder, get_transform))
            .VirtualMethod(UI_VIRTUAL(LayoutRebuilder, IsDestroyed))
            .VirtualMethod(UI_VIRTUAL(LayoutRebuilder, ToString))
            .VirtualMethod(UI_VIRTUAL(LayoutRebuilder, GetHashCode))
            .Implements<ICanvasElement>();
    });

ManagedClassRegistration<LayoutUtility> s_LayoutUtility(kUIImageName, kUINamespace, "LayoutUtility",
                                                        [](ManagedClassBuilder<LayoutUtility>& c) {
                                                            // Registers the single-value queries only.
                                                            // GetLayoutProperty and GetSizes are not registered
                                                            // here and serve C++ callers.
                                                            c.Method("GetMinWidth", &LayoutUtility::GetMinWidth)
                                                                .Method("GetPreferredWidth", &LayoutUtility::GetPreferredWidth)
                                                                .Method("GetFlexibleWidth", &LayoutUtility::GetFlexibleWidth)
                                                                .Method("GetMinHeight", &LayoutUtility::GetMinHeight)
                                                                .Method("GetPreferredHeight", &LayoutUtility::GetPreferredHeight)
                                                                .Method("GetFlexibleHeight", &LayoutUtility::GetFlexibleHeight)
                                                                .Method("GetMinSize", &LayoutUtility::GetMinSize)
                                                                .Method("GetPreferredSize", &LayoutUtility::GetPreferredSize)
                                                                .Method("GetFlexibleSize", &LayoutUtility::GetFlexibleSize);
                                                        });

ManagedClassRegistration<LayoutElement, EventSystems::UIBehaviour> s_LayoutElement(
    kUIImageName, kUINamespace, "LayoutElement", [](ManagedClassBuilder<LayoutElement>& c) {
        // The size fields start at -1, which the size queries reject, so a newly added element
        // overrides nothing until a field is set to 0 or more.
        c.Field("m_IgnoreLayout", &LayoutElement::m_IgnoreLayout, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_MinWidth", &LayoutElement::m_MinWidth, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_MinHeight", &LayoutElement::m_MinHeight, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_PreferredWidth", &LayoutElement::m_PreferredWidth, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_PreferredHeight", &LayoutElement::m_PreferredHeight, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FlexibleWidth", &LayoutElement::m_FlexibleWidth, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_FlexibleHeight", &LayoutElement::m_FlexibleHeight, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .VirtualMethod(UI_VIRTUAL(LayoutElement, OnEnable))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, OnDisable))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, OnBeforeTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, OnTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, OnDidApplyAnimationProperties))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_ignoreLayout))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_ignoreLayout))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, CalculateLayoutInputHorizontal))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, CalculateLayoutInputVertical))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_minWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_minWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_minHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_minHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_preferredWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_preferredWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_preferredHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_preferredHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_flexibleWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_flexibleWidth))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_flexibleHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, set_flexibleHeight))
            .VirtualMethod(UI_VIRTUAL(LayoutElement, get_layoutPriority))
            .Method("SetDirty", &LayoutElement::SetDirty)
            .Implements<ILayoutElement>()
            .Implements<ILayoutIgnorer>();
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(LayoutRebuilder)
