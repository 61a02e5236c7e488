/*
 * Turns property changes on a UI graphic into deferred rebuilds. Setters and lifecycle events end
 * in the SetXxxDirty methods, which raise a flag where one exists, queue the work and call
 * listeners; Rebuild later answers the flags by sending vertices and material to the canvas
 * renderer. The cached canvas ties a graphic to GraphicRegistry, so registration has to follow
 * each change of that cache. Overridable steps go through dispatch callers instead of plain C++
 * calls, and the registrations at the end supply the managed class and interfaces those callers
 * work with.
 */
#include "UI/Core/Graphic.h"

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
// Goes through the object equality operator against an empty reference, so the engine's own
// equality decides and not a bare pointer test.
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// Dispatch callers for the overridable slots. The methods are not C++ virtuals, so calling
// SetAllDirty() directly would run the body in this class even when the object's class overrides
// it.
auto s_SetAllDirty = UI_VIRTUAL_CALL(Graphic, SetAllDirty);
auto s_SetLayoutDirty = UI_VIRTUAL_CALL(Graphic, SetLayoutDirty);
auto s_SetVerticesDirty = UI_VIRTUAL_CALL(Graphic, SetVerticesDirty);
auto s_SetMaterialDirty = UI_VIRTUAL_CALL(Graphic, SetMaterialDirty);
auto s_GetMaterial = UI_VIRTUAL_CALL(Graphic, get_material);
auto s_GetDefaultMaterial = UI_VIRTUAL_CALL(Graphic, get_defaultMaterial);
auto s_GetMaterialForRendering = UI_VIRTUAL_CALL(Graphic, get_materialForRendering);
auto s_GetMainTexture = UI_VIRTUAL_CALL(Graphic, get_mainTexture);
auto s_UpdateGeometry = UI_VIRTUAL_CALL(Graphic, UpdateGeometry);
auto s_UpdateMaterial = UI_VIRTUAL_CALL(Graphic, UpdateMaterial);
auto s_OnFillVBO = UI_VIRTUAL_CALL(Graphic, OnFillVBO);
// These slots belong to interfaces that declare no body, so a caller like this is the way to reach
// the component's implementation.
auto s_ModifyVertices = UI_VIRTUAL_CALL(IVertexModifier, ModifyVertices);
auto s_GetModifiedMaterial = UI_VIRTUAL_CALL(IMaterialModifier, GetModifiedMaterial);
auto s_OnSiblingGraphicEnabledDisabled = UI_VIRTUAL_CALL(IGraphicEnabledDisabled, OnSiblingGraphicEnabledDisabled);
auto s_IsRaycastLocationValid = UI_VIRTUAL_CALL(ICanvasRaycastFilter, IsRaycastLocationValid);

// The callback fields start out null, and a graphic without listeners leaves them so; hence the
// test before the call.
void CallIfSet(const Ref<Events::VeltoAction>& action)
{
    if (action)
        ManagedDelegateCall(Ref<System::Delegate>(action));
}

// Delegates are immutable, so the result is a separate value that the caller has to store back
// into its field. The cast is unchecked: both inputs must be VeltoAction delegates.
Ref<Events::VeltoAction> Combine(const Ref<Events::VeltoAction>& a, const Ref<Events::VeltoAction>& b)
{
    return static_cast<Events::VeltoAction*>(ManagedDelegateCombine(a.Get(), b.Get()));
}
Ref<Events::VeltoAction> Remove(const Ref<Events::VeltoAction>& a, const Ref<Events::VeltoAction>& b)
{
    return static_cast<Events::VeltoAction*>(ManagedDelegateRemove(a.Get(), b.Get()));
}
} // namespace

// Static entry points taking the object, for use here and by other code that needs the override to
// run. Call these, not the member of similar name, whenever a derived class may have its own
// version.
void Graphic::AllDirty(ManagedObject* graphic) { s_SetAllDirty(graphic); }
void Graphic::LayoutDirty(ManagedObject* graphic) { s_SetLayoutDirty(graphic); }
void Graphic::VerticesDirty(ManagedObject* graphic) { s_SetVerticesDirty(graphic); }
void Graphic::MaterialDirty(ManagedObject* graphic) { s_SetMaterialDirty(graphic); }
Ref<Material> Graphic::MaterialOf(ManagedObject* graphic) { return s_GetMaterial(graphic); }
Ref<Material> Graphic::MaterialForRenderingOf(ManagedObject* graphic) { return s_GetMaterialForRendering(graphic); }
Ref<Texture> Graphic::MainTextureOf(ManagedObject* graphic) { return s_GetMainTexture(graphic); }

