// The base of everything the UI draws: a colour and an optional material on a rect transform
// with a canvas renderer. Setters only mark the graphic dirty; the canvas update rebuilds its
// vertices and material into the canvas renderer. Also the sibling interfaces graphics call.
#pragma once

#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/Events/Events.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Material/Material.h"
#include "ScriptApi/Texture/Texture.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/UIBehaviour.h"
#include "UI/Utility/ColorTween.h"
#include "UI/Utility/ListPools.h"

namespace VeltoEngine
{
// The engine's raycast filter (the camera travels as an Object); declared only, see UI/UIVirtual.h.
struct ICanvasRaycastFilter
{
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Object> eventCamera);
};

namespace UI
{
typedef System::Collections::Generic::List<UIVertex> VertexList;
typedef System::Collections::Generic::List<Ref<Component>> ComponentList;

// The sibling interfaces' tags; their slots are declared only (see UI/UIVirtual.h).
struct IVertexModifier
{
    // Edits the vertices in place.
    void ModifyVertices(Ref<VertexList> vertices);
};
struct IMaterialModifier
{
    Ref<Material> GetModifiedMaterial(Ref<Material> baseMaterial);
};
struct IGraphicEnabledDisabled
{
    void OnSiblingGraphicEnabledDisabled();
};

// The components of the game object implementing the interface (enabled or not), into the list.
template<typename Interface>
void GetInterfaceComponents(Ref<GameObject> gameObject, Ref<ComponentList> results)
{
    gameObject->GetComponentsInternal(TypeOf<Interface>(), false, false, true, false, results.Get());
}
// The same, of the game object and its active descendants.
template<typename Interface>
void GetInterfaceComponentsInChildren(Ref<GameObject> gameObject, Ref<ComponentList> results)
{
    gameObject->GetComponentsInternal(TypeOf<Interface>(), false, true, false, false, results.Get());
}

struct Graphic : EventSystems::UIBehaviour
{
    Ref<Material> m_Material;
    Color m_Color = Color(1, 1, 1, 1);
    Ref<RectTransform> m_RectTransform;
    Ref<CanvasRenderer> m_CanvasRenderer;
    Ref<Canvas> m_Canvas;
    bool m_VertsDirty = false;
    bool m_MaterialDirty = false;
    Ref<Events::VeltoAction> m_OnDirtyLayoutCallback;
    Ref<Events::VeltoAction> m_OnDirtyVertsCallback;
    Ref<Events::VeltoAction> m_OnDirtyMaterialCallback;
    CoroutineTween::TweenRunner<CoroutineTween::ColorTween> m_ColorTweenRunner;

    static inline Ref<Material> s_DefaultUI;
    static inline Ref<Texture2D> s_WhiteTexture;

    Graphic();

    Color get_color() { return m_Color; }
    void set_color(Color value);
    int32_t get_depth();
    Ref<RectTransform> get_rectTransform();
    Ref<Canvas> get_canvas();
    Ref<CanvasRenderer> get_canvasRenderer();
    static Ref<Material> get_defaultGraphicMaterial();
    Ref<Material> get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    Ref<Material> get_materialForRendering();
    Ref<Texture> get_mainTexture() { return s_WhiteTexture; }

    void SetAllDirty();
    void SetLayoutDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties() { AllDirty(this); }
    void OnCanvasHierarchyChanged();

    void Rebuild(CanvasUpdate update);
    void UpdateGeometry();
    void UpdateMaterial();
    void OnFillVBO(Ref<VertexList> vbo);
    void SetNativeSize() {}
    bool Raycast(Vector2 sp, Ref<Object> eventCamera);

    Vector2 PixelAdjustPoint(Vector2 point);
    Rect GetPixelAdjustedRect();
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    static Color CreateColorFromAlpha(float alpha) { return Color(0, 0, 0, alpha); }

    void RegisterDirtyLayoutCallback(Ref<Events::VeltoAction> action);
    void UnregisterDirtyLayoutCallback(Ref<Events::VeltoAction> action);
    void RegisterDirtyVerticesCallback(Ref<Events::VeltoAction> action);
    void UnregisterDirtyVerticesCallback(Ref<Events::VeltoAction> action);
    void RegisterDirtyMaterialCallback(Ref<Events::VeltoAction> action);
    void UnregisterDirtyMaterialCallback(Ref<Events::VeltoAction> action);

    // The vertex-list pool of geometry rebuilds.
    static ObjectPool<VertexList>& VboPool();

    // The overridable operations as the object's class implements them.
    static void AllDirty(ManagedObject* graphic);
    static void LayoutDirty(ManagedObject* graphic);
    static void VerticesDirty(ManagedObject* graphic);
    static void MaterialDirty(ManagedObject* graphic);
    static Ref<Material> MaterialOf(ManagedObject* graphic);
    static Ref<Material> MaterialForRenderingOf(ManagedObject* graphic);
    static Ref<Texture> MainTextureOf(ManagedObject* graphic);

private:
    void CacheCanvas();
    void SendGraphicEnabledDisabled();
};
} // namespace UI
} // namespace VeltoEngine
