// Vertex effects: components that edit the vertex list of the graphic on their game object after
// it is filled: a drop shadow, a four-way outline, and the position copied into the second
// texture coordinate.
#pragma once

#include "UI/Core/Graphic.h"

namespace VeltoEngine
{
namespace UI
{
struct BaseVertexEffect : EventSystems::UIBehaviour
{
    Ref<Graphic> m_Graphic;

    Ref<Graphic> get_graphic();
    void OnEnable();
    void OnDisable();
    // Marks the graphic's vertices dirty when there is one.
    void DirtyGraphic();
};

struct Shadow : BaseVertexEffect
{
    Color m_EffectColor = Color(0, 0, 0, 0.5f);
    Vector2 m_EffectDistance = Vector2(1, -1);
    bool m_UseGraphicAlpha = true;

    Color get_effectColor() { return m_EffectColor; }
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);
    void ApplyShadow(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y);
    void ModifyVertices(Ref<VertexList> verts);
};

struct Outline : Shadow
{
    void ModifyVertices(Ref<VertexList> verts);
};

struct PositionAsUV1 : BaseVertexEffect
{
    void ModifyVertices(Ref<VertexList> verts);
};
} // namespace UI
} // namespace VeltoEngine