// Gives the tween runner its host component at construction, ahead of the StartTween call in
// CrossFadeColor.
Graphic::Graphic() { m_ColorTweenRunner.Init(Ref<MonoBehaviour>(this)); }

// The pool is built on first use and shared by all graphics. One hook guarantees room for 300
// vertices, the other empties the list; UpdateGeometry fills its list without clearing it and so
// depends on that.
ObjectPool<VertexList>& Graphic::VboPool()
{
    static ObjectPool<VertexList> s_VboPool(
        [](Ref<VertexList>& list) {
            // Capacity only grows here: a list that has already reached 1000 keeps its storage,
            // while one at 4 is raised to 300 to avoid repeated growth during a fill.
            if (list->get_Capacity() < 300)
                list->Reserve(300);
        },
        [](Ref<VertexList>& list) { list->Clear(); });
    return s_VboPool;
}

void Graphic::set_color(Color value)
{
    // The colour is written into each vertex by OnFillVBO, so a change needs new vertices but no
    // new material. When SetColor reports no change, nothing is queued.
    if (SetPropertyUtility::SetColor(m_Color, value))
        VerticesDirty(this);
}

int32_t Graphic::get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }

Ref<RectTransform> Graphic::get_rectTransform()
{
    // Looked up once and then kept. Unlike the canvas and renderer caches, this one tests only for
    // a null reference.
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

// Searches the parents only when the cached canvas is missing. The result can still be empty when
// no canvas is found, which is why the pixel adjustment methods test it again.
Ref<Canvas> Graphic::get_canvas()
{
    if (!Alive(m_Canvas))
        CacheCanvas();
    return m_Canvas;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    return m_CanvasRenderer;
}

// One static material serves all graphics and is fetched again if the cached one is no longer
// alive.
Ref<Material> Graphic::get_defaultGraphicMaterial()
{
    if (!Alive(s_DefaultUI))
        s_DefaultUI = CastObject<Material>(Canvas::GetDefaultCanvasMaterial());
    return s_DefaultUI;
}

Ref<Material> Graphic::get_material()
{
    if (Alive(m_Material))
        return m_Material;
    // Dispatched, so a derived class can supply its own default without overriding this getter.
    return s_GetDefaultMaterial(this);
}

void Graphic::set_material(Ref<Material> value)
{
    // Compares with the stored override, not with the effective material. Setting null on a
    // graphic that has none does nothing; setting null over a real material brings the default
    // back.
    if (Object::op_Equality(m_Material, value))
        return;
    // Stored before the dirty call, because that call can run listeners that read the material.
    m_Material = value;
    MaterialDirty(this);
}

// Passes the material through each modifier on this game object in list order, each receiving the
// previous result: with base M and modifiers A then B, the outcome is B(A(M)). It is computed anew
// on each call and never written back to m_Material.
Ref<Material> Graphic::get_materialForRendering()
{
    Ref<ComponentList> components = ComponentListPool::Get();
    GetInterfaceComponents<IMaterialModifier>(get_gameObject(), components);
    Ref<Material> current = MaterialOf(this);
    for (int32_t i = 0; i < components->get_Count(); ++i)
        current = s_GetModifiedMaterial((*components)[i], current);
    ComponentListPool::Release(components);
    return current;
}

void Graphic::SetAllDirty()
{
    LayoutDirty(this);
    VerticesDirty(this);
    MaterialDirty(this);
}

// Layout has no flag of its own; the request goes straight to LayoutRebuilder. Requests on an
// inactive graphic are dropped, and OnEnable makes up for that by dirtying everything.
void Graphic::SetLayoutDirty()
{
    if (!IsActiveOf(this))
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    CallIfSet(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirty()
{
    if (!IsActiveOf(this))
        return;
    // Registration says only that some rebuild is due; this flag tells Rebuild that the vertices
    // are the part to redo. It is set before listeners run, so they see the graphic already
    // marked.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    CallIfSet(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty()
{
    if (!IsActiveOf(this))
        return;
    // Kept apart from the vertex flag so that a material change does not regenerate geometry, and
    // the reverse.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    CallIfSet(m_OnDirtyMaterialCallback);
}

void Graphic::OnEnable()
{
    // Refreshes the cache even if a canvas is already held, since the parents may have changed
    // while the graphic was disabled. Registration on the next line then uses the current canvas.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    // The shared white texture is what get_mainTexture returns by default, so it has to exist
    // before a material rebuild asks for it.
    if (!Alive(s_WhiteTexture))
        s_WhiteTexture = Texture2D::get_whiteTexture();
    AllDirty(this);
    SendGraphicEnabledDisabled();
}

void Graphic::OnDisable()
{
    // Uses the canvas the graphic was registered under, then withdraws any queued rebuild so that
    // a disabled graphic is not rebuilt later.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    // Emptying the renderer takes the old geometry off screen; the renderer may already be gone,
    // hence the test.
    if (Alive(get_canvasRenderer()))
        get_canvasRenderer()->Clear();
    // Calls the rebuilder directly because SetLayoutDirty returns early for an inactive graphic.
    // The layout callback is therefore not invoked here.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    SendGraphicEnabledDisabled();
}

// A new size changes the corners written by OnFillVBO, so the vertices are always marked here.
// Layout is marked only outside a layout pass, otherwise the pass would keep requesting itself.
void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    VerticesDirty(this);
    // Inside a layout pass the layout is what resized us.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutDirty(this);
}

// Runs while the old parent is still in place: the graphic leaves the old canvas and the old
// surroundings get a layout request. OnTransformParentChanged completes the move.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    if (!IsActiveOf(this))
        return;
    // The cache must be refreshed before registering, or the graphic would be registered under the
    // canvas it has just left.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    AllDirty(this);
}

void Graphic::OnCanvasHierarchyChanged()
{
    if (!IsActiveOf(this))
        return;
    // Saved before CacheCanvas overwrites the field, since unregistering needs the old canvas. If
    // the canvas is the same, registration is left alone.
    Ref<Canvas> previous = m_Canvas;
    CacheCanvas();
    if (Object::op_Inequality(previous, m_Canvas))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(previous, this);
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

// Takes the first canvas the parent search returns. When the search finds none, m_Canvas keeps its
// earlier value; it is not reset to null.
void Graphic::CacheCanvas()
{
    Ref<CanvasListPool::ListType> list = CanvasListPool::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, list);
    if (list->get_Count() > 0)
        m_Canvas = (*list)[0];
    CanvasListPool::Release(list);
}

// Sends the same argument-free message on enable and disable, so a receiver must inspect the state
// itself to tell which happened. The list comes from the pool and goes back after the loop.
void Graphic::SendGraphicEnabledDisabled()
{
    Ref<ComponentList> components = ComponentListPool::Get();
    GetInterfaceComponents<IGraphicEnabledDisabled>(get_gameObject(), components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
        s_OnSiblingGraphicEnabledDisabled((*components)[i]);
    ComponentListPool::Release(components);
}

// Acts in the PreRender phase alone and ignores the other phases. Each flag is handled separately
// and cleared after its update returns; with neither set, the call does nothing.
void Graphic::Rebuild(CanvasUpdate update)
{
    if (update != CanvasUpdate::PreRender)
        return;
    if (m_VertsDirty)
    {
        s_UpdateGeometry(this);
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        s_UpdateMaterial(this);
        m_MaterialDirty = false;
    }
}

// Fills a pooled list, lets the modifiers edit it, then uploads it. The order matters: modifiers
// need the finished base vertices, and the list may go back to the pool only after SetVertices has
// read it.
void Graphic::UpdateGeometry()
{
    Ref<VertexList> vbo = VboPool().Get();
    Ref<RectTransform> rect = get_rectTransform();
    if (rect)
    {
        const Rect r = rect->get_rect();
        // A negative width or height skips the fill but not the upload, so the renderer receives
        // an empty list in place of its old vertices. A size of exactly zero still passes.
        if (r.get_width() >= 0 && r.get_height() >= 0)
            s_OnFillVBO(this, vbo);
    }
    Ref<GameObject> gameObject = get_gameObject();
    // Most graphics have no modifier: the first-match lookup says so without a list.
    if (gameObject->GetComponent(TypeOf<IVertexModifier>()))
    {
        Ref<ComponentList> components = ComponentListPool::Get();
        GetInterfaceComponents<IVertexModifier>(gameObject, components);
        // Modifiers share one list, so each sees the edits of those before it.
        for (int32_t i = 0; i < components->get_Count(); ++i)
            s_ModifyVertices((*components)[i], vbo);
        ComponentListPool::Release(components);
    }
    get_canvasRenderer()->SetVertices(vbo);
    VboPool().Release(vbo);
}

// Both values are read through dispatch, so overrides of the rendering material and main texture
// take effect. If the graphic has become inactive since it was queued, the renderer is left as it
// is.
void Graphic::UpdateMaterial()
{
    if (IsActiveOf(this))
        get_canvasRenderer()->SetMaterial(MaterialForRenderingOf(this), MainTextureOf(this));
}

// Appends one quad, starting at the minimum corner and going up, across and down. A rect at (-50,
// -25) sized 100 by 50 gives (-50, -25), (-50, 25), (50, 25), (50, -25), with texture coordinates
// (0, 0), (0, 1), (1, 1), (1, 0).
void Graphic::OnFillVBO(Ref<VertexList> vbo)
{
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    UIVertex vertex = UIVertex::s_DefaultVertex;
    vertex.color = Color32(m_Color);
    const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}, {x1, y0, 1, 0}};
    for (const auto& corner : corners)
    {
        vertex.position = Vector3(corner[0], corner[1], 0);
        vertex.uv0 = Vector2(corner[2], corner[3]);
        vbo->Add(vertex);
    }
}

// Walks from this object up to the root and asks each raycast filter about the point. The first
// refusal ends both loops and returns false; with no filters at all the result is true.
bool Graphic::Raycast(Vector2 sp, Ref<Object> eventCamera)
{
    Ref<ComponentList> components = ComponentListPool::Get();
    bool ignoreParentGroups = false;
    bool valid = true;
    for (Ref<Transform> t = get_transform(); valid && Alive(t); t = t->get_parent())
    {
        Ref<GameObject> gameObject = t->get_gameObject();
        // Most objects hold no filter: the first-match lookup says so without a list.
        if (!gameObject->GetComponent(TypeOf<ICanvasRaycastFilter>()))
            continue;
        GetInterfaceComponents<ICanvasRaycastFilter>(gameObject, components);
        for (int32_t i = 0; i < components->get_Count() && valid; ++i)
        {
            Ref<Component> filter = (*components)[i];
            if (ManagedObject* group = ManagedObjectIsInstance(filter.Get(), ManagedClassOf<CanvasGroup>()))
            {
                // Once a group has asked to ignore its parents, groups met later are skipped, but
                // filters of other kinds are still consulted. The group that sets the flag is
                // itself still asked, on the call below.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = static_cast<CanvasGroup*>(group)->get_ignoreParentGroups();
            }
            valid = s_IsRaycastLocationValid(filter, sp, eventCamera);
        }
        // One list serves every level of the walk, so it is emptied before the next object is
        // examined.
        components->Clear();
    }
    ComponentListPool::Release(components);
    return valid;
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Ref<Canvas> canvas = get_canvas();
    // Without a live canvas, or with pixel perfection off, the point comes back unchanged.
    if (!Alive(canvas) || !canvas->get_pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

// Source of the corners in OnFillVBO. Falls back to the plain rect unless a live canvas has pixel
// perfection on.
Rect Graphic::GetPixelAdjustedRect()
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas) || !canvas->get_pixelPerfect())
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), canvas);
}

