/*
 * Clips graphics to the masks above them by giving them stencil copies of their materials, and
 * gives each mask's own graphic a private copy that shows or hides its colours. A maskable graphic
 * counts the enabled masks among its ancestors, turns that depth into a stencil id, and takes the
 * matching copy from a table shared by all graphics. The table counts its users, so a copy taken
 * must be given back once. When a mask's state changes, it notifies the maskable components below
 * it, which then work out their masking afresh. The end of the code registers the types with the
 * managed runtime.
 */
#include "UI/Core/Masking.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "ScriptApi/Application/Application.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"
#include "UI/Utility/Misc.h"
#include "UI/Utility/SetPropertyUtility.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
// Goes through Object::op_Equality instead of testing the reference, so what counts as null is
// decided there and can differ from a plain pointer test.
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// Components found by interface are held as plain component references. These two callers reach
// the interface method on them, whichever class implements it.
auto s_MaskEnabled = UI_VIRTUAL_CALL(IMask, get_MaskEnabled);
auto s_ParentMaskStateChanged = UI_VIRTUAL_CALL(IMaskable, ParentMaskStateChanged);

std::string NameOf(const Ref<Object>& object) { return ManagedStringToCpp(object->get_name().Get()).c_str(); }

// The entries (base, copy, count, stencil id) side by side; the materials in managed lists so
// the collector sees them.
Ref<System::Collections::Generic::List<Ref<Material>>> s_Bases, s_Customs;
// Plain numbers need no tracing by the collector, so native vectors will do. Index i must mean the
// same entry here and in the two lists: adding or removing touches all four.
std::vector<int32_t> s_Counts, s_IDs;

// The lists are made by the first Add that needs them. Code that can run earlier, such as Remove
// and CountOf, has to check s_Customs for null.
void EnsureEntries()
{
    if (s_Bases)
        return;
    s_Bases = ManagedNew<System::Collections::Generic::List<Ref<Material>>>();
    s_Customs = ManagedNew<System::Collections::Generic::List<Ref<Material>>>();
}

// Materials already warned about for lacking the stencil property: once per material.
std::vector<int32_t>& WarnedMaterials()
{
    static std::vector<int32_t> s_Warned;
    return s_Warned;
}
} // namespace

// Returns the copy for this base and id, or null when no masking applies, in which case the caller
// stays with its own material. Each call that returns a copy adds one user and has to be matched
// by one Remove.
Ref<Material> StencilMaterial::Add(Ref<Material> baseMat, int32_t stencilID)
{
    if (stencilID <= 0 || !Alive(baseMat))
        return nullptr;
    if (!baseMat->HasProperty(ManagedStringNew(kStencilProperty)))
    {
        std::vector<int32_t>& warned = WarnedMaterials();
        const int32_t id = baseMat->GetInstanceID();
        // Only the warning is limited to once per material; the null result comes back on each
        // call.
        if (std::find(warned.begin(), warned.end(), id) == warned.end())
        {
            warned.push_back(id);
            const std::string text = "Material " + NameOf(baseMat) +
                                     " doesn't have stencil properties, so masking cannot apply to it";
            Debug::LogWarning(ManagedStringNew(text.c_str()), baseMat);
        }
        return nullptr;
    }
    EnsureEntries();
    for (int32_t i = 0; i < s_Bases->get_Count(); ++i)
        if (Object::op_Equality((*s_Bases)[i], baseMat) && s_IDs[i] == stencilID)
        {
            ++s_Counts[i];
            return (*s_Customs)[i];
        }
    Ref<Material> custom = ManagedNew<Material>(baseMat);
    const std::string name = "Stencil Id:" + std::to_string(stencilID) + ", " + NameOf(baseMat) + " (Clone)";
    custom->set_name(ManagedStringNew(name.c_str()));
    custom->set_hideFlags(HideFlags(61));
    // The comparison is optional, so a shader without it still gets its id. The id's own property
    // was checked at the top.
    if (baseMat->HasProperty(ManagedStringNew(kStencilCompProperty)))
        custom->SetInt(ManagedStringNew(kStencilCompProperty), 3);
    custom->SetInt(ManagedStringNew(kStencilProperty), stencilID);
    s_Bases->Add(baseMat);
    s_Customs->Add(custom);
    // The new entry starts with one user, the caller.
    s_Counts.push_back(1);
    s_IDs.push_back(stencilID);
    return custom;
}

