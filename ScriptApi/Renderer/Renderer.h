// Script API: the renderer components: enabling, materials (the instanced material of a renderer
// and the shared list), world bounds and sorting; the line renderer's positions; the sprite
// renderer's sprite and colour. Every member forwards to one internal call.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Sprite/Sprite.h"

namespace VeltoEngine
{
struct Renderer : Component
{
    void set_enabled(bool value);
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    Ref<System::Array<Ref<Material>>> get_materials();
    void set_sharedMaterials(Ref<System::Array<Ref<Material>>> value);
    Bounds get_bounds();
    void set_sortingLayerName(Ref<ManagedString> value);
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
};

struct LineRenderer : Renderer
{
    void SetVertexCount(int32_t count);
    void SetPosition(int32_t index, Vector3 position);
};

struct SpriteRenderer : Renderer
{
    Ref<Sprite> get_sprite();
    void set_color(Color value);
};
}
