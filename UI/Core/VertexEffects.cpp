#include "UI/Core/VertexEffects.h"

#include <algorithm>

#include "Platform/Managed/ManagedRuntime.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }
constexpr float kMaxDistance = 600.0f;
} // namespace

Ref<Graphic> BaseVertexEffect::get_graphic()
{
    if (!Alive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseVertexEffect::DirtyGraphic()
{
    Ref<Graphic> graphic = get_graphic();
    if (Alive(graphic))
        Graphic::VerticesDirty(graphic.Get());
}

void BaseVertexEffect::OnEnable() { DirtyGraphic(); }
void BaseVertexEffect::OnDisable() { DirtyGraphic(); }

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    DirtyGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    value.x = std::clamp(value.x, -kMaxDistance, kMaxDistance);
    value.y = std::clamp(value.y, -kMaxDistance, kMaxDistance);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    DirtyGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    DirtyGraphic();
}

void Shadow::ApplyShadow(Ref<VertexList> verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    const int32_t count = verts->get_Count();
    if (verts->get_Capacity() < count * 2)
        verts->Reserve(count * 2);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = (*verts)[i];
        verts->Add(v);
        v.position.x += x;
        v.position.y += y;
        Color32 shadow = color;
        if (m_UseGraphicAlpha)
            shadow.a = uint8_t(int32_t(color.a) * int32_t((*verts)[i].color.a) / 255);
        v.color = shadow;
        (*verts)[i] = v;
    }
}

void Shadow::ModifyVertices(Ref<VertexList> verts)
{
    if (!IsActiveOf(this))
        return;
    ApplyShadow(verts, Color32(m_EffectColor), 0, verts->get_Count(), m_EffectDistance.x, m_EffectDistance.y);
}

void Outline::ModifyVertices(Ref<VertexList> verts)
{
    if (!IsActiveOf(this))
        return;
    const int32_t n = verts->get_Count();
    const Color32 color(m_EffectColor);
    const Vector2 d = m_EffectDistance;
    ApplyShadow(verts, color, 0, n, d.x, d.y);
    ApplyShadow(verts, color, n, 2 * n, d.x, -d.y);
    ApplyShadow(verts, color, 2 * n, 3 * n, -d.x, d.y);
    ApplyShadow(verts, color, 3 * n, 4 * n, -d.x, -d.y);
}

void PositionAsUV1::ModifyVertices(Ref<VertexList> verts)
{
    if (!IsActiveOf(this))
        return;
    for (int32_t i = 0; i < verts->get_Count(); ++i)
    {
        UIVertex v = (*verts)[i];
        v.uv1 = Vector2(v.position.x, v.position.y);
        (*verts)[i] = v;
    }
}

namespace
{
ManagedClassRegistration<BaseVertexEffect, EventSystems::UIBehaviour> s_BaseVertexEffect(
    kUIImageName, kUINamespace, "BaseVertexEffect", [](ManagedClassBuilder<BaseVertexEffect>& c) {
        c.Attribute<ExecuteInEditMode>()
            .Field("m_Graphic", &BaseVertexEffect::m_Graphic, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("get_graphic", &BaseVertexEffect::get_graphic)
            .VirtualMethod(UI_VIRTUAL(BaseVertexEffect, OnEnable))
            .VirtualMethod(UI_VIRTUAL(BaseVertexEffect, OnDisable))
            .UI_ABSTRACT(IVertexModifier, ModifyVertices)
            .Implements<IVertexModifier>();
    },
    kManagedClassAbstract);
ManagedClassRegistration<Shadow, BaseVertexEffect> s_Shadow(kUIImageName, kUINamespace, "Shadow", [](ManagedClassBuilder<Shadow>& c) {
    c.Field("m_EffectColor", &Shadow::m_EffectColor, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_EffectDistance", &Shadow::m_EffectDistance, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_UseGraphicAlpha", &Shadow::m_UseGraphicAlpha, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Method("get_effectColor", &Shadow::get_effectColor)
        .Method("set_effectColor", &Shadow::set_effectColor)
        .Method("get_effectDistance", &Shadow::get_effectDistance)
        .Method("set_effectDistance", &Shadow::set_effectDistance)
        .Method("get_useGraphicAlpha", &Shadow::get_useGraphicAlpha)
        .Method("set_useGraphicAlpha", &Shadow::set_useGraphicAlpha)
        .Method("ApplyShadow", &Shadow::ApplyShadow)
        .VirtualMethod(UI_VIRTUAL(Shadow, ModifyVertices));
});
ManagedClassRegistration<Outline, Shadow> s_Outline(kUIImageName, kUINamespace, "Outline", [](ManagedClassBuilder<Outline>& c) {
    c.VirtualMethod(UI_VIRTUAL(Outline, ModifyVertices));
});
ManagedClassRegistration<PositionAsUV1, BaseVertexEffect> s_PositionAsUV1(
    kUIImageName, kUINamespace, "PositionAsUV1",
    [](ManagedClassBuilder<PositionAsUV1>& c) { c.VirtualMethod("ModifyVertices", &PositionAsUV1::ModifyVertices); });
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(VertexEffects)