// Null, a dead material and one that is not in the table are all ignored, so callers may pass
// whatever they hold.
void StencilMaterial::Remove(Ref<Material> customMat)
{
    if (!Alive(customMat) || !s_Customs)
        return;
    for (int32_t i = 0; i < s_Customs->get_Count(); ++i)
    {
        // Compared by identity, since only the exact copy handed out by Add is a key here.
        if ((*s_Customs)[i].Get() != customMat.Get())
            continue;
        if (--s_Counts[i] == 0)
        {
            Misc::DestroyImmediate(customMat);
            // The same index leaves all four containers together. customMat is the function's own
            // reference, so removing the list's entry does not end it.
            s_Bases->RemoveAt(i);
            s_Customs->RemoveAt(i);
            s_Counts.erase(s_Counts.begin() + i);
            s_IDs.erase(s_IDs.begin() + i);
        }
        // Leaving here matters after a removal, because the later entries have moved down by one.
        // A copy has only one entry, so there is nothing more to find.
        return;
    }
}

int32_t StencilMaterial::CountOf(Ref<Material> customMat)
{
    if (s_Customs)
        for (int32_t i = 0; i < s_Customs->get_Count(); ++i)
            if ((*s_Customs)[i].Get() == customMat.Get())
                return s_Counts[i];
    return 0;
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    MaterialDirty(this);
}

// Works only when the flag is set, so get_material can call it each time at little cost. Anything
// that may change the masks above the graphic has to set m_ShouldRecalculate.
void MaskableGraphic::UpdateInternalState()
{
    if (!m_ShouldRecalculate)
        return;
    m_StencilValue = GetStencilForGraphic();
    m_IncludeForMasking = false;
    if (m_Maskable)
    {
        Ref<ComponentList> components = ComponentListPool::Get();
        // The walk starts at the parent, so a mask on the graphic's own object does not mask that
        // graphic.
        for (Ref<Transform> t = get_transform()->get_parent(); Alive(t); t = t->get_parent())
        {
            GetInterfaceComponents<IMask>(t->get_gameObject(), components);
            const bool found = components->get_Count() > 0;
            // Cleared before the loop can break, so the list goes back to the pool empty on either
            // path.
            components->Clear();
            if (found)
            {
                m_IncludeForMasking = true;
                break;
            }
        }
        ComponentListPool::Release(components);
    }
    m_ShouldRecalculate = false;
}