// Tweens the colour held by the canvas renderer, not m_Color. The vertices keep their colour, so a
// fade needs no geometry rebuild and get_color does not show it.
void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!Alive(renderer) || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's present colour, so a new fade begun halfway through
    // another continues from where that one had got to.
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a)
        return;
    using CoroutineTween::ColorTweenMode;
    CoroutineTween::ColorTween tween;
    tween.m_Duration = duration;
    tween.m_StartColor = current;
    tween.m_TargetColor = targetColor;
    // Both switches off has already returned above, so the last branch means alpha only: useRGB
    // true with useAlpha false gives RGB, the reverse gives Alpha.
    tween.m_TweenMode = useRGB && useAlpha ? ColorTweenMode::All : (useRGB ? ColorTweenMode::RGB : ColorTweenMode::Alpha);
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    // The method is looked up once and reused; the delegate is made per tween because it is bound
    // to this graphic's renderer.
    static const ManagedMethod* s_SetColor = ManagedClassFindMethod(ManagedClassOf<CanvasRenderer>(), "SetColor", 1);
    tween.AddOnChangedCallback(ManagedDelegateCreate(ManagedClassOf<Events::VeltoAction1>(), renderer.Get(), s_SetColor));
    m_ColorTweenRunner.StartTween(tween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // An alpha of 0.5 becomes the colour (0, 0, 0, 0.5). The zeros are only placeholders, since
    // useRGB is false and the tween therefore runs in Alpha mode.
    CrossFadeColor(CreateColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
}

// Listeners run from SetLayoutDirty, after the rebuild has been requested and only while the
// graphic is active. The vertex and material pairs below work the same way.
void Graphic::RegisterDirtyLayoutCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyLayoutCallback = Combine(m_OnDirtyLayoutCallback, action);
}
void Graphic::UnregisterDirtyLayoutCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyLayoutCallback = Remove(m_OnDirtyLayoutCallback, action);
}
void Graphic::RegisterDirtyVerticesCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyVertsCallback = Combine(m_OnDirtyVertsCallback, action);
}
void Graphic::UnregisterDirtyVerticesCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyVertsCallback = Remove(m_OnDirtyVertsCallback, action);
}
void Graphic::RegisterDirtyMaterialCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyMaterialCallback = Combine(m_OnDirtyMaterialCallback, action);
}
void Graphic::UnregisterDirtyMaterialCallback(Ref<Events::VeltoAction> action)
{
    m_OnDirtyMaterialCallback = Remove(m_OnDirtyMaterialCallback, action);
}

