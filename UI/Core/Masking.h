// Stencil masking: a maskable graphic counts the enabled masks above it and renders with a shared
// material copy whose stencil test passes only inside all of them; a Mask flags its graphic's
// canvas renderer as a mask and tells the maskables below it when its state changes.
#pragma once

#include "UI/Core/Graphic.h"

namespace VeltoEngine
{
namespace UI
{
// Interface tags; their slots are declared only (see UI/UIVirtual.h).
struct IMask
{
    bool get_MaskEnabled();
};
struct IMaskable
{
    void ParentMaskStateChanged();
};

struct MaskableGraphic : Graphic
{
    bool m_Maskable = true;
    Ref<Material> m_MaskMaterial;
    bool m_IncludeForMasking = false;
    int32_t m_StencilValue = 0;
    bool m_ShouldRecalculate = true;

    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    Ref<Material> get_material();
    void set_material(Ref<Material> value) { Graphic::set_material(value); }
    void SetMaterialDirty();
    void ClearMaskMaterial();
    void ParentMaskStateChanged();
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();

    void UpdateInternalState();
    int32_t GetStencilForGraphic();
};

struct Mask : EventSystems::UIBehaviour
{
    bool m_ShowMaskGraphic = true;
    Ref<Material> m_RenderMaterial;
    Ref<Graphic> m_Graphic;
    Ref<RectTransform> m_RectTransform;

    Ref<Graphic> get_graphic();
    Ref<RectTransform> get_rectTransform();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    bool get_MaskEnabled() { return IsActiveOf(this) && static_cast<bool>(get_graphic()); }
    void OnSiblingGraphicEnabledDisabled() { NotifyMaskStateChanged(); }
    void OnEnable() { NotifyMaskStateChanged(); }
    void OnDisable();
    bool IsRaycastLocationValid(Vector2 sp, Ref<Object> eventCamera);
    Ref<Material> GetModifiedMaterial(Ref<Material> baseMaterial);
    void ClearCachedMaterial();
    void NotifyMaskStateChanged();
};

struct StencilMaterial
{
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilID);
    static void Remove(Ref<Material> customMat);
    // The entries alive, for tests: the count of the copy, 0 when it is not one.
    static int32_t CountOf(Ref<Material> customMat);
};

// The names the UI shaders give their stencil and colour-mask properties.
#define kStencilProperty "_Stencil"
#define kStencilCompProperty "_StencilComp"
#define kColorMaskProperty "_ColorMask"
} // namespace UI
} // namespace VeltoEngine