// Walks up to the root and counts ancestors with an enabled mask, from 0 to 8. Several masks on
// one object count once, because the inner loop stops at the first enabled one.
int32_t MaskableGraphic::GetStencilForGraphic()
{
    int32_t depth = 0;
    Ref<ComponentList> components = ComponentListPool::Get();
    for (Ref<Transform> t = get_transform()->get_parent(); Alive(t); t = t->get_parent())
    {
        GetInterfaceComponents<IMask>(t->get_gameObject(), components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            if (s_MaskEnabled((*components)[i]))
            {
                // Depth 8 gives the id (1 << 8) - 1 = 255, the largest that fits in eight bits;
                // deeper nesting shares it.
                depth = std::min(depth + 1, 8);
                break;
            }
        components->Clear();
    }
    ComponentListPool::Release(components);
    return depth;
}

Ref<Material> MaskableGraphic::get_material()
{
    UpdateInternalState();
    if (m_IncludeForMasking)
    {
        // One bit per level: depth 1 gives id 1, depth 2 gives 3, depth 3 gives 7. Depth 0 gives
        // 0, for which Add returns null, so a graphic under disabled masks falls through to its
        // plain material. The copy is kept in the field, so asking again does not raise its count.
        if (!Alive(m_MaskMaterial))
            m_MaskMaterial = StencilMaterial::Add(Graphic::get_material(), (1 << m_StencilValue) - 1);
        if (m_MaskMaterial)
            return m_MaskMaterial;
    }
    return Graphic::get_material();
}

// A changed material makes the held copy stale, since it was made from the old base. Dropping it
// lets the next get_material take one for the current base.
void MaskableGraphic::SetMaterialDirty()
{
    Graphic::SetMaterialDirty();
    ClearMaskMaterial();
}

void MaskableGraphic::ClearMaskMaterial()
{
    StencilMaterial::Remove(m_MaskMaterial);
    // Cleared together with the release, so a second call has nothing to give back and the count
    // is not lowered twice.
    m_MaskMaterial = nullptr;
}

void MaskableGraphic::ParentMaskStateChanged()
{
    // Set before the graphic is marked dirty, so a rebuild that follows sees that the depth must
    // be counted again.
    m_ShouldRecalculate = true;
    MaterialDirty(this);
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculate = true;
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    // A disabled graphic gives its copy back, so the table can destroy copies that no enabled
    // graphic uses.
    ClearMaskMaterial();
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // The new ancestors may hold other masks, so both the depth and the inclusion must be worked
    // out again.
    m_ShouldRecalculate = true;
}

Ref<Graphic> Mask::get_graphic()
{
    // Looked up again when the cached graphic is gone, so a graphic replaced on the same object is
    // found.
    if (!Alive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

Ref<RectTransform> Mask::get_rectTransform()
{
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (value == m_ShowMaskGraphic)
        return;
    m_ShowMaskGraphic = value;
    // Only the mask's own graphic needs a new material here; the stencil ids of the children do
    // not depend on whether it is visible.
    if (Alive(get_graphic()))
        Graphic::MaterialDirty(get_graphic().Get());
}

void Mask::OnDisable()
{
    ClearCachedMaterial();
    NotifyMaskStateChanged();
}

// Tests the rectangle alone. The shape that the graphic's sprite cuts out plays no part in
// raycasts here.
bool Mask::IsRaycastLocationValid(Vector2 sp, Ref<Object> eventCamera)
{
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

Ref<Material> Mask::GetModifiedMaterial(Ref<Material> baseMaterial)
{
    // The previous copy is destroyed first, so a material returned by an earlier call must not be
    // used after this one.
    ClearCachedMaterial();
    // Without a base material there is nothing to copy: the graphic draws with none.
    if (!IsActiveOf(this) || !Alive(baseMaterial))
        return baseMaterial;
    // Unlike the stencil copies, this one belongs to this mask alone and is not counted;
    // ClearCachedMaterial destroys it.
    Ref<Material> copy = ManagedNew<Material>(baseMaterial);
    const std::string name = "Mask Material (" + NameOf(baseMaterial) + ")";
    copy->set_name(ManagedStringNew(name.c_str()));
    copy->set_hideFlags(HideFlags(61));
    m_RenderMaterial = copy;
    if (copy->HasProperty(ManagedStringNew(kColorMaskProperty)))
        copy->SetInt(ManagedStringNew(kColorMaskProperty), m_ShowMaskGraphic ? 15 : 0);
    else
    {
        const std::string text = "Material " + NameOf(baseMaterial) + " doesn't have a color mask property, so the mask graphic stays visible";
        // Without the property the copy is still returned and drawn with, and the warning comes on
        // each such call.
        Debug::LogWarning(ManagedStringNew(text.c_str()), baseMaterial);
    }
    return m_RenderMaterial;
}

void Mask::ClearCachedMaterial()
{
    if (m_RenderMaterial)
        Misc::DestroyImmediate(m_RenderMaterial);
    m_RenderMaterial = nullptr;
}

void Mask::NotifyMaskStateChanged()
{
    Ref<Graphic> graphic = get_graphic();
    if (Alive(graphic))
    {
        // The renderer is told first whether it still acts as a mask, then the graphic's material
        // is renewed to match.
        graphic->get_canvasRenderer()->set_isMask(IsActiveOf(this));
        Graphic::MaterialDirty(graphic.Get());
    }
    Ref<ComponentList> components = ComponentListPool::Get();
    Ref<GameObject> self = get_gameObject();
    GetInterfaceComponentsInChildren<IMaskable>(self, components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Ref<Component> component = (*components)[i];
        // The search also returns components on the mask's own object. They are skipped because a
        // graphic's masking depends on its ancestors only, and the mask's own graphic was handled
        // above.
        if (!component || component->get_gameObject().Get() == self.Get())
            continue;
        s_ParentMaskStateChanged(component);
    }
    ComponentListPool::Release(components);
}

namespace
{
ManagedInterfaceRegistration<IMask> s_IMask(kUIImageName, kUINamespace, "IMask", [](ManagedClassBuilder<IMask>& c) {
    c.UI_ABSTRACT(IMask, get_MaskEnabled);
});
ManagedInterfaceRegistration<IMaskable> s_IMaskable(kUIImageName, kUINamespace, "IMaskable",
                                                    [](ManagedClassBuilder<IMaskable>& c) {
                                                        c.UI_ABSTRACT(IMaskable, ParentMaskStateChanged);
                                                    });
ManagedClassRegistration<MaskableGraphic, Graphic> s_MaskableGraphic(
    kUIImageName, kUINamespace, "MaskableGraphic", [](ManagedClassBuilder<MaskableGraphic>& c) {
        // Only m_Maskable is stored. The other fields are derived from the hierarchy at run time
        // and are marked as not serialized, so a loaded graphic works them out anew.
        c.Field("m_Maskable", &MaskableGraphic::m_Maskable, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Field("m_MaskMaterial", &MaskableGraphic::m_MaskMaterial, kManagedFieldFamily | kManagedFieldNotSerialized)
            .Field("m_IncludeForMasking", &MaskableGraphic::m_IncludeForMasking, kManagedFieldFamily | kManagedFieldNotSerialized)
            .Field("m_StencilValue", &MaskableGraphic::m_StencilValue, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ShouldRecalculate", &MaskableGraphic::m_ShouldRecalculate, kManagedFieldFamily | kManagedFieldNotSerialized)
            .Method("get_maskable", &MaskableGraphic::get_maskable)
            .Method("set_maskable", &MaskableGraphic::set_maskable)
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, get_material))
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, set_material))
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, SetMaterialDirty))
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, OnEnable))
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, OnDisable))
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, OnTransformParentChanged))
            .Method("ClearMaskMaterial", &MaskableGraphic::ClearMaskMaterial)
            .VirtualMethod(UI_VIRTUAL(MaskableGraphic, ParentMaskStateChanged))
            .Implements<IMaskable>();
    },
    kManagedClassAbstract);