namespace
{
// Registered under the engine image, unlike the three interfaces below, which belong to the UI
// image.
ManagedInterfaceRegistration<ICanvasRaycastFilter> s_ICanvasRaycastFilter(
    kManagedEngineImageName, "VeltoEngine", "ICanvasRaycastFilter", [](ManagedClassBuilder<ICanvasRaycastFilter>& c) {
        c.UI_ABSTRACT(ICanvasRaycastFilter, IsRaycastLocationValid);
    });
// The canvas group is a raycast filter.
ManagedClassExtension<CanvasGroup> s_CanvasGroupFilter([](ManagedClassBuilder<CanvasGroup>& c) {
    // Raycast searches by interface, so without this a canvas group would not turn up as a filter
    // and could not block a hit.
    c.Implements<ICanvasRaycastFilter>();
});
ManagedInterfaceRegistration<IVertexModifier> s_IVertexModifier(kUIImageName, kUINamespace, "IVertexModifier",
                                                                [](ManagedClassBuilder<IVertexModifier>& c) {
                                                                    c.UI_ABSTRACT(IVertexModifier, ModifyVertices);
                                                                });
ManagedInterfaceRegistration<IMaterialModifier> s_IMaterialModifier(
    kUIImageName, kUINamespace, "IMaterialModifier", [](ManagedClassBuilder<IMaterialModifier>& c) {
        c.UI_ABSTRACT(IMaterialModifier, GetModifiedMaterial);
    });
ManagedInterfaceRegistration<IGraphicEnabledDisabled> s_IGraphicEnabledDisabled(
    kUIImageName, kUINamespace, "IGraphicEnabledDisabled", [](ManagedClassBuilder<IGraphicEnabledDisabled>& c) {
        c.UI_ABSTRACT(IGraphicEnabledDisabled, OnSiblingGraphicEnabledDisabled);
    });

// CrossFadeColor has two overloads; these types select which one each registration below takes the
// address of.
typedef void (Graphic::*CrossFade4)(Color, float, bool, bool);
typedef void (Graphic::*CrossFade5)(Color, float, bool, bool, bool);
ManagedClassRegistration<Graphic, EventSystems::UIBehaviour> s_Graphic(
    kUIImageName, kUINamespace, "Graphic", [](ManagedClassBuilder<Graphic>& c) {
        // Attributes ahead of the first field describe the class, later ones the field just before
        // them. Overridable operations must stay VirtualMethod entries for the dispatch callers to
        // reach overrides. The quoted names are the managed ones and can differ from the C++
        // member, as m_CanvasRender does; the caches, dirty flags and callbacks are marked as not
        // serialized.
        c.Attribute<DisallowMultipleComponent>()
            .Attribute<ExecuteInEditMode>()
            .Field("m_Material", &Graphic::m_Material, kManagedFieldFamily)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), FormerName("m_Mat"))
            .Field("m_Color", &Graphic::m_Color, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_RectTransform", &Graphic::m_RectTransform, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_CanvasRender", &Graphic::m_CanvasRenderer, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Canvas", &Graphic::m_Canvas, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_VertsDirty", &Graphic::m_VertsDirty, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_MaterialDirty", &Graphic::m_MaterialDirty, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_OnDirtyLayoutCallback", &Graphic::m_OnDirtyLayoutCallback, kManagedFieldFamily | kManagedFieldNotSerialized)
            .Field("m_OnDirtyVertsCallback", &Graphic::m_OnDirtyVertsCallback, kManagedFieldFamily | kManagedFieldNotSerialized)
            .Field("m_OnDirtyMaterialCallback", &Graphic::m_OnDirtyMaterialCallback,
                   kManagedFieldFamily | kManagedFieldNotSerialized)
            .StaticField("s_DefaultUI", &Graphic::s_DefaultUI)
            .StaticField("s_WhiteTexture", &Graphic::s_WhiteTexture)
            .Method("get_color", &Graphic::get_color)
            .Method("set_color", &Graphic::set_color)
            .Method("get_depth", &Graphic::get_depth)
            .Method("get_rectTransform", &Graphic::get_rectTransform)
            .Method("get_canvas", &Graphic::get_canvas)
            .Method("get_canvasRenderer", &Graphic::get_canvasRenderer)
            .Method("get_defaultGraphicMaterial", &Graphic::get_defaultGraphicMaterial)
            .VirtualMethod(UI_VIRTUAL(Graphic, SetAllDirty))
            .VirtualMethod(UI_VIRTUAL(Graphic, SetLayoutDirty))
            .VirtualMethod(UI_VIRTUAL(Graphic, SetVerticesDirty))
            .VirtualMethod(UI_VIRTUAL(Graphic, SetMaterialDirty))
            .VirtualMethod(UI_VIRTUAL(Graphic, get_defaultMaterial))
            .VirtualMethod(UI_VIRTUAL(Graphic, get_material))
            .VirtualMethod(UI_VIRTUAL(Graphic, set_material))
            .VirtualMethod(UI_VIRTUAL(Graphic, get_materialForRendering))
            .VirtualMethod(UI_VIRTUAL(Graphic, get_mainTexture))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnEnable))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnDisable))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnRectTransformDimensionsChange))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnBeforeTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnDidApplyAnimationProperties))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnCanvasHierarchyChanged))
            .VirtualMethod(UI_VIRTUAL(Graphic, Rebuild))
            .VirtualMethod(UI_VIRTUAL(Graphic, UpdateGeometry))
            .VirtualMethod(UI_VIRTUAL(Graphic, UpdateMaterial))
            .VirtualMethod(UI_VIRTUAL(Graphic, OnFillVBO))
            .VirtualMethod(UI_VIRTUAL(Graphic, SetNativeSize))
            .VirtualMethod(UI_VIRTUAL(Graphic, Raycast))
            .Method("PixelAdjustPoint", &Graphic::PixelAdjustPoint)
            .Method("GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect)
            .Method("CrossFadeColor", static_cast<CrossFade4>(&Graphic::CrossFadeColor))
            .Method("CrossFadeColor", static_cast<CrossFade5>(&Graphic::CrossFadeColor))
            .Method("CrossFadeAlpha", &Graphic::CrossFadeAlpha)
            .Method("CreateColorFromAlpha", &Graphic::CreateColorFromAlpha)
            .Method("RegisterDirtyLayoutCallback", &Graphic::RegisterDirtyLayoutCallback)
            .Method("UnregisterDirtyLayoutCallback", &Graphic::UnregisterDirtyLayoutCallback)
            .Method("RegisterDirtyVerticesCallback", &Graphic::RegisterDirtyVerticesCallback)
            .Method("UnregisterDirtyVerticesCallback", &Graphic::UnregisterDirtyVerticesCallback)
            .Method("RegisterDirtyMaterialCallback", &Graphic::RegisterDirtyMaterialCallback)
            .Method("UnregisterDirtyMaterialCallback", &Graphic::UnregisterDirtyMaterialCallback)
            .Implements<ICanvasElement>();
    },
    kManagedClassAbstract);
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Graphic)
