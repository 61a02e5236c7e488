// Script API: the forwarders and registrations of Renderer, LineRenderer and SpriteRenderer.
#include "ScriptApi/Renderer/Renderer.h"

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Adjacent string literals are joined, so the cell for set_enabled is named
// "VeltoEngine.Renderer::set_enabled(System.Boolean)". The compiler does not compare the function
// pointer type with the signature in the text; change the two together.
#define VELTO_RENDERER_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Renderer::" name)
VELTO_RENDERER_CALL(s_SetEnabled, void (*)(Renderer*, int32_t), "set_enabled(System.Boolean)");
VELTO_RENDERER_CALL(s_GetMaterial, ManagedObject* (*)(Renderer*), "get_material()");
VELTO_RENDERER_CALL(s_SetMaterial, void (*)(Renderer*, ManagedObject*), "set_material(VeltoEngine.Material)");
VELTO_RENDERER_CALL(s_GetMaterials, ManagedObject* (*)(Renderer*), "get_materials()");
VELTO_RENDERER_CALL(s_SetSharedMaterials, void (*)(Renderer*, ManagedObject*), "set_sharedMaterials(VeltoEngine.Material[])");
// The bounds come back through the reference parameter and not as a return value, which is why
// get_bounds passes in a local.
VELTO_RENDERER_CALL(s_GetBounds, void (*)(Renderer*, Bounds&), "INTERNAL_get_bounds(VeltoEngine.Bounds&)");
VELTO_RENDERER_CALL(s_SetSortingLayerName, void (*)(Renderer*, ManagedString*), "set_sortingLayerName(System.String)");
VELTO_RENDERER_CALL(s_GetSortingLayerID, int32_t (*)(Renderer*), "get_sortingLayerID()");
VELTO_RENDERER_CALL(s_GetSortingOrder, int32_t (*)(Renderer*), "get_sortingOrder()");
#undef VELTO_RENDERER_CALL
// Here the text names the receiver as its first parameter, while the Renderer signatures above
// leave it implicit. The C++ pointer type has the receiver first in both cases.
ManagedInternalCall<void (*)(LineRenderer*, int32_t)> s_SetVertexCount(
    "VeltoEngine.LineRenderer::INTERNAL_CALL_SetVertexCount(VeltoEngine.LineRenderer,System.Int32)");
ManagedInternalCall<void (*)(LineRenderer*, int32_t, const Vector3&)> s_SetPosition(
    "VeltoEngine.LineRenderer::INTERNAL_CALL_SetPosition(VeltoEngine.LineRenderer,System.Int32,VeltoEngine.Vector3&)");
ManagedInternalCall<ManagedObject* (*)(SpriteRenderer*)> s_GetSprite("VeltoEngine.SpriteRenderer::GetSprite_INTERNAL()");
ManagedInternalCall<void (*)(SpriteRenderer*, const Color&)> s_SetColor(
    "VeltoEngine.SpriteRenderer::INTERNAL_set_color(VeltoEngine.Color&)");

// The downcast is a static_cast with no check at run time, so T must be the class that the
// internal call really returns. A null result stays null, as for a sprite renderer without a
// sprite.
template<class T>
Ref<T> As(ManagedObject* object)
{
    return Ref<T>(static_cast<T*>(object));
}
} // namespace

// The call takes a 32-bit integer, so the flag is spelled out as 1 or 0.
void Renderer::set_enabled(bool value) { s_SetEnabled(this, value ? 1 : 0); }
Ref<Material> Renderer::get_material() { return As<Material>(s_GetMaterial(this)); }
void Renderer::set_material(Ref<Material> value) { s_SetMaterial(this, value.Get()); }
Ref<System::Array<Ref<Material>>> Renderer::get_materials() { return As<System::Array<Ref<Material>>>(s_GetMaterials(this)); }
// A null array is passed on as it is. The call beneath raises the exception for it, not this
// forwarder.
void Renderer::set_sharedMaterials(Ref<System::Array<Ref<Material>>> value) { s_SetSharedMaterials(this, value.Get()); }
Bounds Renderer::get_bounds()
{
    // The braces give the local a value before the call fills it through the reference.
    Bounds bounds{};
    s_GetBounds(this, bounds);
    return bounds;
}
void Renderer::set_sortingLayerName(Ref<ManagedString> value) { s_SetSortingLayerName(this, value.Get()); }
int32_t Renderer::get_sortingLayerID() { return s_GetSortingLayerID(this); }
int32_t Renderer::get_sortingOrder() { return s_GetSortingOrder(this); }

void LineRenderer::SetVertexCount(int32_t count) { s_SetVertexCount(this, count); }
// The position is a by-value parameter handed on by reference, so the address the call receives is
// good until this method returns.
void LineRenderer::SetPosition(int32_t index, Vector3 position) { s_SetPosition(this, index, position); }

Ref<Sprite> SpriteRenderer::get_sprite() { return As<Sprite>(s_GetSprite(this)); }
void SpriteRenderer::set_color(Color value) { s_SetColor(this, value); }

namespace
{
// The second template argument is the script base class. Objects at namespace scope in one source
// file are initialised in the order they are defined, so Renderer comes before the two classes
// that derive from it.
ManagedClassRegistration<Renderer, Component> s_Renderer(kManagedEngineImageName, "VeltoEngine", "Renderer",
                                                         [](ManagedClassBuilder<Renderer>& c) {
    // These are the names of the script methods, which can differ from the internal call behind
    // them: get_bounds is registered here but goes through INTERNAL_get_bounds.
    c.Method("set_enabled", &Renderer::set_enabled)
        .Method("get_material", &Renderer::get_material)
        .Method("set_material", &Renderer::set_material)
        .Method("get_materials", &Renderer::get_materials)
        .Method("set_sharedMaterials", &Renderer::set_sharedMaterials)
        .Method("get_bounds", &Renderer::get_bounds)
        .Method("set_sortingLayerName", &Renderer::set_sortingLayerName)
        .Method("get_sortingLayerID", &Renderer::get_sortingLayerID)
        .Method("get_sortingOrder", &Renderer::get_sortingOrder);
});
ManagedClassRegistration<LineRenderer, Renderer> s_LineRenderer(kManagedEngineImageName, "VeltoEngine", "LineRenderer",
                                                                [](ManagedClassBuilder<LineRenderer>& c) {
    c.Method("SetVertexCount", &LineRenderer::SetVertexCount).Method("SetPosition", &LineRenderer::SetPosition);
});
// get_sprite and set_color likewise hide the differently named calls GetSprite_INTERNAL and
// INTERNAL_set_color.
ManagedClassRegistration<SpriteRenderer, Renderer> s_SpriteRenderer(kManagedEngineImageName, "VeltoEngine", "SpriteRenderer",
                                                                    [](ManagedClassBuilder<SpriteRenderer>& c) {
    c.Method("get_sprite", &SpriteRenderer::get_sprite).Method("set_color", &SpriteRenderer::set_color);
});
} // namespace
}

VELTO_SCRIPT_API_UNIT(Renderer)