// The former name lets data saved with m_ShowGraphic load into m_ShowMaskGraphic. The render
// material and the two cached components are left out of stored data, as they can be made or found
// again.
ManagedClassRegistration<Mask, EventSystems::UIBehaviour> s_Mask(
    kUIImageName, kUINamespace, "Mask", [](ManagedClassBuilder<Mask>& c) {
        c.Attribute<ExecuteInEditMode>()
            .Field("m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic, kManagedFieldPrivate)
            .Attribute<SerializeField>()
            .Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(), FormerName("m_ShowGraphic"))
            .Field("m_RenderMaterial", &Mask::m_RenderMaterial, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_Graphic", &Mask::m_Graphic, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_RectTransform", &Mask::m_RectTransform, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_graphic", &Mask::get_graphic)
            .Method("get_rectTransform", &Mask::get_rectTransform)
            .Method("get_showMaskGraphic", &Mask::get_showMaskGraphic)
            .Method("set_showMaskGraphic", &Mask::set_showMaskGraphic)
            .VirtualMethod(UI_VIRTUAL(Mask, get_MaskEnabled))
            .VirtualMethod(UI_VIRTUAL(Mask, OnSiblingGraphicEnabledDisabled))
            .VirtualMethod(UI_VIRTUAL(Mask, OnEnable))
            .VirtualMethod(UI_VIRTUAL(Mask, OnDisable))
            .VirtualMethod(UI_VIRTUAL(Mask, IsRaycastLocationValid))
            .VirtualMethod(UI_VIRTUAL(Mask, GetModifiedMaterial))
            .Implements<IGraphicEnabledDisabled>()
            .Implements<IMask>()
            .Implements<ICanvasRaycastFilter>()
            .Implements<IMaterialModifier>();
    });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Masking)
