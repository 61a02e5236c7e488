// Script API bindings of VeltoEngine.Renderer, LineRenderer and SpriteRenderer: materials (an
// instance made on first script access of a slot), bounds, sorting, line positions and sprites.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/Renderer/Renderer.h"

namespace
{
// Natives for renderers, lines and sprites: a wrapper is resolved to its engine component, and the
// call is forwarded with materials and sprites translated between wrappers, pointers and instance
// identifiers. Reading materials goes through GetAndInstantiateMaterial, while writing assigns the
// given identifiers without making copies. Bounds are written straight into memory the script side
// supplies, which is why the two box types must have equal size; this check covers the size only,
// not the order of the fields.
static_assert(sizeof(VeltoEngine::Bounds) == sizeof(AABB), "bounds cross as the engine's centre and extents");

::Renderer& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<::Renderer>(self); }

void SetEnabled(ScriptingObjectPtr self, ScriptingBool enabled) { Self(self).SetEnabled(enabled != 0); }

// Covers slot 0 only; GetMaterials does the same for the whole list. This read can change the
// renderer, since it may put an instance into the slot.
ScriptingObjectPtr GetMaterial(ScriptingObjectPtr self) { return GetScriptingObject(Self(self).GetAndInstantiateMaterial(0, false)); }
void SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    ::Renderer& renderer = Self(self);
    // Slot 0 has to exist before it is written. A renderer with no slots grows to 1, and one with
    // 3 keeps all 3, so the other materials stay.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterial(GetManagedInstanceID(material), 0);
}

ScriptingArrayPtr GetMaterials(ScriptingObjectPtr self)
{
    ::Renderer& renderer = Self(self);
    // Read once, so that the array length and the loop limit agree.
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = ScriptingArrayNew(ManagedClassOf<VeltoEngine::Material>(), count);
    // Every slot is instantiated by this loop, even if the script wants just one element of the
    // result.
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, uint64_t(i), GetScriptingObject(renderer.GetAndInstantiateMaterial(i, false)));
    return array;
}

void SetSharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    ::Renderer& renderer = Self(self);
    // Tested before the resize, so a null array raises with the renderer's slots still as they
    // were.
    if (materials == nullptr)
        RaiseNullException("%s", "material array is null");
    const int count = int(GetScriptingArrayLength(materials));
    // The array dictates the slot count, unlike in SetMaterial: two materials on a renderer with
    // four slots leave two, and an empty array leaves none. The resize comes first so that each
    // index below has its slot.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptingArrayElementRef(materials, uint64_t(i));
        // A destroyed material leaves its slot empty.
        const Object* native = ScriptingObjectToNativeOrNull<Object>(element);
        // Identifier 0 stands for no material. The slot is still written, so later materials keep
        // the same index as in the script's array.
        renderer.SetMaterial(native ? native->GetInstanceID() : 0, i);
    }
}

void GetBounds(ScriptingObjectPtr self, AABB& out)
{
    ::Renderer& renderer = Self(self);
    // The world box is worked out from the game object, so a renderer attached to none reports the
    // zero box; out is filled on both paths.
    if (const GameObject* go = renderer.GetGameObjectPtr())
        GetRendererWorldBounds(*go, out);
    else
        out = AABB::zero;
}

void SetSortingLayerName(ScriptingObjectPtr self, ManagedStringArg name) { Self(self).SetSortingLayerName(name.AsString().c_str()); }
int32_t GetSortingLayerID(ScriptingObjectPtr self) { return Self(self).GetSortingLayerID(); }
// Cut to 16 bits and then sign-extended, so a negative order survives being held in a wider or
// unsigned form: 65535 comes out as -1, while 5 stays 5.
int32_t GetSortingOrder(ScriptingObjectPtr self) { return int32_t(int16_t(Self(self).GetSortingOrder())); }

void SetVertexCount(ScriptingObjectPtr self, int32_t count) { ScriptingObjectToNative<LineRenderer>(self).SetVertexCount(count); }
// The index is forwarded without a range test here; SetVertexCount is the call that sets how many
// positions there are.
void SetPosition(ScriptingObjectPtr self, int32_t index, const Vector3f& position)
{
    ScriptingObjectToNative<LineRenderer>(self).SetPosition(index, position);
}

ScriptingObjectPtr GetSprite(ScriptingObjectPtr self)
{
    // Goes from the sprite reference to its identifier and looks the object up again, so the
    // wrapper is made for what the identifier finds now.
    return GetScriptingObject(ScriptingInstanceIDToObject(ScriptingObjectToNative<::SpriteRenderer>(self).GetSprite().GetInstanceID()));
}
void SetSpriteColor(ScriptingObjectPtr self, const ColorRGBA& color) { ScriptingObjectToNative<::SpriteRenderer>(self).SetColor(color); }
} // namespace

void RegisterBindings_Renderer()
{
    // Each entry pairs a script-side name with a native function. The names must match the script
    // declarations exactly, and the parameters must keep the same order and types.
    static const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::set_enabled", &SetEnabled),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::get_material", &GetMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::set_material", &SetMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::get_materials", &GetMaterials),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::set_sharedMaterials", &SetSharedMaterials),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::INTERNAL_get_bounds", &GetBounds),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::set_sortingLayerName", &SetSortingLayerName),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::get_sortingLayerID", &GetSortingLayerID),
        VELTO_INTERNAL_CALL("VeltoEngine.Renderer::get_sortingOrder", &GetSortingOrder),
        VELTO_INTERNAL_CALL("VeltoEngine.LineRenderer::INTERNAL_CALL_SetVertexCount", &SetVertexCount),
        VELTO_INTERNAL_CALL("VeltoEngine.LineRenderer::INTERNAL_CALL_SetPosition", &SetPosition),
        VELTO_INTERNAL_CALL("VeltoEngine.SpriteRenderer::GetSprite_INTERNAL", &GetSprite),
        VELTO_INTERNAL_CALL("VeltoEngine.SpriteRenderer::INTERNAL_set_color", &SetSpriteColor),
    };
    RegisterInternalCallList(kCalls);
}
